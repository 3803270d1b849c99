/*
 * Talks to a printer through a library loaded from beside the driver, over four separate channels:
 * the bidirectional port, the device functions, the MIB module and a direct SNMP requester. Each
 * channel keeps its own open state and must be opened before its calls do anything useful. The
 * port is opened by printer name, while the other three first look up the printer's address. Calls
 * that answer a DWORD code use 0 for success, 3 for a failed address lookup, 4 for a port and 5
 * for a device that is not open. All channels depend on the loaded library, which is therefore
 * released last.
 */
#include "driver/capsdb/capsdb/DeviceCommDll.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "common/foundation/ProcCast.h"
#include "common/foundation/SiblingModuleName.h"
#include "common/foundation/StringUtil.h"
#include "driver/capsdb/capsdb/ModuleHandle.h"
#include "driver/capsdb/capsdb/StringUtil.h"

namespace {

constexpr DWORD kAddressBufferSize = 1025;
constexpr DWORD kModelNameSize = 256;
// The standard MIB-2 object sysName.0, which testMib reads to see whether the printer answers at
// all.
constexpr const char* kSysNameOid = ".1.3.6.1.2.1.1.5.0";

bool isOneOf(DWORD code, std::initializer_list<DWORD> codes) {
    for (DWORD c : codes) {
        if (code == c)
            return true;
    }
    return false;
}

// The device-management functions' answers: 0, 1 for the temporary ones, else 2.
DWORD deviceResult(DWORD code, std::initializer_list<DWORD> temporary) {
    if (code == PMDEV_OK)
        return 0;
    // The caller decides what is temporary: PMDEV_RETRY gives 1 from getInfo, which lists it, but
    // 2 from getCategory, which does not.
    return isOneOf(code, temporary) ? 1 : 2;
}

}  // namespace

std::unique_ptr<DeviceCommDll> DeviceCommDll::create(const char* printerName,
                                                     const char* community) {
    if (!printerName || !community)
        return nullptr;
    std::unique_ptr<DeviceCommDll> dll(new (std::nothrow) DeviceCommDll);
    if (!dll)
        return nullptr;
    dll->printerName_.assign(printerName);
    dll->community_.assign(community);
    // A failed bind destroys the object on return, and the destructor's unbind then frees a
    // library that loaded but lacked an entry point. An object that is handed out has its whole
    // function table filled.
    if (!dll->bind(moduleHandle()))
        return nullptr;
    return dll;
}

// The channels are closed through functions that live in the library, and the SNMP requester was
// created with its module handle, so all of them must go before unbind frees it.
DeviceCommDll::~DeviceCommDll() {
    if (portOpen_)
        closePort();
    if (deviceOpen_)
        closeDevice();
    if (mibLoaded_)
        unloadMib();
    snmpRequester_.reset();
    unbind();
}

// ---- Binding -------------------------------------------------------------------------------

bool DeviceCommDll::bind(HMODULE module) {
    // The braces zero the table, so an entry that was not bound reads as null.
    library_.reset(new (std::nothrow) Library_S{});
    if (!library_)
        return false;
    const std::wstring path = makeSiblingModuleName(module, L"cb", L"dll");
    if (path.empty())
        return false;
    // With a full path, this flag makes Windows look for the library's own dependencies in its
    // folder rather than in the application's.
    library_->module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    // The second attempt goes to the same file: a search by bare name could pick up a
    // library planted in the current folder.
    if (!library_->module)
        library_->module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    return library_->module && bindEntryPoints();
}

