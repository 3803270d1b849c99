/*
 * Loads the device library, looks up its functions and turns its answers into the module's small
 * result codes. The order is bind (done by create), openDevice, the queries, closeDevice, then
 * unbind. Queries need both the library and an open device and otherwise return 2 without a call.
 * The function table and the device handle are the shared state, and unbind clears both.
 */
#include "driver/capsdb/capsdb/ManagementDll.h"

#include <initializer_list>
#include <new>

#include "common/foundation/ProcCast.h"

namespace {

constexpr DWORD kAddressSize = 1024;
constexpr DWORD kAnyPort = 0xFFFFFFFF;

// 0, 1 for the library's temporary answers, else 2.
DWORD deviceResult(DWORD code, std::initializer_list<DWORD> temporary) {
    // The same code can map differently by operation: PMDEV_RETRY gives 1 from getInfo, whose list
    // contains it, but 2 from getCategory, whose list does not.
    if (code == PMDEV_OK)
        return 0;
    for (DWORD t : temporary) {
        if (code == t)
            return 1;
    }
    return 2;
}

const std::initializer_list<DWORD> kCategoryTemporary = {PMDEV_TIMEOUT, PMDEV_CANCELLED};
const std::initializer_list<DWORD> kInfoTemporary = {PMDEV_NOT_ENOUGH_MEMORY, PMDEV_TIMEOUT,
                                                     PMDEV_CANCELLED, PMDEV_RETRY};

}  // namespace

std::unique_ptr<ManagementDll> ManagementDll::create(const std::string&) {
    // The constructor is protected, which rules out make_unique; the nothrow form turns failed
    // allocation into a null result.
    std::unique_ptr<ManagementDll> dll(new (std::nothrow) ManagementDll);
    if (!dll || !dll->bind())
        return nullptr;
    return dll;
}

ManagementDll::~ManagementDll() {
    // This does not close the device, so closeDevice must run earlier, while the library is still
    // loaded.
    unbind();
}

void ManagementDll::freeMediaTypeList(void*) {}

DWORD ManagementDll::getCategory(DWORD kind, DWORD* category) {
    if (!ready())
        return 2;
    return deviceResult(library_->devGetCategory(deviceHandle_, kind, 0, category),
                        kCategoryTemporary);
}

DWORD ManagementDll::getInfo(DWORD category, DWORD reserved, DWORD level, DWORD index,
                             void** block) {
    if (!ready())
        return 2;
    return deviceResult(
        library_->devGetInfo(deviceHandle_, category, reserved, level, index, 0, block),
        kInfoTemporary);
}

void ManagementDll::freeInfo(void* block, DWORD level) {
    // Needs the library but no open device, so a block can still be handed back after closeDevice.
    // It must happen before unbind, after which the call does nothing.
    if (library_ && library_->devFreeInfo)
        library_->devFreeInfo(block, level, 0, level);
}

DWORD ManagementDll::getFuncCategory(DWORD kind, DWORD* category) {
    if (!ready())
        return 2;
    return deviceResult(library_->devGetFuncCategory(deviceHandle_, 1, kind, 0, category),
                        kCategoryTemporary);
}

DWORD ManagementDll::getFuncInfo(DWORD category, DWORD reserved, DWORD level, DWORD index,
                                 void** block) {
    if (!ready())
        return 2;
    return deviceResult(
        library_->devGetFuncInfo(deviceHandle_, 1, category, reserved, level, index, 0, block),
        kInfoTemporary);
}

void ManagementDll::freeFuncInfo(void* block, DWORD level) {
    if (library_ && library_->devFreeFuncInfo)
        library_->devFreeFuncInfo(1, block, level, 0);
}

DWORD ManagementDll::openDevice(const std::string& printerName) {
    // The module is tested as well because a failed load in bind leaves the table in place with
    // every entry null.
    if (!library_ || !library_->module)
        return 2;
    // One byte more than the library is told of, so the address always ends.
    std::vector<char> address(kAddressSize + 1, 0);
    const DWORD lookup =
        library_->getWinPrnAddr(printerName.c_str(), 0, kAddressSize, address.data(), 0);
    // Only this answer means that the printer has no address; other lookup failures count as
    // general ones.
    if (lookup == PMDEV_NO_ADDRESS)
        return 3;
    if (lookup != PMDEV_OK)
        return 2;
    if (library_->devOpen(address.data(), kAnyPort, 0, &deviceHandle_) != PMDEV_OK)
        return 2;
    DWORD state = 0;
    // The device is already open here, so a result of 1 or 2 still leaves a handle that
    // closeDevice has to release.
    return deviceResult(library_->devConnectInfo(deviceHandle_, 0, 0, &state), kCategoryTemporary);
}

