// The stand-in machine's driver folder as the services' tests set it up: host modules under
// the driver modules' file names, their settings files, and the maker's libraries beside them.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "common/foundation/StringUtil.h"
#include "platform/testing/Machine.h"
#include "platform/testing/TempRoot.h"

namespace services_test {

inline const std::wstring kDriverFolder = L"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";

// A built file (a path of the build machine) copied to a path of the stand-in machine.
inline void installFile(const std::string& builtFile, const std::wstring& target) {
    const std::string bytes = platform::testing::readFile(builtFile);
    ASSERT_FALSE(bytes.empty()) << builtFile;
    platform::testing::writeFile(platform::hostPath(target), bytes);
}

inline void writeText(const std::wstring& target, const std::string& text) {
    platform::testing::writeFile(platform::hostPath(target), text);
}

// The host module installed as the driver folder's file `name`, loaded.
inline HMODULE installHost(const std::wstring& name) {
    installFile(std::string(QIVS_SERVICES_FIXTURES) + "/host.dll", kDriverFolder + name);
    HMODULE module =
        LoadLibraryExW((kDriverFolder + name).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    EXPECT_NE(module, nullptr) << GetLastError();
    return module;
}

// A maker library of the build (qjcode64.dll, ...) installed in the driver folder.
inline void installMakerLibrary(const std::wstring& name) {
    installFile(std::string(QIVS_MAKER_MODULES) + "/" + StringUtil::wideToUtf8(name),
                kDriverFolder + name);
}

}  // namespace services_test