bool DeviceCommDll::bindEntryPoints() {
    // GetProcAddress answers null for a missing export. The results are not tested one by one,
    // because the loop at the end covers the whole table.
    Library_S& l = *library_;
    const HMODULE m = l.module;
    l.getWinPrnAddr = procCast<PMGetWinPrnAddr_t>(GetProcAddress(m, "PMGetWinPrnAddr"));
    l.devOpen = procCast<PMDevOpen_t>(GetProcAddress(m, "PMDevOpen"));
    l.devOpenEx = procCast<PMDevOpenEx_t>(GetProcAddress(m, "PMDevOpenEx"));
    l.devClose = procCast<PMDevClose_t>(GetProcAddress(m, "PMDevClose"));
    l.devConnectInfo = procCast<PMDevConnectInfo_t>(GetProcAddress(m, "PMDevConnectInfo"));
    l.devGetMediaTypeList =
        procCast<PMDevGetMediaTypeList_t>(GetProcAddress(m, "PMDevGetMediaTypeList"));
    l.devFreeMediaTypeList =
        procCast<PMDevFreeMediaTypeList_t>(GetProcAddress(m, "PMDevFreeMediaTypeList"));
    l.devGetCategory = procCast<PMDevGetCategory_t>(GetProcAddress(m, "PMDevGetCategory"));
    l.devGetInfo = procCast<PMDevGetInfo_t>(GetProcAddress(m, "PMDevGetInfo"));
    l.devFreeInfo = procCast<PMDevFreeInfo_t>(GetProcAddress(m, "PMDevFreeInfo"));
    l.devGetFuncCategory =
        procCast<PMDevGetFuncCategory_t>(GetProcAddress(m, "PMDevGetFuncCategory"));
    l.devGetFuncInfo = procCast<PMDevGetFuncInfo_t>(GetProcAddress(m, "PMDevGetFuncInfo"));
    l.devFreeFuncInfo = procCast<PMDevFreeFuncInfo_t>(GetProcAddress(m, "PMDevFreeFuncInfo"));
    l.mibEndCommunication =
        procCast<MIBEndCommunication_t>(GetProcAddress(m, "MIBEndCommunication"));
    l.mibSetupCommunication =
        procCast<MIBSetupCommunication_t>(GetProcAddress(m, "MIBSetupCommunication"));
    l.mibRequestValue = procCast<MIBRequestValue_t>(GetProcAddress(m, "MIBRequestValue"));
    l.mibRequestdwValue = procCast<MIBRequestdwValue_t>(GetProcAddress(m, "MIBRequestdwValue"));
    l.mibLoadModule = procCast<MIBLoadModule_t>(GetProcAddress(m, "MIBLoadModule"));
    l.mibUnloadModule = procCast<MIBUnloadModule_t>(GetProcAddress(m, "MIBUnloadModule"));
    l.getValueNum = procCast<GetValueNum_t>(GetProcAddress(m, "GetValueNum"));
    l.mibRequestValueEX = procCast<MIBRequestValueEX_t>(GetProcAddress(m, "MIBRequestValueEX"));
    l.mibRequestdwValueEX =
        procCast<MIBRequestdwValueEX_t>(GetProcAddress(m, "MIBRequestdwValueEX"));
    l.initializeBidiApi =
        procCast<VelmoInitializeBidiApiV2W_t>(GetProcAddress(m, "VelmoInitializeBidiApiV2W"));
    l.openPort2ExW = procCast<VelmoOpenPort2ExW_t>(GetProcAddress(m, "VelmoOpenPort2ExW"));
    // Every entry after the module handle must be there.
    void* const* entries = reinterpret_cast<void* const*>(&l);
    // Reads the structure as an array of pointers and starts at 1 to skip the module handle. This
    // holds only while Library_S consists of pointer-sized members with the module first. A member
    // added without a matching lookup above stays null and makes binding fail.
    for (size_t i = 1; i < sizeof(Library_S) / sizeof(void*); ++i) {
        if (!entries[i])
            return false;
    }
    return true;
}

// Also serves after a failed bind, when the table or its module may be missing. The module is
// freed before the table, which holds its handle.
void DeviceCommDll::unbind() {
    if (library_ && library_->module)
        FreeLibrary(library_->module);
    library_.reset();
}

// ---- Address ---------------------------------------------------------------------------------

DWORD DeviceCommDll::getPrinterAddress(ByteValueBuffer* buffer) {
    if (!library_ || !buffer)
        return 2;
    // The buffer is one byte longer than the size the library is told (1025 against 1024), so the
    // last byte stays zero and ends the text.
    buffer->resizeZeroed(kAddressBufferSize);
    const DWORD result = library_->getWinPrnAddr(printerName_.c_str(), 0, kAddressBufferSize - 1,
                                                 reinterpret_cast<LPSTR>(buffer->data()), 0);
    return result == 0 ? 0 : 3;
}

