// The bidirectional port of the stand-in device-communication library: a port opens for a
// printer whose scenario entry has "port"; its values come from the device description.
//
// Values by identifier: 1 tray codes, 2 option codes, 3 feature codes, 11 memory in KB,
// 20 paper code / 21 media type code / 23 flags of each tray, 80 code / 81 base code /
// 82 name / 83 IANA character set of each custom media type (the media types with a base),
// 300 secure printing (one byte), 304 plug-in names, 306 plug-in states (bytes). Lists of
// texts are NUL-separated and end with one more NUL.
#pragma once

#include <MakerDeviceLibraries.h>

namespace maker {

// The one function the port offers.
constexpr DWORD kBidiConfigurationFunction = 0x2A02010C;

BOOL initializeBidiApi(void* entries);
BOOL openPort(LPCWSTR printerName, HANDLE* port, DWORD* status, LPCWSTR community);

}  // namespace maker
