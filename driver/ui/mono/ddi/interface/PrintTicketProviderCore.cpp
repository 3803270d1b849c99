/*
 * Binds the provider to a spooler printer and turns each conversion into one run of a script entry
 * function. bindPrinter has to succeed first: it makes the printer wrapper, without which
 * runTicketScript refuses and every conversion answers false. Each conversion keeps its
 * TicketRequest on the stack, so whatever is to outlive the call must be released or referenced
 * for the caller before returning. Exceptions end inside the conversions as false, and inside the
 * two namespace methods as an HRESULT.
 */
#include "driver/ui/mono/ddi/interface/PrintTicketProviderCore.h"

#include <combaseapi.h>
#include <oleauto.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "common/foundation/PrinterHandle.h"
#include "driver/ui/mono/ddi/interface/BadAllocation.h"
#include "driver/ui/mono/ddi/interface/TicketConversionRunner.h"
#include "driver/ui/mono/ddi/interface/TicketRequest.h"
#include "driver/ui/mono/ddi/interface/services/Encrypt.h"

const WCHAR* const VELMO_URI = L"http://schemas.velmo.com/2007/printing/keywords";

namespace {

constexpr DWORD kAllDevmodeFlags = 0xFFFFFFFFu;

// Task memory that goes back unless the caller's out parameter takes it.
template <typename T>
class TaskBuffer {
  public:
    // COM task memory is used because the receiver of the out parameter frees it with
    // CoTaskMemFree. The allocation may fail, so get has to be checked before use.
    explicit TaskBuffer(size_t bytes) : memory_(static_cast<T*>(CoTaskMemAlloc(bytes))) {}
    ~TaskBuffer() { CoTaskMemFree(memory_); }
    TaskBuffer(const TaskBuffer&) = delete;
    TaskBuffer& operator=(const TaskBuffer&) = delete;
    T* get() const { return memory_; }
    // Clearing the member makes the destructor's CoTaskMemFree a no-op, so the block has one
    // owner.
    T* release() {
        T* memory = memory_;
        memory_ = nullptr;
        return memory;
    }

  private:
    T* memory_;
};

// The caller's DEVMODE as the data layer may read it. The data layer reads as many bytes as
// the DEVMODE's own size fields name, up to the driver's full size, so a buffer the caller
// says is shorter is copied into a zero-padded full-size one; a full-size one is used as is.
class CallerDevmode {
  public:
    // A caller's size of 1000 gives a 4840-byte copy with 3840 zero bytes behind the data. The
    // pointer must not be null, which refusedDevmode checks beforehand. get may point into copy_,
    // so this object has to live until the script has run.
    CallerDevmode(PDEVMODEW devMode, ULONG size) : devMode_(devMode) {
        if (size >= PrintTicketProviderCore::kDevmodeSize)
            return;
        copy_.assign(PrintTicketProviderCore::kDevmodeSize, 0);
        std::memcpy(copy_.data(), devMode, size);
        devMode_ = reinterpret_cast<PDEVMODEW>(copy_.data());
    }
    PDEVMODEW get() const { return devMode_; }

  private:
    PDEVMODEW devMode_;
    std::vector<unsigned char> copy_;
};

// Shorter than the public part, a DEVMODE cannot even say its own size.
bool refusedDevmode(ULONG size, PDEVMODEW devMode) {
    return size < sizeof(DEVMODEW) || !devMode;
}

}  // namespace

PrintTicketProviderCore::PrintTicketProviderCore(HMODULE module, CriticalSectionLock* lock,
                                                 CapsDBDll* capsDB, TicketConversionRunner* runner)
    : module_(module),
      lock_(lock),
      capsDB_(capsDB),
      runner_(runner ? runner : &moduleTicketConversionRunner()) {}

// Only the printer wrapper and the Encrypt object are owned; the lock, the capability library and
// the runner are borrowed.
PrintTicketProviderCore::~PrintTicketProviderCore() {
    delete printer_;
    delete encrypt_;
}

// Takes ownership. Handing in the pointer already kept must not delete it, hence the comparison.
void PrintTicketProviderCore::keepEncrypt(Encrypt* encrypt) {
    if (encrypt_ != encrypt)
        delete encrypt_;
    encrypt_ = encrypt;
}

// The wrapper never opens or closes the spooler's printer: the handle stays the spooler's.
void PrintTicketProviderCore::rebindPrinter(HANDLE printer) {
    // Binding the same handle again keeps the wrapper, so pointers got from printer() stay valid;
    // another handle invalidates them.
    if (printer_ && printer_->getPrinterHandle() == printer)
        return;
    delete printer_;
    // Cleared before the new wrapper is made: if that throws, the destructor or the next binding
    // would otherwise delete the old one a second time.
    printer_ = nullptr;
    printer_ = required(PrinterHandle::createFromHandle(printer, 0), "PrinterHandle");
}

