// The stand-in machine as tests see it: its root folder (drive C:), the Linux form of its
// paths, its settings, and what is left open on it.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// The Linux folder that is drive C: (QIVS_PLATFORM_ROOT; a per-user folder under /tmp when
// unset). Created on first use. The text is the calling thread's: it holds the root of the
// variable's value at the thread's last call (every mapped path asks for it, so no copy).
const std::string& rootDirectory();

// The Linux path of a Windows path ("C:\a\b", "Z:\usr\lib", "\a" on the current drive, or
// a relative one); components that do not exist with their exact case are looked up without
// case. Empty when the path names no mapped drive (other drive letters, UNC names).
std::string hostPath(const std::wstring& windowsPath);

// Machine settings, kept in a file under the root so that every process of the machine sees
// them. Names compare without case. A missing setting gives the default.
std::wstring machineSetting(const std::wstring& name, const std::wstring& defaultValue = L"");
void setMachineSetting(const std::wstring& name, const std::wstring& value);
void clearMachineSetting(const std::wstring& name);

// Makes the services drop what they cached of the machine (virtual-module edits, recorded
// message boxes, fixed clocks, fault switches), as a test's fresh root does.
void runResetHooks();

// Number of open kernel handles (for tests that check nothing is left open).
size_t openHandleCount();

}  // namespace platform
