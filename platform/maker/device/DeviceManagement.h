// The device-management functions (PMDev...) of both stand-in libraries, answering from the
// scenario's device description. The two libraries differ only in their tray records.
#pragma once

#include <MakerDeviceLibraries.h>

namespace maker {

enum class TrayLayout { DeviceComm, Management };

DWORD getWinPrinterAddress(LPCSTR printerName, DWORD size, LPSTR address);
DWORD openDevice(LPCSTR address, LPCSTR community, HANDLE* device);
DWORD closeDevice(HANDLE device);
DWORD connectInfo(HANDLE device, DWORD* state);
DWORD getCategory(HANDLE device, DWORD* category);
DWORD getInfo(HANDLE device, DWORD category, TrayLayout layout, void** block);
DWORD freeInfo(void* block);
DWORD getFuncCategory(HANDLE device, DWORD* category);
DWORD getFuncInfo(HANDLE device, DWORD category, DWORD level, void** block);
DWORD freeFuncInfo(void* block);
DWORD getMediaTypeList(HANDLE device, void** list);
DWORD freeMediaTypeList(void* list);

}  // namespace maker