void ManagementDll::closeDevice() {
    if (library_ && library_->devClose && deviceHandle_)
        library_->devClose(deviceHandle_, 0);
    // A closed handle is never closed again.
    deviceHandle_ = nullptr;
}

DWORD ManagementDll::getPrinterAddress(const std::string& printerName, std::vector<BYTE>* bytes) {
    if (!library_ || !library_->getWinPrnAddr || !bytes)
        return 2;
    // Sized and zeroed before the lookup, so the caller's vector holds 1025 bytes even when the
    // result is 3.
    bytes->assign(kAddressSize + 1, 0);
    const DWORD lookup = library_->getWinPrnAddr(printerName.c_str(), 0, kAddressSize,
                                                 reinterpret_cast<LPSTR>(bytes->data()), 0);
    // Unlike openDevice, every lookup failure becomes 3, not just a missing address.
    return lookup == PMDEV_OK ? 0 : 3;
}

bool ManagementDll::bind() {
    // The braces zero all entries, so a function not looked up yet tests as null.
    library_.reset(new (std::nothrow) Library_S{});
    if (!library_)
        return false;
    // By bare name: the library is installed where the system's search order finds it.
    library_->module = LoadLibraryExW(L"DVLApi64.dll", nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!library_->module)
        return false;
    if (bindEntryPoints())
        return true;
    // One missing function gives up the whole binding, so after a successful bind the query
    // methods need not test their pointers.
    unbind();
    return false;
}

bool ManagementDll::bindEntryPoints() {
    Library_S& l = *library_;
    const HMODULE m = l.module;
    // The names must match the library's exports exactly, and each cast type must match the
    // function's real signature, as the compiler cannot check either.
    l.getWinPrnAddr = procCast<PMGetWinPrnAddr_t>(GetProcAddress(m, "PMGetWinPrnAddr"));
    l.devOpen = procCast<PMDevOpen_t>(GetProcAddress(m, "PMDevOpen"));
    l.devClose = procCast<PMDevClose_t>(GetProcAddress(m, "PMDevClose"));
    l.devConnectInfo = procCast<PMDevConnectInfo_t>(GetProcAddress(m, "PMDevConnectInfo"));
    l.devGetCategory = procCast<PMDevGetCategory_t>(GetProcAddress(m, "PMDevGetCategory"));
    l.devGetInfo = procCast<PMDevGetInfo_t>(GetProcAddress(m, "PMDevGetInfo"));
    l.devFreeInfo = procCast<PMDevFreeInfo_t>(GetProcAddress(m, "PMDevFreeInfo"));
    l.devGetFuncInfo = procCast<PMDevGetFuncInfo_t>(GetProcAddress(m, "PMDevGetFuncInfo"));
    l.devFreeFuncInfo = procCast<PMDevFreeFuncInfo_t>(GetProcAddress(m, "PMDevFreeFuncInfo"));
    l.devGetFuncCategory =
        procCast<PMDevGetFuncCategory_t>(GetProcAddress(m, "PMDevGetFuncCategory"));
    // The two media type list entries are left out of the test because they are not looked up and
    // stay null.
    return l.getWinPrnAddr && l.devOpen && l.devClose && l.devConnectInfo && l.devGetCategory &&
           l.devGetInfo && l.devFreeInfo && l.devGetFuncInfo && l.devFreeFuncInfo &&
           l.devGetFuncCategory;
}

void ManagementDll::unbind() {
    if (!library_)
        return;
    // The module handle is stored in the table, so the library is freed before the table is
    // dropped. No function pointer may be used after this.
    if (library_->module)
        FreeLibrary(library_->module);
    library_.reset();
    // The handle came from the library just released and would mean nothing to a later binding.
    deviceHandle_ = nullptr;
}
