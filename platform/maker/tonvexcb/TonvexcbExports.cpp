// The exports of the stand-in device-communication library tonvexcb.dll: device
// management, MIB reads, the bidirectional port and direct SNMP sessions.
#include <memory>
#include <mutex>
#include <set>

#include "platform/core/export.h"
#include "platform/maker/device/BidiPort.h"
#include "platform/maker/device/DeviceManagement.h"
#include "platform/maker/device/MibModule.h"
#include "platform/maker/device/QSnmpSession.h"

namespace {

// Handles are the objects' addresses; only those handed out are accepted.
template <typename T>
class HandleSet {
  public:
    // Takes ownership: the set keeps raw pointers, so the object lives until remove() deletes it.
    HANDLE add(std::unique_ptr<T> object) {
        std::lock_guard<std::mutex> guard(lock_);
        T* raw = object.release();
        live_.insert(raw);
        return raw;
    }
    // The handle is only compared as an address until the set confirms it; one that is not in the
    // set, null included, gives null without being followed.
    T* find(HANDLE handle) {
        std::lock_guard<std::mutex> guard(lock_);
        return live_.count(static_cast<T*>(handle)) ? static_cast<T*>(handle) : nullptr;
    }
    // Erasing under the lock settles a race between two calls: one deletes the object, the other
    // finds nothing and returns false.
    bool remove(HANDLE handle) {
        T* object = nullptr;
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (!live_.erase(static_cast<T*>(handle)))
                return false;
            object = static_cast<T*>(handle);
        }
        // Deleted after the lock is released, so a slow destructor does not hold up calls on other
        // handles.
        delete object;
        return true;
    }

  private:
    std::mutex lock_;
    std::set<T*> live_;
};

// One set for each type: a session handle is not found among the MIB modules, so the cast in
// find() does not yield an object of the wrong type.
HandleSet<maker::MibModule> gMibModules;
HandleSet<maker::QSnmpSession> gSessions;

}  // namespace

// ---- Device management ----------------------------------------------------------------------
QIVS_EXPORT DWORD PMGetWinPrnAddr(LPCSTR printerName, DWORD, DWORD size, LPSTR address, DWORD) {
    // The unnamed parameters here and below keep their place in the export's signature but are
    // ignored.
    return maker::getWinPrinterAddress(printerName, size, address);
}
// Device handles do not go through the HandleSets above; the maker functions receive them as
// given. This open passes a null community, PMDevOpenEx the caller's.
QIVS_EXPORT DWORD PMDevOpen(LPCSTR address, DWORD, DWORD, HANDLE* device) {
    return maker::openDevice(address, nullptr, device);
}
QIVS_EXPORT DWORD PMDevOpenEx(LPCSTR address, DWORD, DWORD, HANDLE* device, DWORD,
                              LPCSTR community) {
    return maker::openDevice(address, community, device);
}
QIVS_EXPORT DWORD PMDevClose(HANDLE device, DWORD) {
    return maker::closeDevice(device);
}
QIVS_EXPORT DWORD PMDevConnectInfo(HANDLE device, DWORD, DWORD, DWORD* state) {
    return maker::connectInfo(device, state);
}
QIVS_EXPORT DWORD PMDevGetCategory(HANDLE device, DWORD, DWORD, DWORD* category) {
    return maker::getCategory(device, category);
}
// Of the five numbers only the category counts, and the tray layout is fixed to DeviceComm for the
// exports of this library.
QIVS_EXPORT DWORD PMDevGetInfo(HANDLE device, DWORD category, DWORD, DWORD, DWORD, DWORD,
                               void** block) {
    return maker::getInfo(device, category, maker::TrayLayout::DeviceComm, block);
}
QIVS_EXPORT DWORD PMDevFreeInfo(void* block, DWORD, DWORD, DWORD) {
    return maker::freeInfo(block);
}
QIVS_EXPORT DWORD PMDevGetFuncCategory(HANDLE device, DWORD, DWORD, DWORD, DWORD* category) {
    return maker::getFuncCategory(device, category);
}
// The category is the third argument and the level the fifth; the other four numbers are ignored.
// PMDevFreeFuncInfo, its counterpart, takes the block second, not first as PMDevFreeInfo does.
QIVS_EXPORT DWORD PMDevGetFuncInfo(HANDLE device, DWORD, DWORD category, DWORD, DWORD level, DWORD,
                                   DWORD, void** block) {
    return maker::getFuncInfo(device, category, level, block);
}
QIVS_EXPORT DWORD PMDevFreeFuncInfo(DWORD, void* block, DWORD, DWORD) {
    return maker::freeFuncInfo(block);
}
QIVS_EXPORT DWORD PMDevGetMediaTypeList(HANDLE device, DWORD, DWORD, DWORD, void** list) {
    return maker::getMediaTypeList(device, list);
}
QIVS_EXPORT DWORD PMDevFreeMediaTypeList(void* list, DWORD) {
    return maker::freeMediaTypeList(list);
}

