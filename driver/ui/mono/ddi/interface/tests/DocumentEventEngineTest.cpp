// Printer DCs of the sample driver made by the stand-in engine: it calls DrvDocumentEvent of
// the installed printer interface module around each DC and makes the DC with the DEVMODE the
// module hands back; a test graphics module answers the job-id escape.
#include <cstring>
#include <string>
#include <vector>

#include "common/foundation/DrvDevmode.h"
#include "driver/ui/mono/ddi/interface/tests/InterfaceMachine.h"
#include "platform/testing/Clock.h"
#include "platform/testing/PrinterSetup.h"
#include "platform/testing/Utf16Bytes.h"

namespace interface_test {
namespace {

const std::wstring kEnginePrinter = L"Office 4536 Engine";

struct JobIdDriverReport {
    const BYTE* pdevDevmode;
    DWORD pdevDevmodeSize;
    DWORD job;
    int jobIdEscapes;
};
typedef void (*PFN_Report)(JobIdDriverReport*);

std::wstring fixturePath() {
    std::wstring path = L"Z:";
    for (char c : std::string(QIVS_TONVEXUI_FIXTURES) + "/jobiddrv.dll")
        path.push_back(c == '/' ? L'\\' : static_cast<wchar_t>(c));
    return path;
}

class DocumentEventEngineTest : public InterfaceMachine {
  protected:
    void SetUp() override {
        InterfaceMachine::SetUp();
        platform::PrinterSetup setup;
        setup.printerName = kEnginePrinter;
        setup.driverName = L"QIVS 4536 Engine Test";
        setup.driverFile = fixturePath();
        ASSERT_TRUE(platform::addPrinter(setup)) << GetLastError();
        HANDLE printer = nullptr;
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kEnginePrinter.c_str()), &printer, &defaults));
        std::wstring name = L"common_scope::PrinterModelName";
        std::vector<BYTE> model = platform::testing::utf16z(L"QIVS 4536");
        SetPrinterDataW(printer, name.data(), REG_SZ, model.data(), DWORD(model.size()));
        // A DEVMODE of the driver's size, as an application keeps one.
        devmode.assign(kDrvDevmodeSize, 0);
        auto* pub = reinterpret_cast<DEVMODEW*>(devmode.data());
        pub->dmSize = kDrvDevmodePublicSize;
        pub->dmDriverExtra = kDrvDevmodePrivateSize;
        pub->dmFields = DM_ORIENTATION | DM_COPIES;
        pub->dmOrientation = DMORIENT_PORTRAIT;
        pub->dmCopies = 1;
        ClosePrinter(printer);
        graphics = LoadLibraryW((driverFolder() + L"jobiddrv.dll").c_str());
        ASSERT_NE(graphics, nullptr);
        report = reinterpret_cast<PFN_Report>(
            reinterpret_cast<void*>(GetProcAddress(graphics, "JobIdDriver_Report")));
        ASSERT_NE(report, nullptr);
        platform::clock::fix(SYSTEMTIME{2026, 12, 0, 26, 10, 0, 0, 0});
        platform::clock::advance(86400000);
        ASSERT_NE(GetTickCount(), 0u);
    }
    void TearDown() override {
        if (graphics)
            FreeLibrary(graphics);
        InterfaceMachine::TearDown();
    }
    JobIdDriverReport seen() {
        JobIdDriverReport r{};
        report(&r);
        return r;
    }
    // The stamp in the DEVMODE the graphics module's PDEV was made with.
    uint32_t pdevStamp() {
        const JobIdDriverReport r = seen();
        uint32_t stamp = 0;
        if (r.pdevDevmodeSize >= kDrvDevmodeSize)
            std::memcpy(&stamp, r.pdevDevmode + offsetof(DrvDevmode_S, reserved), sizeof stamp);
        return stamp;
    }

    std::vector<BYTE> devmode;
    HMODULE graphics = nullptr;
    PFN_Report report = nullptr;
};

TEST_F(DocumentEventEngineTest, ADcOfTheDriversDevmodeIsStampedAndPrintsADocument) {
    ASSERT_EQ(reinterpret_cast<DrvDevmode_S*>(devmode.data())->reserved, 0u);
    HDC dc = CreateDCW(nullptr, kEnginePrinter.c_str(), nullptr,
                       reinterpret_cast<PDEVMODEW>(devmode.data()));
    ASSERT_NE(dc, nullptr) << GetLastError();
    EXPECT_EQ(pdevStamp(), GetTickCount());
    // The application's own DEVMODE is left as it was.
    EXPECT_EQ(reinterpret_cast<DrvDevmode_S*>(devmode.data())->reserved, 0u);

    DOCINFOW info{sizeof(DOCINFOW), L"Quarterly report", nullptr, nullptr, 0};
    const int job = StartDocW(dc, &info);
    ASSERT_GT(job, 0);
    EXPECT_EQ(StartPage(dc), 1);
    EXPECT_EQ(EndPage(dc), 1);
    EXPECT_EQ(EndDoc(dc), 1);
    // The graphics module answers the job-id escape with the document's job.
    DWORD answered = 0;
    EXPECT_EQ(ExtEscape(dc, 31001, 0, nullptr, sizeof answered, reinterpret_cast<LPSTR>(&answered)),
              1);
    EXPECT_EQ(answered, static_cast<DWORD>(job));
    EXPECT_TRUE(DeleteDC(dc));
}

TEST_F(DocumentEventEngineTest, InformationContextsAndOtherDevmodesAreNotStamped) {
    HDC ic = CreateICW(nullptr, kEnginePrinter.c_str(), nullptr,
                       reinterpret_cast<PDEVMODEW>(devmode.data()));
    ASSERT_NE(ic, nullptr) << GetLastError();
    EXPECT_EQ(pdevStamp(), 0u);
    DOCINFOW info{sizeof(DOCINFOW), L"Never printed", nullptr, nullptr, 0};
    EXPECT_EQ(StartDocW(ic, &info), SP_ERROR);
    EXPECT_TRUE(DeleteDC(ic));

    // A DEVMODE of no private part: the DC is made with it as it is.
    DEVMODEW plain = *reinterpret_cast<PDEVMODEW>(devmode.data());
    plain.dmDriverExtra = 0;
    HDC dc = CreateDCW(nullptr, kEnginePrinter.c_str(), nullptr, &plain);
    ASSERT_NE(dc, nullptr) << GetLastError();
    EXPECT_EQ(seen().pdevDevmodeSize, sizeof(DEVMODEW));
    EXPECT_TRUE(DeleteDC(dc));
}

}  // namespace
}  // namespace interface_test
