// The stand-in machine: its root folder (drive C:), the mapping of Windows paths onto Linux
// paths, and the machine's settings (code page, UI language, users, ...).
#pragma once

#include <sys/stat.h>
#include <time.h>

#include <functional>
#include <string>

#include "platform/testing/Machine.h"

namespace platform {

// Maps a Windows path ("C:\a\b", "Z:\usr\lib", "\a" on the current drive, or a relative path)
// onto a Linux path. Components that do not exist with their exact case are looked up without
// case; the rest are kept as given. Returns false for a path that names no mapped drive (other
// drive letters, UNC names) or is empty.
bool toHostPath(const std::wstring& windowsPath, std::string& hostPath);

// What the mapping learnt of the path it answered, so that a caller who would look at the path
// next need not look again: the path's lstat record, that nothing is there (Missing: no entry
// of that name, with any case, in a folder that exists), or that the folder it would be in is
// not there (FolderMissing: the answer is the path as written, and its folder cannot be
// looked up). Unknown when the mapping did not look at the path itself (a name found without
// case, or a path through something other than a folder).
struct HostEntry {
    enum class Seen { Unknown, Missing, FolderMissing, Present };
    Seen seen = Seen::Unknown;
    struct stat lst;          // when Present
    bool birthKnown = false;  // when Present and the file system keeps birth times
    struct timespec birth;
};
bool toHostPath(const std::wstring& windowsPath, std::string& hostPath, HostEntry& entry);

// The Windows form of a Linux path: under the root it is "C:\...", elsewhere "Z:\...".
std::wstring toWindowsPath(const std::string& hostPath);

// Makes a Linux folder and each missing folder above it (failures are left to later calls).
void makeHostDirectories(const std::string& hostPath);

// Splits a Windows path at "\" and "/" into its components (drive kept as the first).
inline bool isPathSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

// How many times this process changed the machine's settings or was handed a fresh machine
// (reset hooks): a value read once may be kept while this stays the same.
unsigned long machineSettingsChanges();

// A machine setting as a number (see platform/testing/Machine.h).
unsigned long machineSettingNumber(const std::wstring& name, unsigned long defaultValue);

// Hooks run when a test switches to a fresh root, so services drop what they cached of the
// old machine (virtual-module edits, recorded message boxes, fixed clocks, fault switches).
void registerResetHook(std::function<void()> hook);

}  // namespace platform
