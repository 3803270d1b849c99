// A printer of the sample driver with its data archive, a plug-in repository of recording
// hook modules, and what those modules received.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/foundation/CriticalSectionLock.h"
#include "common/foundation/DriverContext.h"
#include "common/foundation/PrinterHandle.h"
#include "common/foundation/Utf16.h"
#include "common/foundation/tests/support/SampleDriverData.h"
#include "common/foundation/tests/support/ZipBuilder.h"
#include "driver/ui/mono/ddi/interface/services/HookModuleManager.h"
#include "driver/ui/mono/ddi/interface/services/tests/DriverFolder.h"
#include "platform/testing/Machine.h"
#include "platform/testing/PrinterSetup.h"

namespace services_test {

// Both the printer that SetUp adds and the one setPrinterText opens, so the two must go by this
// one name.
inline const wchar_t kPrinter[] = L"QIVS 4536 Office";

// Gives each test a printer, a loaded host module and the objects a manager needs. A test then
// writes the module list and the repository, makes a manager, sends events and reads the log.
class HookFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        module_ = installHost(L"tonvexui.dll");
        // These two file names must agree with the ones writeList and writeRepository write, or
        // the manager finds neither list nor modules.
        writeText(kDriverFolder + L"tonvexcl.ini",
                  "[common_scope]\r\nArchive_FileName=QIVSDRV.cfz\r\n"
                  "Plugin_Repository_Filename=plugins.dlz\r\n");
        platform::PrinterSetup setup;
        setup.printerName = kPrinter;
        setup.driverName = L"QIVS 4536";
        ASSERT_TRUE(platform::addPrinter(setup));
        // The printer must exist first, since this opens it by name. The value is the language
        // passed on to the modules; with an empty one no module is made.
        setPrinterText(L"common_scope::PDL", L"QIVS");
        lock_.initialize();
        printer_.reset(PrinterHandle::createByName(kPrinter, 0, &context_));
        ASSERT_NE(printer_, nullptr);
    }
    void TearDown() override {
        // Managers hold raw pointers into this fixture, so a derived class or test must have
        // destroyed its own before this point.
        printer_.reset();
        FreeLibrary(module_);
    }

    void setPrinterText(const std::wstring& name, const std::wstring& value) {
        PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ALL_ACCESS};
        HANDLE h = nullptr;
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &h, &d));
        // The spooler expects 16-bit units whatever the width of wchar_t, and the size must count
        // the final NUL: "QIVS" gives 5 units, so 10 bytes.
        std::u16string units = Utf16::fromWide(value) + u'\0';
        ASSERT_EQ(SetPrinterDataW(h, const_cast<LPWSTR>(name.c_str()), REG_SZ,
                                  reinterpret_cast<LPBYTE>(&units[0]),
                                  static_cast<DWORD>(units.size() * 2)),
                  ERROR_SUCCESS);
        ClosePrinter(h);
    }

    // hookmodules.json of the driver archive.
    void writeList(const std::string& json) {
        // Builds the whole archive anew from the sample data with this one entry replaced, so the
        // last call wins. Call it before makeManager.
        ASSERT_TRUE(testsupport::SampleDriverData()
                        .set("metadata/config/hookmodules.json", json)
                        .write(kDriverFolder + L"QIVSDRV.cfz"));
    }
    // The repository holds the recording module under each file name.
    void writeRepository(const std::vector<std::string>& files,
                         const std::vector<std::pair<std::string, std::string>>& others = {}) {
        // One binary serves under every name; the modules differ only by the name they are
        // installed under and by their settings from configure.
        const std::string hook =
            platform::testing::readFile(std::string(QIVS_SERVICES_FIXTURES) + "/recordinghook.dll");
        testsupport::ZipBuilder zip;
        for (const auto& f : files)
            zip.file(f, hook, testsupport::ZipMethod::Stored);
        // Entries with content of the test's choosing, such as text that is no DLL, to make a load
        // fail.
        for (const auto& o : others)
            zip.file(o.first, o.second);
        ASSERT_TRUE(zip.write(platform::hostPath(kDriverFolder + L"plugins.dlz")));
    }
    // Sections are named after modules, as in "[a]", and change how that module answers.
    void configure(const std::string& ini) { writeText(L"C:\\hookfixture.ini", ini); }

    // The lines the modules recorded, and forgets them.
    std::vector<std::string> takeEvents() {
        const std::string path = platform::hostPath(L"C:\\hookevents.log");
        std::istringstream in(platform::testing::readFile(path));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        // Removing the log is what makes the next call start afresh. With no log there are simply
        // no lines.
        std::remove(path.c_str());
        return lines;
    }
    // The recorded lines of one kind ("202", "activate", ...).
    std::vector<std::string> takeEvents(const std::string& kind) {
        // Takes the whole log, so lines of other kinds are lost as well and cannot be asked for
        // afterwards.
        std::vector<std::string> found;
        for (const auto& line : takeEvents()) {
            const size_t space = line.find(' ');
            // A line reads "name kind rest". The blank is compared too, so "10" does not match "b
            // 103 watermark=on"; the second test catches lines ending with the kind, such as "a
            // 101".
            if (line.compare(space + 1, kind.size() + 1, kind + " ") == 0 ||
                line.substr(space + 1) == kind)
                found.push_back(line);
        }
        return found;
    }

    // The caller owns the manager, which works with the fixture's lock, context and printer and
    // must end before TearDown. It can be null, so tests check it.
    std::unique_ptr<HookModuleManager> makeManager() {
        return std::unique_ptr<HookModuleManager>(
            HookModuleManager::create(module_, &lock_, &context_, printer_.get()));
    }

    HMODULE module_ = nullptr;
    CriticalSectionLock lock_;
    // Appears as context=46 in the "activate" lines, which shows that the modules get this very
    // context.
    DriverContext context_{46};
    std::unique_ptr<PrinterHandle> printer_;
};

}  // namespace services_test
