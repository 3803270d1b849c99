// The exports of the stand-in device-management library DVLApi64.dll: the device-management
// functions, by printer address, with its own tray records (no custom media bitmap).
#include "platform/core/export.h"
#include "platform/maker/device/DeviceManagement.h"

// Passes each exported call to the shared device-management functions in maker, dropping the
// parameters they have no use for. An address found by printer name opens a device, and its handle
// goes to the query calls. The blocks that the two info calls return stay allocated until the
// matching free call gets them back.
QIVS_EXPORT DWORD PMGetWinPrnAddr(LPCSTR printerName, DWORD, DWORD size, LPSTR address, DWORD) {
    return maker::getWinPrinterAddress(printerName, size, address);
}
// This interface has no community parameter, so null is passed on; openDevice ignores that
// argument.
QIVS_EXPORT DWORD PMDevOpen(LPCSTR address, DWORD, DWORD, HANDLE* device) {
    return maker::openDevice(address, nullptr, device);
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
QIVS_EXPORT DWORD PMDevGetInfo(HANDLE device, DWORD category, DWORD, DWORD, DWORD, DWORD,
                               void** block) {
    // The Management layout selects tray records without a custom bitmap, so callers must read the
    // entries as PMDevManagementTray_S.
    return maker::getInfo(device, category, maker::TrayLayout::Management, block);
}
QIVS_EXPORT DWORD PMDevFreeInfo(void* block, DWORD, DWORD, DWORD) {
    return maker::freeInfo(block);
}
QIVS_EXPORT DWORD PMDevGetFuncCategory(HANDLE device, DWORD, DWORD, DWORD, DWORD* category) {
    return maker::getFuncCategory(device, category);
}
QIVS_EXPORT DWORD PMDevGetFuncInfo(HANDLE device, DWORD, DWORD category, DWORD, DWORD level, DWORD,
                                   DWORD, void** block) {
    return maker::getFuncInfo(device, category, level, block);
}
QIVS_EXPORT DWORD PMDevFreeFuncInfo(DWORD, void* block, DWORD, DWORD) {
    return maker::freeFuncInfo(block);
}