// ---- MIB reads --------------------------------------------------------------------------------
QIVS_EXPORT BOOL MIBLoadModule(HANDLE* mib) {
    // Checked before the module is made, so a refused call leaves no object in the set.
    if (!mib)
        return FALSE;
    *mib = gMibModules.add(std::make_unique<maker::MibModule>());
    return TRUE;
}
// Gives FALSE for a handle that was not handed out or is already unloaded.
QIVS_EXPORT BOOL MIBUnloadModule(HANDLE mib) {
    return gMibModules.remove(mib);
}
QIVS_EXPORT BOOL MIBSetupCommunication(HANDLE mib, LPCSTR address, LPCSTR community, LPCSTR oid,
                                       DWORD, DWORD) {
    maker::MibModule* module = gMibModules.find(mib);
    // Address and OID are required, while a null community becomes an empty string. The chain
    // stops at the first false, so setup() is not called through a null module.
    return module && address && oid && module->setup(address, community ? community : "", oid);
}
QIVS_EXPORT BOOL MIBEndCommunication(HANDLE mib) {
    maker::MibModule* module = gMibModules.find(mib);
    return module && module->end();
}
QIVS_EXPORT BOOL MIBRequestValue(HANDLE mib, DWORD pduType, LPSTR buffer, DWORD size, DWORD) {
    maker::MibModule* module = gMibModules.find(mib);
    // Only the low byte of the PDU type is passed on: 0x1A0 would arrive as 0xA0.
    return module && module->requestText(static_cast<uint8_t>(pduType), buffer, size);
}
QIVS_EXPORT BOOL MIBRequestdwValue(HANDLE mib, DWORD pduType, DWORD* value, DWORD) {
    maker::MibModule* module = gMibModules.find(mib);
    return module && module->requestNumber(static_cast<uint8_t>(pduType), value);
}
// Returns a count, not a BOOL, so an unknown handle reads as 0 values.
QIVS_EXPORT DWORD GetValueNum(HANDLE mib, DWORD maxRepetitions, DWORD maxRequests) {
    maker::MibModule* module = gMibModules.find(mib);
    return module ? module->countValues(maxRepetitions, maxRequests) : 0;
}
// The caller passes the address of its array of strings, hence the one dereference. Only that
// outer pointer is tested here; the array goes on as given.
QIVS_EXPORT BOOL MIBRequestValueEX(HANDLE mib, LPSTR** buffers, DWORD size, DWORD count) {
    maker::MibModule* module = gMibModules.find(mib);
    return module && buffers && module->requestTexts(*buffers, size, count);
}
QIVS_EXPORT BOOL MIBRequestdwValueEX(HANDLE mib, DWORD* values, DWORD count) {
    maker::MibModule* module = gMibModules.find(mib);
    return module && module->requestNumbers(values, count);
}

// ---- Bidirectional port -------------------------------------------------------------------------
QIVS_EXPORT BOOL VelmoInitializeBidiApiV2W(void* entries) {
    return maker::initializeBidiApi(entries);
}
QIVS_EXPORT BOOL VelmoOpenPort2ExW(LPCWSTR printerName, HANDLE* port, DWORD* status, DWORD,
                                   LPCWSTR community) {
    return maker::openPort(printerName, port, status, community);
}

// ---- Direct SNMP --------------------------------------------------------------------------------
QIVS_EXPORT HANDLE QSnmpCreateSession(LPCSTR address, LPCSTR community, DWORD retries,
                                      DWORD timeoutMs) {
    if (!address)
        return nullptr;
    // A null community becomes an empty string, as in MIBSetupCommunication.
    std::unique_ptr<maker::QSnmpSession> session =
        maker::QSnmpSession::create(address, community ? community : "", retries, timeoutMs);
    // A null must not be added: it would enter the set, and QSnmpCloseSession(nullptr) would then
    // report success.
    return session ? gSessions.add(std::move(session)) : nullptr;
}
QIVS_EXPORT BOOL QSnmpCloseSession(HANDLE session) {
    return gSessions.remove(session);
}
// The three request exports check the handle alone and forward the arrays and counts as given.
// They differ in what they fill: text here, 32-bit and 64-bit numbers in the two below.
QIVS_EXPORT BOOL QSnmpRequestszValue(HANDLE session, DWORD pduType, LPCSTR* oids, DWORD oidCount,
                                     LPSTR* values, DWORD valueSize, DWORD valueCount,
                                     DWORD* returned, DWORD nonRepeaters, DWORD maxRepetitions) {
    maker::QSnmpSession* s = gSessions.find(session);
    return s && s->requestTexts(static_cast<uint8_t>(pduType), oids, oidCount, values, valueSize,
                                valueCount, returned, nonRepeaters, maxRepetitions);
}
QIVS_EXPORT BOOL QSnmpRequestdwValue(HANDLE session, DWORD pduType, LPCSTR* oids, DWORD oidCount,
                                     DWORD* values, DWORD valueCount, DWORD* returned,
                                     DWORD nonRepeaters, DWORD maxRepetitions) {
    maker::QSnmpSession* s = gSessions.find(session);
    return s && s->requestNumbers32(static_cast<uint8_t>(pduType), oids, oidCount, values,
                                    valueCount, returned, nonRepeaters, maxRepetitions);
}
QIVS_EXPORT BOOL QSnmpRequestqwValue(HANDLE session, DWORD pduType, LPCSTR* oids, DWORD oidCount,
                                     ULONGLONG* values, DWORD valueCount, DWORD* returned,
                                     DWORD nonRepeaters, DWORD maxRepetitions) {
    maker::QSnmpSession* s = gSessions.find(session);
    return s && s->requestNumbers64(static_cast<uint8_t>(pduType), oids, oidCount, values,
                                    valueCount, returned, nonRepeaters, maxRepetitions);
}