HRESULT PrintTicketProviderCore::bindPrinter(HANDLE printer, INT, PSHIMOPTS options,
                                             DWORD* devModeFlags, INT* namespaceCount,
                                             BSTR** namespaces) {
    if (!printer || !options || !devModeFlags || !namespaceCount || !namespaces)
        return E_INVALIDARG;
    // Declared outside the try block so that the handlers can free it. It is still null if the
    // rebinding fails, and CoTaskMemFree accepts null.
    BSTR* list = nullptr;
    try {
        rebindPrinter(printer);
        *options = SHIMOPTS_DEFAULT;
        *devModeFlags = kAllDevmodeFlags;
        *namespaceCount = 1;
        list = required(static_cast<BSTR*>(CoTaskMemAlloc(sizeof(BSTR) * *namespaceCount)),
                        "sizeof(BSTR)*(*cNamespaces)");
        // The array is task memory but its string is a BSTR, and the caller frees each in its own
        // way. The out parameter is set only once both exist.
        list[0] = required(SysAllocString(VELMO_URI), "VELMO_URI");
        *namespaces = list;
        return S_OK;
    } catch (const BadAllocation&) {
        // Only the array needs freeing: the handler is reached after its allocation only if
        // SysAllocString failed, so there is no string.
        CoTaskMemFree(list);
        *namespaces = nullptr;
        return E_OUTOFMEMORY;
    } catch (const std::bad_alloc&) {
        CoTaskMemFree(list);
        *namespaces = nullptr;
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT PrintTicketProviderCore::queryDeviceNamespace(BSTR* defaultNamespace) {
    if (!defaultNamespace)
        return E_INVALIDARG;
    try {
        *defaultNamespace = required(SysAllocString(VELMO_URI), ":VELMO_URI");
        return S_OK;
    } catch (const BadAllocation&) {
        return E_OUTOFMEMORY;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

bool PrintTicketProviderCore::runTicketScript(const std::string& entryFunction,
                                              TicketRequest* request, std::string& resultText,
                                              PDEVMODEW devModeIn, PDEVMODEW devModeOut) {
    // Cleared before the checks, so a refused run cannot leave an earlier call's text to be taken
    // for its result.
    resultText.clear();
    if (entryFunction.empty() || !request || !printer_)
        return false;
    return runner_->runTicketScript(*this, entryFunction, request, resultText, devModeIn,
                                    devModeOut);
}

bool PrintTicketProviderCore::printTicketToDevmode(IXMLDOMDocument2* printTicket,
                                                   ULONG devModeInSize, PDEVMODEW devModeIn,
                                                   ULONG* devModeOutSize, PDEVMODEW* devModeOut) {
    if (!printTicket || devModeInSize == 0 || !devModeIn || !devModeOutSize || !devModeOut)
        return false;
    if (refusedDevmode(devModeInSize, devModeIn))
        return false;
    try {
        // Always the driver's full size, however short the input DEVMODE is. Until release, any
        // way out of the block frees it.
        TaskBuffer<DEVMODEW> buffer(kDevmodeSize);
        required(buffer.get(), "devmode_size_in");
        // Task memory comes uninitialised; clearing it means that bytes the script run does not
        // write reach the caller as zeros.
        std::memset(buffer.get(), 0, kDevmodeSize);
        *devModeOutSize = kDevmodeSize;
        *devModeOut = buffer.get();
        CallerDevmode input(devModeIn, devModeInSize);
        TicketRequest request(TicketRequest::kConversion, printTicket);
        std::string result;
        if (runTicketScript("printticket_to_devmode", &request, result, input.get(),
                            buffer.get())) {
            // The out parameter already holds this pointer, so giving up ownership is all that
            // success needs. On a false answer or an exception the buffer is freed at the end of
            // the block, and the lines after it take the then dangling pointer and the size back.
            buffer.release();
            return true;
        }
    } catch (...) {
    }
    *devModeOutSize = 0;
    *devModeOut = nullptr;
    return false;
}

bool PrintTicketProviderCore::devmodeToPrintTicket(ULONG devModeSize, PDEVMODEW devMode,
                                                   IXMLDOMDocument2* printTicket) {
    if (devModeSize == 0 || !devMode || !printTicket || refusedDevmode(devModeSize, devMode))
        return false;
    try {
        CallerDevmode input(devMode, devModeSize);
        TicketRequest request(TicketRequest::kConversion, printTicket);
        std::string result;
        // No output DEVMODE is passed, since the ticket document handed in is what receives the
        // settings.
        return runTicketScript("devmode_to_printticket", &request, result, input.get(), nullptr);
    } catch (...) {
        return false;
    }
}

bool PrintTicketProviderCore::printCapabilities(IXMLDOMDocument2* printTicket,
                                                IXMLDOMDocument2** capabilities) {
    if (!capabilities)
        return false;
    try {
        TicketRequest request(TicketRequest::kCapabilities, printTicket);
        std::string result;
        if (!runTicketScript("get_print_capabilities", &request, result, nullptr, nullptr))
            return false;
        // The handler is reached through the request, which is destroyed on return. The extra
        // reference taken below keeps the document alive for the caller, who has to release it.
        TicketHandler* handler = request.getCapabilitiesHandler();
        IXMLDOMDocument2* document = handler ? handler->document().get() : nullptr;
        if (document)
            document->AddRef();
        *capabilities = document;
        return true;
    } catch (...) {
        return false;
    }
}

bool PrintTicketProviderCore::validatePrintTicket(IXMLDOMDocument2* baseTicket,
                                                  bool& conflictResolved) {
    // Set before any check, so every failing path leaves it false.
    conflictResolved = false;
    if (!baseTicket)
        return false;
    try {
        TicketRequest request(TicketRequest::kValidation, baseTicket);
        std::string result;
        if (!runTicketScript("validate_printticket", &request, result, nullptr, nullptr))
            return false;
        // The script reports through its result text: "no_conflict" gives false, and any other
        // text counts as a resolved conflict. The return value tells only whether the script ran.
        conflictResolved = result != "no_conflict";
        return true;
    } catch (...) {
        return false;
    }
}