// Run before the device, MIB and SNMP channels open, since they use address_ and not the printer
// name. When the lookup fails, the former address_ is kept.
DWORD DeviceCommDll::readPrinterAddress() {
    ByteValueBuffer buffer;
    const DWORD result = getPrinterAddress(&buffer);
    if (result == 0)
        address_.assign(reinterpret_cast<const char*>(buffer.data()), buffer.length());
    return result;
}

// ---- Port ------------------------------------------------------------------------------------

DWORD DeviceCommDll::openPort(DWORD* kind) {
    // A second open reuses the port and reports the kind found by the first one.
    if (portOpen_) {
        if (kind)
            *kind = portKind_;
        return 0;
    }
    if (!library_)
        return 2;
    // Comes before the open because portFunctions_ supplies closePort, which the failure paths
    // below already need.
    library_->initializeBidiApi(&portFunctions_);
    const std::wstring printer = capsdb::StringUtil::toWide(printerName_.c_str());
    const std::wstring community = capsdb::StringUtil::toWide(community_.c_str());
    DWORD status = 0;
    if (library_->openPort2ExW(printer.c_str(), &portHandle_, &status, 1, community.c_str()) != 1) {
        // A failed open may still have stored a handle, which is closed here because portOpen_ is
        // not set and closePort() would skip it.
        if (portHandle_ && portFunctions_.closePort)
            portFunctions_.closePort(portHandle_);
        portHandle_ = nullptr;
        return 2;
    }
    DWORD portKind = 0;
    // Sorts the reported status into two usable kinds: 8 gives kind 0 and 4 gives kind 1, while 7
    // is in neither list and ends with the answer 1.
    if (isOneOf(status, {0, 3, 8})) {
        portKind = 0;
    } else if (isOneOf(status, {1, 2, 4, 5, 6})) {
        portKind = 1;
    } else {
        // A port of a kind we cannot use: not used again, so not left open.
        if (portHandle_ && portFunctions_.closePort)
            portFunctions_.closePort(portHandle_);
        portHandle_ = nullptr;
        return 1;
    }
    if (kind)
        *kind = portKind;
    // Set before the model name is read: getModelName answers 4 while this is false, and
    // closePort() would not close the handle if that read failed.
    portOpen_ = true;
    portKind_ = portKind;
    if (!cacheModelName()) {
        closePort();
        return 2;
    }
    return 0;
}

// Without an open port this merely resets the fields. The handle is cleared so that no later call
// can use a closed one.
void DeviceCommDll::closePort() {
    if (portOpen_ && portFunctions_.closePort)
        portFunctions_.closePort(portHandle_);
    portOpen_ = false;
    portHandle_ = nullptr;
}

bool DeviceCommDll::cacheModelName() {
    // The cache is itself the output. While it is empty, getModelName asks the port and fills it;
    // later callers get the stored name without another request.
    if (getModelName(&modelNameCache_) == 0)
        return true;
    modelNameCache_.assign("");
    return false;
}

DWORD DeviceCommDll::getModelName(TextBuffer* name) {
    if (!portOpen_)
        return 4;
    if (!name)
        return 2;
    if (!modelNameCache_.empty()) {
        *name = modelNameCache_;
        return 0;
    }
    wchar_t wide[kModelNameSize] = {};
    if (portFunctions_.modelName &&
        portFunctions_.modelName(portHandle_, 0, wide, kModelNameSize)) {
        // Ends the text even if the function filled all 256 units, since the conversion stops at
        // the first NUL.
        wide[kModelNameSize - 1] = L'\0';
        name->assign(StringUtil::wideToUtf8(wide).c_str());
        return 0;
    }
    // Asked right after the failed call, before another one can change it. Without a lastError
    // function the code is 0, which is not in the list and so gives 2.
    const DWORD error = portFunctions_.lastError ? portFunctions_.lastError() : 0;
    return isOneOf(error, {14, 55, 56, 57}) ? 1 : 2;
}

// Starts a request on the open port. The handle stored in *function is the one the getBidi readers
// take to fetch the values.
DWORD DeviceCommDll::bidiRequest(HANDLE* function, DWORD functionId) {
    if (!portOpen_)
        return 4;
    DWORD result = 0;
    if (portFunctions_.request &&
        portFunctions_.request(portHandle_, function, functionId, &result))
        return 0;
    const DWORD error = portFunctions_.lastError ? portFunctions_.lastError() : 0;
    return isOneOf(error, {10, 14, 55, 56, 57, 101, 102}) ? 1 : 2;
}

