/*
 * Holds one spooler handle together with the names derived from it, and tracks whether the handle
 * has to be closed here. A given name is turned into a handle by getPrinterHandle, and the driver
 * name is read through that handle when first asked for. The connection name goes through WinSpool
 * and, for some shared printers, a registry value as well. Returned name pointers belong to the
 * object and last only until the name is replaced or released. Nothing here takes a lock around
 * the cached fields.
 */
#include "common/foundation/PrinterHandle.h"

#include <cwchar>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <windows.h>

#include "common/foundation/DriverContext.h"
#include "common/foundation/RegistryAccess.h"
#include "common/foundation/StringUtil.h"
#include "common/foundation/WinSpool.h"

namespace {

// A new copy of a NUL-terminated text (delete[] frees it); null for null.
WCHAR* copyText(const WCHAR* text) {
    if (!text)
        return nullptr;
    size_t n = std::wcslen(text);
    WCHAR* out = new WCHAR[n + 1];
    std::wmemcpy(out, text, n + 1);
    return out;
}

// Nulling the pointer makes a second call harmless and lets the getters see that the name has to
// be read again.
void freeText(WCHAR*& text) {
    delete[] text;
    text = nullptr;
}

}  // namespace

PrinterHandle::PrinterHandle(HANDLE handle, int32_t accessMode, DriverContext* context)
    : handle_(handle),
      accessMode_(accessMode),
      context_(context),
      ownsHandle_(false),
      givenName_(nullptr),
      printerName_(nullptr),
      driverName_(nullptr) {}

PrinterHandle::~PrinterHandle() {
    release();
}

PrinterHandle* PrinterHandle::createByName(const WCHAR* printerName, int32_t accessMode,
                                           DriverContext* context) {
    if (!printerName)
        return nullptr;
    // Declared outside the try block so that the handler can delete a partly set up object;
    // deleting null does nothing.
    PrinterHandle* object = nullptr;
    try {
        object = new PrinterHandle(nullptr, accessMode, context);
        // The name has to be stored first, because getPrinterHandle opens the printer by it.
        if (!object->setPrinterName(printerName) || !object->getPrinterHandle()) {
            delete object;
            return nullptr;
        }
        return object;
    } catch (...) {
        delete object;
        return nullptr;
    }
}

PrinterHandle* PrinterHandle::createFromHandle(HANDLE handle, int32_t accessMode) {
    if (!handle)
        return nullptr;
    try {
        return new PrinterHandle(handle, accessMode, nullptr);
    } catch (...) {
        return nullptr;
    }
}

bool PrinterHandle::setPrinterName(const WCHAR* name) {
    WCHAR* copy = nullptr;
    try {
        // The copy is made before the old name is freed, so a failed allocation keeps the old name
        // and the argument may even be the stored name itself.
        copy = copyText(name);
    } catch (...) {
        return false;
    }
    if (name && !copy)
        return false;
    // A null argument gets here with a null copy and clears the name; the result is then true only
    // if a handle exists.
    freeText(givenName_);
    givenName_ = copy;
    return handle_ != nullptr || givenName_ != nullptr;
}

HANDLE PrinterHandle::getPrinterHandle() {
    // An existing handle wins over the name, so setting another name later does not reopen the
    // printer.
    if (handle_ || !givenName_)
        return handle_;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE opened = nullptr;
    if (!OpenPrinterW(givenName_, &opened, accessMode_ == 1 ? &defaults : nullptr)) {
        opened = nullptr;
    }
    handle_ = opened;
    // Set even when the opening failed. That is harmless because closing also requires a non-null
    // handle, and the null handle lets the next call try again.
    ownsHandle_ = true;
    return handle_;
}

