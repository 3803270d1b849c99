// Fault switches: a test makes the next call (or the next few calls) at a named point fail,
// for failures the real machine rarely gives (a file that cannot be opened, a short write,
// an allocation that fails). Switches live in the process and are cleared for every test.
//
// Points: "CreateFileW", "ReadFile", "WriteFile", "CopyFileW", "MoveFileExW", "DeleteFileW",
// "CreateDirectoryW", "CreateMutexW", "EnumProcesses"; other services add their own
// ("WritePrinter", "HeapAlloc", ...).
#pragma once

#include <string>

#include <windef.h>

namespace platform::faults {

struct Fault {
    // The last error a failing call reports.
    DWORD error = 31;  // ERROR_GEN_FAILURE
    // For calls that move bytes: -1 fails the call; n >= 0 lets it succeed with only n bytes
    // moved (a short write or read).
    long long partialBytes = -1;
    // Only calls whose subject (usually a path or name) contains this text, compared without
    // case; empty matches every call.
    std::wstring subject;
    // Matching calls to let through before the first failure.
    unsigned skip = 0;
    // Matching calls that fail; 0 means every one from then on.
    unsigned count = 1;
};

// Arms a fault at a point, replacing one armed there before.
void arm(const std::string& point, const Fault& fault = Fault());
void disarm(const std::string& point);
void disarmAll();

// How many times a point has fired since it was armed.
unsigned firedCount(const std::string& point);

}  // namespace platform::faults