// The common part of the four getBidi readers: one call for the size, a second for the data. The
// output pointer is only tested for null here, never written, so one check serves all the output
// types. The result passes on the second call's return value, which getBidiInts uses as a count.
DWORD DeviceCommDll::readBidiData(HANDLE function, DWORD valueId, const void* output,
                                  std::vector<BYTE>& data, LONG& result) {
    if (!portOpen_)
        return 4;
    if (!output || !portFunctions_.getData)
        return 2;
    DWORD size = 0;
    // A failed size query is a failed read, not an empty answer.
    if (portFunctions_.getData(function, valueId, nullptr, 0, &size) == -1)
        return 2;
    // Cleared so that a size of 0 ends as success with no data, which the callers take as nothing
    // to store.
    data.clear();
    if (size == 0) {
        result = 0;
        return 0;
    }
    data.assign(size, 0);
    // Starts at the full size, so the data stays whole if the library does not write it. A smaller
    // count trims the data: 12 bytes announced and 8 delivered leave 8.
    DWORD got = size;
    result = portFunctions_.getData(function, valueId, data.data(), size, &got);
    if (result == -1)
        return 2;
    if (got < size)
        data.resize(got);
    return 0;
}

DWORD DeviceCommDll::getBidiBytes(HANDLE function, DWORD valueId, ByteValueBuffer* buffer) {
    std::vector<BYTE> data;
    LONG result = 0;
    const DWORD code = readBidiData(function, valueId, buffer, data, result);
    // An empty answer is a success that leaves the caller's buffer as it was.
    if (code == 0 && !data.empty())
        buffer->assign(data.data(), static_cast<uint32_t>(data.size()));
    return code;
}

DWORD DeviceCommDll::getBidiInts(HANDLE function, DWORD valueId, DwordBuffer* values) {
    std::vector<BYTE> data;
    LONG result = 0;
    const DWORD code = readBidiData(function, valueId, values, data, result);
    if (code != 0 || data.empty())
        return code;
    // As many values as the library says, never more than its data holds.
    const size_t count =
        std::min<size_t>(result < 0 ? 0 : static_cast<size_t>(result), data.size() / sizeof(DWORD));
    // With a result of 5 and 12 bytes of data, three values are taken, because 12 / 4 is the lower
    // limit. They are added behind any values already in the buffer.
    for (size_t i = 0; i < count; ++i) {
        DWORD v = 0;
        // Copied rather than read through a DWORD pointer, as the byte data is not typed as
        // DWORDs.
        std::memcpy(&v, data.data() + i * sizeof(DWORD), sizeof v);
        values->push(v);
    }
    return 0;
}

DWORD DeviceCommDll::getBidiStrings(HANDLE function, DWORD valueId, TextBufferArray* texts) {
    std::vector<BYTE> data;
    LONG result = 0;
    const DWORD code = readBidiData(function, valueId, texts, data, result);
    if (code != 0 || data.empty())
        return code;
    // Texts end at each NUL; two NULs in a row end the list; the last byte is never a text's.
    size_t start = 0;
    // For the bytes "A4", NUL, "A3", NUL, NUL, the NUL at 2 adds "A4" and moves the start to 3.
    // The NUL at 5 adds "A3", and the one after it ends the loop. Stopping one byte early keeps
    // the look at data[i + 1] within the data.
    for (size_t i = 0; i + 1 < data.size(); ++i) {
        if (data[i] != 0)
            continue;
        texts->append(reinterpret_cast<const char*>(data.data() + start), i - start);
        if (data[i + 1] == 0)
            break;
        start = i + 1;
    }
    return 0;
}

DWORD DeviceCommDll::getBidiString(HANDLE function, DWORD valueId, TextBuffer* text) {
    std::vector<BYTE> data;
    LONG result = 0;
    const DWORD code = readBidiData(function, valueId, text, data, result);
    if (code != 0 || data.empty())
        return code;
    // The length comes from the data size, not from a search for a NUL.
    text->assign(reinterpret_cast<const char*>(data.data()), data.size());
    return 0;
}

