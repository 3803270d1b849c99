/*
 * Answers the callbacks of the capability database module: printer data values, the printer's
 * names, port and attributes, and the wording and paper databases. makeDataAccess and
 * makePrinterInfo fill blocks of function pointers together with a context pointer, which comes
 * back as the first argument of the callbacks and gets its type again in hostOf. The context fills
 * itself on demand: attributes and port with the first question about them, each database with its
 * first request. Strings handed out are copies that return through releaseString, while the
 * databases stay owned by the context until reset.
 */
#include "driver/ui/mono/ddi/interface/datalayer/CapsDBHostContext.h"

#include <new>
#include <string>
#include <vector>

#include "common/foundation/CallMemo.h"
#include "common/foundation/DriverContext.h"
#include "common/foundation/PrinterHandle.h"
#include "common/foundation/RegistryAccess.h"
#include "common/foundation/StringUtil.h"
#include "common/foundation/WinSpool.h"
#include "common/include/LangDB.h"
#include "driver/ui/mono/ddi/interface/datalayer/DummyCapsDB.h"
#include "driver/ui/mono/ddi/interface/datalayer/PaperDB.h"
#include "driver/ui/mono/ddi/interface/services/WinSpoolWrapper.h"

namespace {

const wchar_t kCapsDBScope[] = L"capsdb_scope";
// Only calls whose context carries this flag may ask the spooler about the printer.
constexpr DWORD kPrinterInfoAllowed = 4;
constexpr int32_t kFullAccess = 1;

CapsDBHostContext* hostOf(void* context) {
    return static_cast<CapsDBHostContext*>(context);
}

// Shared by read and write, so that both reach the same stored value for a given name.
std::wstring valueName(LPCWSTR name) {
    return RegistryAccess::makeValueName(kCapsDBScope, name);
}

// The spooler handle of the context's printer, opened on demand; null when there is none.
HANDLE spoolerHandle(CapsDBHostContext* host) {
    return host && host->printerHandle ? host->printerHandle->getPrinterHandle() : nullptr;
}

// Port name and attributes of level 5, else level 2; false when neither can be read.
bool readPortAndAttributes(PrinterHandle* printer, CriticalSectionLock* lock, std::wstring& port,
                           DWORD& attributes) {
    std::unique_ptr<WinSpoolWrapper> spool(WinSpoolWrapper::create(printer, lock));
    std::vector<BYTE> bytes;
    // The size check keeps the cast from reading past a short answer. The port is copied because
    // pPortName points into bytes, which is gone when the function returns.
    if (spool->getPrinter(5, bytes) && bytes.size() >= sizeof(PRINTER_INFO_5W)) {
        const auto* info = reinterpret_cast<const PRINTER_INFO_5W*>(bytes.data());
        port = info->pPortName ? info->pPortName : L"";
        attributes = info->Attributes;
        return true;
    }
    if (spool->getPrinter(2, bytes) && bytes.size() >= sizeof(PRINTER_INFO_2W)) {
        const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(bytes.data());
        port = WinSpoolWrapper::portName(*info);
        attributes = info->Attributes;
        return true;
    }
    return false;
}

}  // namespace

CapsDBHostContext::~CapsDBHostContext() {
    reset();
}

void CapsDBHostContext::reset() {
    // The wording database asks the client for the model name as it goes, so both databases
    // go before the client they read through.
    delete langDB;
    // Both databases were created over dummy, so it must outlive them.
    delete paperDB;
    delete dummy;
    langDB = nullptr;
    paperDB = nullptr;
    delete printerAttributes;
    delete[] portName;
    dummy = nullptr;
    printerAttributes = nullptr;
    portName = nullptr;
    // The remaining fields are borrowed and only forgotten, not deleted. With printerHandle null,
    // read, write and the name callbacks fail until the context is filled again.
    lock = nullptr;
    printerHandle = nullptr;
    module = nullptr;
    context = nullptr;
}

