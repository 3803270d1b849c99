// The device tests' machine: a stand-in capability database module in C:\Driver with the
// device-communication library beside it, and a scenario for the sample printer.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <windows.h>

#include "driver/capsdb/capsdb/ModuleHandle.h"
#include "platform/testing/DeviceLibraries.h"
#include "platform/testing/Machine.h"

class DeviceFixture : public ::testing::Test {
  protected:
    static constexpr const wchar_t* kFolder = L"C:\\Driver\\";

    void SetUp() override { installModule(); }
    void TearDown() override {
        setModuleHandle(nullptr);
        if (module_)
            FreeLibrary(module_);
    }

    // The capability database module, and the library beside it (the stand-in, or
    // the fixture of the given folder).
    void installModule(const char* libraryFixture = nullptr) {
        namespace fs = std::filesystem;
        const std::string folder = platform::hostPath(kFolder);
        fs::create_directories(folder);
        // A new file, not the old one rewritten: the module may stay mapped after FreeLibrary.
        fs::remove(folder + "/tonvexcd.dll");
        fs::copy_file(QIVS_CAPSDB_MODULE, folder + "/tonvexcd.dll",
                      fs::copy_options::overwrite_existing);
        if (libraryFixture)
            fs::copy_file(fixture(libraryFixture, "tonvexcb.dll"), folder + "/tonvexcb.dll",
                          fs::copy_options::overwrite_existing);
        else
            platform::testing::installDeviceCommunicationLibrary(kFolder);
        module_ = LoadLibraryW((std::wstring(kFolder) + L"tonvexcd.dll").c_str());
        ASSERT_NE(module_, nullptr);
        setModuleHandle(module_);
    }

    // The sample printer "QIVS 4536" at 127.0.0.1, its SNMP agent on snmpPort, with the
    // scenario entry's further members.
    void writeScenario(uint16_t snmpPort, const std::string& extra = "",
                       const std::string& device = "qivs4536.json") {
        writeScenarioWithDevice(snmpPort, extra,
                                "\"" + platform::testing::sampleDeviceFile(device) + "\"");
    }
    // The same with the device description given as a JSON object (or a quoted file path).
    void writeScenarioWithDevice(uint16_t snmpPort, const std::string& extra,
                                 const std::string& deviceJson) {
        scenario_.write(R"({"snmp": {"timeoutMs": 250, "retries": 0}, "printers": [{
            "name": "QIVS 4536", "address": "127.0.0.1", "snmpPort": )" +
                        std::to_string(snmpPort) + R"(, "device": )" + deviceJson + extra + "}]}");
    }

    // A scenario of the caller's own.
    void writeScenarioText(const std::string& json) { scenario_.write(json); }

  private:
    static std::string fixture(const char* target, const char* file) {
        return std::string(QIVS_CAPSDB_FIXTURES) + "/" + target + "/" + file;
    }

    HMODULE module_ = nullptr;
    platform::testing::MakerScenario scenario_;
};