// ---- Device ------------------------------------------------------------------------------------

DWORD DeviceCommDll::openDevice() {
    if (deviceOpen_)
        return 0;
    // A lookup failure is passed on unchanged, so the caller can tell it from a failed open. It
    // also covers a missing library_, which is why that is not tested below.
    const DWORD address = readPrinterAddress();
    if (address != 0)
        return address;
    if (library_->devOpenEx(address_.c_str(), 0xFFFFFFFF, 0, &deviceHandle_, 1,
                            community_.c_str()) != 0)
        return 2;
    DWORD state = 0;
    // Getting a handle is not enough: the device counts as open only once it has answered this
    // query. A timeout or cancellation gives 1, so the caller can tell it from a lasting failure.
    const DWORD connected = deviceResult(library_->devConnectInfo(deviceHandle_, 0, 0, &state),
                                         {PMDEV_TIMEOUT, PMDEV_CANCELLED});
    if (connected == 0) {
        deviceOpen_ = true;
        return 0;
    }
    // The handle is not used again: closed rather than left open.
    library_->devClose(deviceHandle_, 0);
    deviceHandle_ = nullptr;
    return connected;
}

// Does nothing to the library without an open device, so it can be called again.
void DeviceCommDll::closeDevice() {
    if (deviceOpen_ && deviceHandle_ && library_)
        library_->devClose(deviceHandle_, 0);
    deviceOpen_ = false;
    deviceHandle_ = nullptr;
}

DWORD DeviceCommDll::getFuncCategory(DWORD kind, DWORD* category) {
    // The device calls share these two guards: 5 means openDevice has not succeeded, and 2 means
    // that a handle or the library is missing.
    if (!deviceOpen_)
        return 5;
    if (!deviceHandle_ || !library_)
        return 2;
    return deviceResult(library_->devGetFuncCategory(deviceHandle_, 1, kind, 0, category),
                        {PMDEV_TIMEOUT, PMDEV_CANCELLED});
}

// On success the block belongs to the library and must go back through freeFuncInfo. That has to
// happen before closeDevice, after which freeFuncInfo does nothing.
DWORD DeviceCommDll::getFuncInfo(DWORD category, DWORD reserved, DWORD level, DWORD index,
                                 void** block) {
    if (!deviceOpen_)
        return 5;
    if (!deviceHandle_ || !library_)
        return 2;
    return deviceResult(
        library_->devGetFuncInfo(deviceHandle_, 1, category, reserved, level, index, 0, block),
        {PMDEV_NOT_ENOUGH_MEMORY, PMDEV_TIMEOUT, PMDEV_CANCELLED, PMDEV_RETRY});
}

void DeviceCommDll::freeFuncInfo(void* block, DWORD level) {
    if (deviceOpen_ && library_)
        library_->devFreeFuncInfo(1, block, level, 0);
}

DWORD DeviceCommDll::getMediaTypeList(DWORD kind, DWORD index, void** list) {
    if (!deviceOpen_)
        return 5;
    if (!deviceHandle_ || !library_)
        return 2;
    // Unlike the other device queries, this one does not single out temporary failures: a timeout
    // gives 2 as well.
    return library_->devGetMediaTypeList(deviceHandle_, kind, index, 0, list) == 0 ? 0 : 2;
}

// Lists must be given back while the device is open; later calls are ignored.
void DeviceCommDll::freeMediaTypeList(void* list) {
    if (deviceOpen_ && library_)
        library_->devFreeMediaTypeList(list, 0);
}

DWORD DeviceCommDll::getCategory(DWORD kind, DWORD* category) {
    if (!deviceOpen_)
        return 5;
    if (!deviceHandle_ || !library_)
        return 2;
    return deviceResult(library_->devGetCategory(deviceHandle_, kind, 0, category),
                        {PMDEV_TIMEOUT, PMDEV_CANCELLED});
}

// Blocks from here go back through freeInfo, not freeFuncInfo, as the two use different library
// functions. Running out of memory and a retry request count as temporary here, besides timeouts
// and cancellations.
DWORD DeviceCommDll::getInfo(DWORD category, DWORD reserved, DWORD level, DWORD index,
                             void** block) {
    if (!deviceOpen_)
        return 5;
    if (!deviceHandle_ || !library_)
        return 2;
    return deviceResult(
        library_->devGetInfo(deviceHandle_, category, reserved, level, index, 0, block),
        {PMDEV_NOT_ENOUGH_MEMORY, PMDEV_TIMEOUT, PMDEV_CANCELLED, PMDEV_RETRY});
}

