// The spooler's port-monitor handles (",XcvPort <port>"), for OpenPrinterW and ClosePrinter.
#pragma once

#include <string>

#include <windows.h>

namespace platform::spooler {

// False when the name is no port-monitor name (the caller goes on with printers). Otherwise
// true, with *handle set, or null and *error set when the port or server is unknown.
bool openXcv(const std::wstring& name, HANDLE* handle, DWORD* error);
bool isXcvHandle(HANDLE handle);

}  // namespace platform::spooler
