// A stand-in printer of the sample model with the capability database module installed in the
// driver folder beside a settings file that names it, as the printer interface module finds it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "common/foundation/CriticalSectionLock.h"
#include "common/foundation/DriverContext.h"
#include "common/foundation/PrinterHandle.h"
#include "platform/testing/Utf16Bytes.h"
#include "tools/sampleprinter/SamplePrinter.h"

namespace datalayertest {

inline const std::wstring kPrinter = L"Office 4536";

class CapsDBFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(sampleprinter::installSamplePrinter(kPrinter, QIVS_CAPSDB_MODULE));
        writeSetting(L"CapsDB_DllName", L"tonvexcd.dll");
        // The module itself stands for the calling module: its settings file is tonvexcl.ini.
        module = LoadLibraryW(sampleprinter::installedModulePath().c_str());
        ASSERT_NE(module, nullptr);
    }
    void TearDown() override {
        if (module)
            FreeLibrary(module);
    }

    static std::wstring besideModule(const std::wstring& name) {
        const std::wstring path = sampleprinter::installedModulePath();
        return path.substr(0, path.rfind(L'\\') + 1) + name;
    }
    static void writeSetting(const wchar_t* key, const wchar_t* value) {
        ASSERT_TRUE(WritePrivateProfileStringW(L"common_scope", key, value,
                                               besideModule(L"tonvexcl.ini").c_str()));
    }
    // Copies a test module of the build beside the settings file and names it there.
    static void useFixtureModule(const std::string& file) {
        std::wstring source = L"Z:";
        for (char c : std::string(QIVS_DATALAYER_FIXTURES) + "/" + file)
            source.push_back(c == '/' ? L'\\' : static_cast<wchar_t>(c));
        const std::wstring name(file.begin(), file.end());
        ASSERT_TRUE(CopyFileW(source.c_str(), besideModule(name).c_str(), FALSE)) << GetLastError();
        writeSetting(L"CapsDB_DllName", name.c_str());
    }
    // The printer of the fixture, or another one of the sample driver.
    static std::unique_ptr<PrinterHandle> openPrinter(int32_t accessMode, DriverContext* context,
                                                      const std::wstring& name = kPrinter) {
        return std::unique_ptr<PrinterHandle>(
            PrinterHandle::createByName(name.c_str(), accessMode, context));
    }
    static void addPrinter(const std::wstring& name, const std::wstring& port, DWORD attributes) {
        std::wstring portName = port;
        PRINTER_INFO_2W printer{};
        printer.pPrinterName = const_cast<LPWSTR>(name.c_str());
        printer.pPortName = portName.data();
        printer.pDriverName = const_cast<LPWSTR>(sampleprinter::kSampleDriver.c_str());
        printer.Attributes = attributes;
        HANDLE handle = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&printer));
        ASSERT_NE(handle, nullptr) << GetLastError();
        ClosePrinter(handle);
    }
    // A printer-data value of the fixture's printer as stored by the spooler.
    static std::vector<BYTE> printerData(const std::wstring& name, DWORD* type) {
        HANDLE printer = nullptr;
        std::vector<BYTE> bytes(256);
        if (!OpenPrinterW(const_cast<LPWSTR>(kPrinter.c_str()), &printer, nullptr))
            return {};
        DWORD needed = 0;
        const DWORD status =
            GetPrinterDataW(printer, const_cast<LPWSTR>(name.c_str()), type, bytes.data(),
                            static_cast<DWORD>(bytes.size()), &needed);
        ClosePrinter(printer);
        bytes.resize(status == ERROR_SUCCESS ? needed : 0);
        return bytes;
    }
    static void setModelName(const std::wstring& model) {
        HANDLE printer = nullptr;
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter.c_str()), &printer, &defaults));
        std::wstring name = L"common_scope::PrinterModelName";
        std::vector<BYTE> bytes = platform::testing::utf16z(model);
        ASSERT_EQ(SetPrinterDataW(printer, name.data(), REG_SZ, bytes.data(),
                                  static_cast<DWORD>(bytes.size())),
                  static_cast<DWORD>(ERROR_SUCCESS));
        ClosePrinter(printer);
    }

    HMODULE module = nullptr;
    CriticalSectionLock lock;
};

}  // namespace datalayertest