void DeviceCommDll::freeInfo(void* block, DWORD level) {
    // Tied to the open device like the other free calls, so blocks have to be released before
    // closeDevice.
    if (deviceOpen_ && library_)
        library_->devFreeInfo(block, level, 0, level);
}

// ---- MIB module --------------------------------------------------------------------------------

DWORD DeviceCommDll::openMib() {
    if (mibLoaded_)
        return 0;
    const DWORD address = readPrinterAddress();
    if (address != 0)
        return address;
    if (!library_->mibLoadModule(&mibHandle_))
        return 2;
    // Set before the test because the communication calls and unloadMib all check it. Without it
    // the test would fail at once and the module would stay loaded.
    mibLoaded_ = true;
    if (!testMib()) {
        unloadMib();
        return 2;
    }
    return 0;
}

// Proves that the printer answers under this address and community by reading its system name; the
// name itself is dropped. The request is skipped when the setup fails, but the communication is
// ended either way.
bool DeviceCommDll::testMib() {
    char name[256] = {};
    const bool setUp = setupCommunication(kSysNameOid);
    const bool read = setUp && requestValue(name, sizeof name);
    endCommunication();
    return read;
}

// The flag and handle are reset together, so a later openMib loads the module afresh.
void DeviceCommDll::unloadMib() {
    if (mibLoaded_ && mibHandle_ && library_)
        library_->mibUnloadModule(mibHandle_);
    mibLoaded_ = false;
    mibHandle_ = nullptr;
}

bool DeviceCommDll::endCommunication() {
    // The flag alone is enough here: it is set only after the library has loaded the module, and
    // the library outlives it.
    return mibLoaded_ && library_->mibEndCommunication(mibHandle_) == 1;
}

// Fixes the address, community and object for the exchange. It has to come before requestValue and
// requestDwordValue, which pass no object id of their own.
bool DeviceCommDll::setupCommunication(const char* oid) {
    return mibLoaded_ && library_->mibSetupCommunication(mibHandle_, address_.c_str(),
                                                         community_.c_str(), oid, 0, 0) == 1;
}

bool DeviceCommDll::requestValue(char* buffer, DWORD size) {
    return mibLoaded_ &&
           library_->mibRequestValue(mibHandle_, SNMP_PDU_GET_REQUEST, buffer, size, 0) == 1;
}

bool DeviceCommDll::requestDwordValue(DWORD* value) {
    return mibLoaded_ &&
           library_->mibRequestdwValue(mibHandle_, SNMP_PDU_GET_REQUEST, value, 0) == 1;
}

DWORD DeviceCommDll::getValueCount(DWORD maxRepetitions, DWORD maxRequests) {
    // No count without a loaded module (a count of 6 would send callers asking for values).
    if (!mibLoaded_ || !mibHandle_ || !library_)
        return 0;
    return library_->getValueNum(mibHandle_, maxRepetitions, maxRequests);
}

// Also false when the MIB module is not loaded; the buffers are then not touched.
bool DeviceCommDll::requestValues(LPSTR** buffers, DWORD size, DWORD count) {
    return mibLoaded_ && library_->mibRequestValueEX(mibHandle_, buffers, size, count) == 1;
}

bool DeviceCommDll::requestDwordValues(DWORD* values, DWORD count) {
    return mibLoaded_ && library_->mibRequestdwValueEX(mibHandle_, values, count) == 1;
}

// ---- Direct SNMP -------------------------------------------------------------------------------

DWORD DeviceCommDll::createSnmpSession() {
    // An existing requester is kept and a second call answers 2. A failed address lookup gives 2
    // as well, not the 3 that openDevice and openMib pass on.
    if (snmpRequester_ || readPrinterAddress() != 0)
        return 2;
    // Needs the library and the address but not openMib, so this channel works without the MIB
    // module being loaded.
    snmpRequester_ = SnmpRequester::create(library_->module, address_.c_str(), community_.c_str());
    return snmpRequester_ ? 0 : 2;
}