const WCHAR* PrinterHandle::getPrinterName() {
    if (printerName_)
        return printerName_;
    try {
        // A given name of "Office,Job 1" yields "Office" here. An object made from a bare handle
        // has no context and takes the spooler branch.
        if (givenName_ && context_ && !context_->has(DriverContext::kPrinterNameFromSpooler)) {
            std::wstring name(givenName_);
            size_t comma = name.find(L',');
            if (comma != std::wstring::npos)
                name.resize(comma);
            printerName_ = copyText(name.c_str());
        } else {
            // An empty answer is not cached, so a later call asks the spooler again.
            std::wstring name = WinSpool::printerNameOf(this);
            if (!name.empty())
                printerName_ = copyText(name.c_str());
        }
    } catch (...) {
        freeText(printerName_);
    }
    return printerName_ ? printerName_ : L"";
}

const WCHAR* PrinterHandle::getDriverName() {
    if (!driverName_)
        loadDriverName();
    return driverName_ ? driverName_ : L"";
}

bool PrinterHandle::loadDriverName() {
    try {
        HANDLE handle = getPrinterHandle();
        if (!handle)
            return false;
        std::vector<BYTE> buffer;
        // The handle is captured by value, and the lambda turns the spooler's BOOL into a bool for
        // the sizing helper.
        const bool read =
            WinSpool::readSized(buffer, [handle](LPBYTE data, DWORD size, LPDWORD needed) {
                return GetPrinterDriverW(handle, nullptr, 2, data, size, needed) != FALSE;
            });
        if (!read)
            return false;
        // The structure's string pointers lead into the buffer, so the name must be copied before
        // the buffer goes out of scope.
        const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(buffer.data());
        if (info->pName) {
            WCHAR* copy = StringUtil::duplicateWide(info->pName);
            freeText(driverName_);
            driverName_ = copy;
        }
        // True means the driver information was read, not that it held a name; without one the
        // earlier name stays.
        return true;
    } catch (...) {
        return false;
    }
}

const WCHAR* PrinterHandle::getConnectionName() {
    // A stored length of 1 or less counts as no name yet, so after a failed computation the next
    // call tries again.
    if (connectionName_.length() <= 1)
        computeConnectionName();
    return connectionName_.c_str();
}

void PrinterHandle::computeConnectionName() {
    try {
        std::unique_ptr<WinSpool> spool(WinSpool::create(this, nullptr));
        std::vector<BYTE> buffer;
        if (!spool || !spool->getPrinterInfo2(buffer))
            return;
        const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
        if (!info->pPrinterName)
            return;
        std::wstring printer(info->pPrinterName);
        std::wstring connection = printer;
        // The registry is asked only when the printer's name is exactly server plus share name.
        // With server "\\srv", share "Laser" and printer "\\srv\Laser", a registry printerName of
        // "Office" gives "\\srv\Office". In other cases, such as a local printer without a server
        // name, the printer name is used unchanged.
        if (info->pServerName && info->pShareName) {
            std::wstring server(info->pServerName);
            std::wstring shared;
            if (printer == server + L"\\" + info->pShareName &&
                RegistryAccess(this, nullptr, L"dsspooler")
                    .getString(L"printerName", shared, L"")) {
                connection = server + L"\\" + shared;
            }
        }
        connectionName_ = connection.c_str();
    } catch (...) {
        // The buffer keeps what it held.
    }
}

void PrinterHandle::replaceHandle(HANDLE handle) {
    // An owned handle is closed only when it differs from the new one; closing the same one would
    // leave the object holding a dead handle.
    if (ownsHandle_ && handle_ && handle_ != handle)
        ClosePrinter(handle_);
    handle_ = handle;
    // From here on closing is the caller's task, even if the handle passed in is one this object
    // had opened itself.
    ownsHandle_ = false;
    freeText(printerName_);
    connectionName_.reset();
    // Comes after the new handle is stored and the old name reset, since the computation reads
    // through the current handle and is skipped while a longer name is held.
    getConnectionName();
}

void PrinterHandle::release() {
    // The destructor runs this too, so the fields are nulled below to make a second release close
    // and free nothing twice.
    if (ownsHandle_ && handle_)
        ClosePrinter(handle_);
    handle_ = nullptr;
    ownsHandle_ = false;
    freeText(givenName_);
    freeText(printerName_);
    freeText(driverName_);
    // An exception leaving the destructor would end the process, so it is swallowed here.
    try {
        connectionName_.reset();
    } catch (...) {
    }
}
