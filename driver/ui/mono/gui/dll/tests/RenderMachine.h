// The machine of the renderer and preview tests: a host module with its settings file in the
// driver folder, a printer, the plug-in repository holding the stand-in renderer, the image
// primitives beside the modules, and the sample driver archive behind a local storage.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/foundation/CriticalSectionLock.h"
#include "common/foundation/DriverContext.h"
#include "common/foundation/LocalStorage.h"
#include "common/foundation/PrinterHandle.h"
#include "common/foundation/StringUtil.h"
#include "common/foundation/tests/support/SampleDriverData.h"
#include "common/foundation/tests/support/ZipBuilder.h"
#include "driver/ui/mono/ddi/interface/services/tests/DriverFolder.h"
#include "driver/ui/mono/gui/dll/picture/RenderPlugin.h"
#include "platform/testing/MakerLibraries.h"
#include "platform/testing/PrinterSetup.h"
#include "platform/testing/TempRoot.h"

namespace guitest {

inline const wchar_t kRenderPrinter[] = L"QIVS 4536 Office";
inline const wchar_t kRendererConfig[] = L"local:gui/config/qcirender";

// The driver folder's part: the host module whose settings file names the repository and the
// image primitives, a printer, and the repository with the stand-in renderer.
class RendererInstall {
  public:
    void install() {
        using namespace services_test;
        module = installHost(L"tonvexui.dll");
        installMakerLibrary(L"qivsipp.dll");
        installMakerLibrary(L"qivsipp_nozero.dll");
        writeSettings("qivsipp.dll");
        platform::PrinterSetup setup;
        setup.printerName = kRenderPrinter;
        setup.driverName = L"QIVS 4536";
        ASSERT_TRUE(platform::addPrinter(setup));
        lock.initialize();
        printer.reset(PrinterHandle::createByName(kRenderPrinter, 0, &context));
        ASSERT_NE(printer, nullptr);
        writeRepository({{"qcirender.dll", "qcirender.dll"},
                         {"qcirender_nopaint.dll", "qcirender_nopaint.dll"}});
    }
    void uninstall() {
        printer.reset();
        if (module)
            FreeLibrary(module);
        module = nullptr;
    }

    // The host's settings file, naming the repository and the image primitives.
    static void writeSettings(const std::string& ippName) {
        services_test::writeText(services_test::kDriverFolder + L"tonvexcl.ini",
                                 "[common_scope]\r\nPlugin_Repository_Filename=plugins.dlz\r\n"
                                 "IPP_DllName=" +
                                     ippName + "\r\n");
    }
    // The repository with the stand-in renderer's builds (entry name, module file).
    static void writeRepository(const std::vector<std::pair<std::string, std::string>>& entries) {
        testsupport::ZipBuilder zip;
        for (const auto& e : entries)
            zip.file(e.first, platform::testing::renderPluginBytes(e.second),
                     testsupport::ZipMethod::Stored);
        ASSERT_TRUE(zip.write(platform::hostPath(services_test::kDriverFolder + L"plugins.dlz")));
    }
    // The calls the stand-in renderer recorded, and forgets them.
    static std::vector<std::wstring> takeCalls() {
        const std::vector<std::wstring> calls = platform::testing::renderPluginCalls();
        platform::testing::clearRenderPluginCalls();
        return calls;
    }

    HMODULE module = nullptr;
    CriticalSectionLock lock;
    DriverContext context{46};
    std::unique_ptr<PrinterHandle> printer;
};

class RenderMachine : public ::testing::Test, protected RendererInstall {
  protected:
    void SetUp() override {
        install();
        if (HasFatalFailure())
            return;
        writeDriverData();
    }
    void TearDown() override {
        storage.reset();
        uninstall();
    }
    // The driver archive from driverData, and a fresh storage over it.
    void writeDriverData() {
        const std::wstring archive = services_test::kDriverFolder + L"QIVSDRV.cfz";
        ASSERT_TRUE(driverData.write(archive));
        storage.reset(LocalStorage::create(L"QIVS 4536", L"p1", archive, {}, L"cfz"));
        ASSERT_NE(storage, nullptr);
    }
    std::shared_ptr<RenderPlugin> makeRenderer(const std::wstring& dllName = L"qcirender.dll",
                                               const std::wstring& config = kRendererConfig) {
        return RenderPlugin::create(&lock, module, printer.get(), storage, config, dllName);
    }

    platform::testing::TempRoot root;
    testsupport::SampleDriverData driverData;
    std::shared_ptr<LocalStorage> storage;
};

}  // namespace guitest