bool CapsDBHostContext::readPrinterInfo() {
    // Once the attributes are held the printer is not read again: without a port name the
    // information stays unavailable for this connection.
    if (printerAttributes)
        return portName != nullptr;
    // A refusal here stores nothing, so a later call can still succeed once the flag and the
    // handle are there.
    if (!context || !context->has(kPrinterInfoAllowed) || !printerHandle)
        return false;
    try {
        // Read into locals first: when the spooler gives no answer the fields stay null and the
        // next call tries again.
        std::wstring port;
        DWORD attributes = 0;
        if (!readPortAndAttributes(printerHandle, lock, port, attributes))
            return false;
        printerAttributes = new DWORD(attributes);
        portName = StringUtil::duplicateWide(port.c_str());
        return portName != nullptr;
    } catch (...) {
        return false;
    }
}

std::unique_ptr<CDB_DataAccess_S> CapsDBHostBlocks::makeDataAccess(CapsDBHostContext* context) {
    std::unique_ptr<CDB_DataAccess_S> block(new (std::nothrow) CDB_DataAccess_S{});
    if (!block)
        throw "Bad Allocation : CDB_DataAccess_S.";
    block->context = context;
    block->read = &CapsDBHostBlocks::read;
    // Decided once, when the block is built: without full access the module finds a null write
    // pointer rather than a function that fails. The context must not be null here, whereas the
    // callbacks test for it.
    const bool fullAccess =
        context->printerHandle && context->printerHandle->getAccessMode() == kFullAccess;
    block->write = fullAccess ? &CapsDBHostBlocks::write : nullptr;
    return block;
}

std::unique_ptr<CDB_PrinterInfoAccess_S> CapsDBHostBlocks::makePrinterInfo(
    CapsDBHostContext* context) {
    std::unique_ptr<CDB_PrinterInfoAccess_S> block(new (std::nothrow) CDB_PrinterInfoAccess_S{});
    if (!block)
        throw "Bad Allocation : CDB_PrinterInfoAccess_S.";
    block->context = context;
    block->getDriverName = &CapsDBHostBlocks::getDriverName;
    block->getPrinterName = &CapsDBHostBlocks::getPrinterName;
    block->getSnmpCommunity = &CapsDBHostBlocks::getSnmpCommunity;
    block->getLangDB = &CapsDBHostBlocks::getLangDB;
    block->getPaperDB = &CapsDBHostBlocks::getPaperDB;
    block->isEmfSpoolingAllowed = &CapsDBHostBlocks::isEmfSpoolingAllowed;
    block->isSpooling = &CapsDBHostBlocks::isSpooling;
    block->getPortName = &CapsDBHostBlocks::getPortName;
    block->releaseString = &CapsDBHostBlocks::releaseString;
    return block;
}

// The printer data is written and read with the spooler's calls for the "PrinterDriverData"
// key, as RegistryAccess does, but as raw bytes of any type, without the module lock.
BOOL CapsDBHostBlocks::write(void* context, LPCWSTR name, const void* data, DWORD size) {
    // Zero bytes are refused like a null argument, so a value cannot be emptied through this call.
    if (!name || !data || size == 0)
        return FALSE;
    try {
        HANDLE printer = spoolerHandle(hostOf(context));
        if (!printer)
            return FALSE;
        const std::wstring value = valueName(name);
        CallMemo::forget();
        // The casts are needed because SetPrinterDataW takes non-const pointers. The data is
        // stored as REG_BINARY whatever it holds, and read does not check the type it finds.
        return SetPrinterDataW(printer, const_cast<LPWSTR>(value.c_str()), REG_BINARY,
                               static_cast<LPBYTE>(const_cast<void*>(data)), size) == ERROR_SUCCESS;
    } catch (...) {
        return FALSE;
    }
}

BOOL CapsDBHostBlocks::read(void* context, LPCWSTR name, void* buffer, DWORD size, DWORD* needed) {
    // A null buffer is allowed, a null needed is not. When this test or the printer handle fails,
    // needed is left untouched, so callers should set it beforehand.
    if (!name || !needed)
        return FALSE;
    try {
        HANDLE printer = spoolerHandle(hostOf(context));
        if (!printer)
            return FALSE;
        const std::wstring value = valueName(name);
        DWORD type = 0;
        *needed = 0;
        // For a stored value of 12 bytes, a null buffer is passed on with size 0; the spooler
        // reports more data, needed becomes 12 and the answer is FALSE. A second call with a
        // 12-byte buffer fills it and answers TRUE.
        return GetPrinterDataW(printer, const_cast<LPWSTR>(value.c_str()), &type,
                               static_cast<LPBYTE>(buffer), buffer ? size : 0,
                               needed) == ERROR_SUCCESS;
    } catch (...) {
        return FALSE;
    }
}

