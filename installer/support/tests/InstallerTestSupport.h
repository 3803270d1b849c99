// Helpers of the installer support tests: files of the test's machine by their Windows path.
#pragma once

#include <string>

#include <windows.h>

#include "platform/testing/Machine.h"
#include "platform/testing/TempRoot.h"

namespace installertest {

// Maps Windows paths to host files so that tests can prepare and inspect the simulated machine;
// characters are widened one by one without a code page, so paths must be plain ASCII.
inline std::string hostOf(const char* windowsPath) {
    std::wstring wide(windowsPath, windowsPath + std::char_traits<char>::length(windowsPath));
    return platform::hostPath(wide);
}

inline void writeMachineFile(const char* windowsPath, const std::string& bytes) {
    platform::testing::writeFile(hostOf(windowsPath), bytes);
}

inline std::string readMachineFile(const char* windowsPath) {
    return platform::testing::readFile(hostOf(windowsPath));
}

// Also true for a folder, since only the attributes are asked for.
inline bool machineFileExists(const char* windowsPath) {
    return GetFileAttributesA(windowsPath) != INVALID_FILE_ATTRIBUTES;
}

// Writing a file brings its folder into being; deleting that file again leaves the folder empty.
inline void makeFolder(const char* windowsPath) {
    platform::testing::writeFile(hostOf(windowsPath) + "/.keep", "");
    DeleteFileA((std::string(windowsPath) + "\\.keep").c_str());
}

}  // namespace installertest
