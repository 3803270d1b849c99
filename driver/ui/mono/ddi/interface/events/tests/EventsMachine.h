// The stand-in machine of the event tests: the printer interface module (a host module under
// its file name) in the driver folder, the test driver, and its printers.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "common/foundation/CriticalSectionLock.h"
#include "common/foundation/PrinterHandle.h"
#include "common/foundation/StringUtil.h"
#include "platform/testing/Machine.h"
#include "platform/testing/PrinterSetup.h"
#include "platform/testing/TempRoot.h"

namespace events_test {

inline const std::wstring kDriverFolder = L"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";
inline const std::wstring kDriverName = L"QIVS Test Driver";

inline void writeText(const std::wstring& target, const std::string& text) {
    platform::testing::writeFile(platform::hostPath(target), text);
}

inline std::string readText(const std::wstring& path) {
    return platform::testing::readFile(platform::hostPath(path));
}

inline bool fileExists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

class EventsMachine : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string bytes =
            platform::testing::readFile(std::string(QIVS_SERVICES_FIXTURES) + "/host.dll");
        ASSERT_FALSE(bytes.empty());
        writeText(kDriverFolder + L"tonvexui.dll", bytes);
        module_ = LoadLibraryExW((kDriverFolder + L"tonvexui.dll").c_str(), nullptr,
                                 LOAD_WITH_ALTERED_SEARCH_PATH);
        ASSERT_NE(module_, nullptr);
    }
    void TearDown() override {
        printers_.clear();
        if (module_)
            FreeLibrary(module_);
    }

    // Adds a printer of the test driver (or another) and opens it with full access.
    PrinterHandle* addPrinter(const std::wstring& name, const std::wstring& driver = kDriverName,
                              const std::wstring& server = L"") {
        platform::PrinterSetup setup;
        setup.printerName = name;
        setup.driverName = driver;
        setup.serverName = server;
        EXPECT_TRUE(platform::addPrinter(setup)) << GetLastError();
        printers_.emplace_back(PrinterHandle::createByName(name.c_str(), 1, nullptr));
        EXPECT_NE(printers_.back(), nullptr);
        return printers_.back().get();
    }

    HMODULE module_ = nullptr;
    CriticalSectionLock lock_;
    std::vector<std::unique_ptr<PrinterHandle>> printers_;
};

}  // namespace events_test