// The module gets its own copy, to be returned through releaseString. The catch turns an exception
// into null, so it does not unwind into the module that made the call.
LPWSTR CapsDBHostBlocks::getDriverName(void* context) {
    CapsDBHostContext* host = hostOf(context);
    if (!host || !host->printerHandle)
        return nullptr;
    try {
        return StringUtil::duplicateWide(host->printerHandle->getDriverName());
    } catch (...) {
        return nullptr;
    }
}

LPWSTR CapsDBHostBlocks::getPrinterName(void* context) {
    CapsDBHostContext* host = hostOf(context);
    if (!host || !host->printerHandle)
        return nullptr;
    try {
        return StringUtil::duplicateWide(host->printerHandle->getPrinterName());
    } catch (...) {
        return nullptr;
    }
}

LPWSTR CapsDBHostBlocks::getSnmpCommunity(void* context) {
    CapsDBHostContext* host = hostOf(context);
    if (!host)
        return nullptr;
    try {
        return StringUtil::duplicateWide(
            WinSpoolWrapper::getSnmpCommunity(host->printerHandle, host->lock).c_str());
    } catch (...) {
        return nullptr;
    }
}

// The wording and paper databases read values through a dummy client made with the first
// model name asked for; each database is made once, on its first request.
LangDB* CapsDBHostBlocks::getLangDB(void* context, LPCWSTR modelName) {
    CapsDBHostContext* host = hostOf(context);
    if (!host || !modelName)
        return nullptr;
    if (!host->dummy)
        host->dummy = DummyCapsDB::create(modelName);
    // A failed creation leaves langDB null, so the next request tries again. Once it exists the
    // model name no longer matters: a request for model A followed by one for model B yields the
    // database made for A both times.
    if (!host->langDB && host->dummy)
        host->langDB = LangDB::create(host->module, host->lock, host->printerHandle, host->dummy);
    return host->langDB;
}

PaperDB* CapsDBHostBlocks::getPaperDB(void* context, LPCWSTR modelName,
                                      const HostCallbacks* callbacks) {
    CapsDBHostContext* host = hostOf(context);
    if (!host || !modelName)
        return nullptr;
    if (!host->dummy)
        host->dummy = DummyCapsDB::create(modelName);
    // Attached before PaperDB::create, so the dummy already has the callbacks when the database is
    // built over it. Later calls that bring callbacks attach them again, even though the database
    // exists by then.
    if (host->dummy && callbacks)
        host->dummy->attachDataCallback(callbacks);
    if (!host->paperDB && host->dummy)
        host->paperDB = PaperDB::create(host->module, host->lock, host->printerHandle, host->dummy);
    return host->paperDB;
}

INT CapsDBHostBlocks::isEmfSpoolingAllowed(void* context) {
    CapsDBHostContext* host = hostOf(context);
    // 0 also stands for a printer that could not be read, so it does not prove a raw-only queue.
    // Attributes 0x1040 contain the raw-only bit 0x1000 and give 0; 0x40 gives 1.
    return host && host->readPrinterInfo() &&
           (*host->printerAttributes & PRINTER_ATTRIBUTE_RAW_ONLY) == 0;
}

INT CapsDBHostBlocks::isSpooling(void* context) {
    CapsDBHostContext* host = hostOf(context);
    // Direct printing bypasses the spool queue: attributes 0x42 contain the direct bit 0x2 and
    // give 0, 0x40 gives 1. An unread printer gives 0 here too.
    return host && host->readPrinterInfo() &&
           (*host->printerAttributes & PRINTER_ATTRIBUTE_DIRECT) == 0;
}

LPWSTR CapsDBHostBlocks::getPortName(void* context) {
    CapsDBHostContext* host = hostOf(context);
    // A copy again, since the module releases what it gets while the context keeps portName for
    // later calls.
    return host && host->readPrinterInfo() ? StringUtil::duplicateWide(host->portName) : nullptr;
}

// Array delete, matching how reset frees the portName that StringUtil::duplicateWide made; null is
// harmless.
void CapsDBHostBlocks::releaseString(LPWSTR text) {
    delete[] text;
}
