// The stand-in machine: its root folder (drive C:), the mapping of Windows paths onto Linux
// paths, and the machine's settings (code page, UI language, users, ...).
#pragma once

#include <functional>
#include <string>

namespace platform {

// The Linux folder that is drive C: (QIVS_PLATFORM_ROOT; a per-user folder under /tmp when
// unset). Created on first use.
std::string rootDirectory();

// Maps a Windows path ("C:\a\b", "Z:\usr\lib", "\a" on the current drive, or a relative path)
// onto a Linux path. Components that do not exist with their exact case are looked up without
// case; the rest are kept as given. Returns false for a path that names no mapped drive (other
// drive letters, UNC names) or is empty.
bool toHostPath(const std::wstring& windowsPath, std::string& hostPath);
// Convenience form: an empty string when the path cannot be mapped.
std::string hostPath(const std::wstring& windowsPath);

// The Windows form of a Linux path: under the root it is "C:\...", elsewhere "Z:\...".
std::wstring toWindowsPath(const std::string& hostPath);

// Makes a Linux folder and each missing folder above it (failures are left to later calls).
void makeHostDirectories(const std::string& hostPath);

// Splits a Windows path at "\" and "/" into its components (drive kept as the first).
bool isPathSeparator(wchar_t c);

// Machine settings, kept in a file under the root so that every process of the machine sees
// them. Names compare without case. A missing setting gives the default.
std::wstring machineSetting(const std::wstring& name, const std::wstring& defaultValue = L"");
unsigned long machineSettingNumber(const std::wstring& name, unsigned long defaultValue);
void setMachineSetting(const std::wstring& name, const std::wstring& value);
void clearMachineSetting(const std::wstring& name);

// Hooks run when a test switches to a fresh root, so services drop what they cached of the
// old machine (virtual-module edits, recorded message boxes, fixed clocks, fault switches).
void registerResetHook(std::function<void()> hook);
void runResetHooks();

}  // namespace platform
