// The settings text the job controller hands to the render hooks, seen through a recording
// broadcast dispatcher: what a job and a page carry, where the values come from, and the
// failures that keep the event from firing.
#include <gtest/gtest.h>

#include <json/json.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/foundation/HookDispatcherIF.h"
#include "common/foundation/PrinterHandle.h"
#include "common/foundation/RenderHookRecords.h"
#include "common/foundation/Utf16.h"
#include "driver/gr/mono/qivs/pre/JobController.h"
#include "driver/gr/mono/qivs/pre/Pdev.h"
#include "driver/gr/mono/qivs/pre/tests/GraphicsMachine.h"
#include "driver/ui/mono/ddi/interface/datalayer/MetaDataIF.h"

using graphics_test::GraphicsMachine;
using graphics_test::kPrinterName;

namespace {

struct Fired {
    std::wstring name;
    std::string text;
    void* pdev;
    void* writer;
};

class RecordingBroadcast : public BroadcastHookIF {
  public:
    void event200() override {}
    void event201() override {}
    BOOL event202(const wchar_t* a, void* b, void* c, void* d, void*) override {
        fired.push_back({a, static_cast<RenderEvent_S*>(b)->settingsText, c, d});
        return TRUE;
    }
    std::vector<Fired> fired;
};

// A settings model with only the broadcast dispatcher.
class BroadcastOnlyModel : public MetaDataIF {
  public:
    CapsDBIF* getCapsDB() override { return nullptr; }
    LangDB* getLangDB() override { return nullptr; }
    PaperDB* getPaperDB() override { return nullptr; }
    DeviceDBIF* getDeviceDB() override { return nullptr; }
    HelpDB* getHelpDB() override { return nullptr; }
    MediaTypeDB* getMediaTypeDB() override { return nullptr; }
    FeatureHookIF* getFeatureHook() override { return nullptr; }
    DialogHookIF* getDialogHook() override { return nullptr; }
    BroadcastHookIF* getBroadcastHook() override { return dispatcher; }
    UiEventHookIF* getUiEventHook() override { return nullptr; }
    DriverContext* getContext() override { return nullptr; }
    BroadcastHookIF* dispatcher = nullptr;
};

BOOL noWrite(void*, const char*, ULONG) {
    return FALSE;
}

class JobControllerTest : public GraphicsMachine {
  protected:
    void SetUp() override {
        GraphicsMachine::SetUp();
        devmode_ = sampleDevmode(9, DMORIENT_PORTRAIT, 600);
        printer_.reset(PrinterHandle::createByName(kPrinterName.c_str(), 0, nullptr));
        ASSERT_NE(printer_, nullptr);
        model_.dispatcher = &broadcast_;
        pdev_.bdevmode = devmode_.data();
        pdev_.jobId = 12;
        pdev_.jobName = jobName_;
        pdev_.printerHandle = printer_.get();
        pdev_.metaData = &model_;
    }
    void TearDown() override {
        printer_.reset();
        GraphicsMachine::TearDown();
    }
    // The settings text of the one event fired, parsed (it must be JSON).
    Json::Value firedSettings(const wchar_t* event) {
        EXPECT_EQ(broadcast_.fired.size(), 1u);
        if (broadcast_.fired.size() != 1)
            return Json::Value();
        const Fired& f = broadcast_.fired[0];
        EXPECT_EQ(f.name, event);
        EXPECT_EQ(f.pdev, &pdev_);
        EXPECT_EQ(f.writer, &writer_);
        Json::Value root;
        std::istringstream in(f.text);
        std::string errors;
        EXPECT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &root, &errors)) << f.text;
        return root;
    }
    void setPrinterDword(const wchar_t* name, DWORD value) {
        HANDLE h = nullptr;
        PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinterName.c_str()), &h, &d));
        ASSERT_EQ(SetPrinterDataExW(h, L"PrinterDriverData", name, REG_DWORD,
                                    reinterpret_cast<BYTE*>(&value), sizeof(value)),
                  ERROR_SUCCESS);
        ClosePrinter(h);
    }
    void setPrinterString(const wchar_t* name, const std::wstring& value) {
        HANDLE h = nullptr;
        PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinterName.c_str()), &h, &d));
        std::u16string units = Utf16::fromWide(value) + u'\0';
        ASSERT_EQ(SetPrinterDataExW(h, L"PrinterDriverData", name, REG_SZ,
                                    reinterpret_cast<BYTE*>(&units[0]),
                                    static_cast<DWORD>(units.size() * 2)),
                  ERROR_SUCCESS);
        ClosePrinter(h);
    }

    std::vector<BYTE> devmode_;
    char jobName_[16] = "Report \xe9t\xe9";
    std::unique_ptr<PrinterHandle> printer_;
    RecordingBroadcast broadcast_;
    BroadcastOnlyModel model_;
    RenderTextWriter_S writer_{&noWrite};
    PDEV pdev_{};
    JobController controller_{nullptr, nullptr};
};

TEST_F(JobControllerTest, JobTextCarriesDevmodeJobAndDriverSettings) {
    setSettings(devmode_, {{L"duplex", L"shortedgetoporleft"}, {L"copies", L"3"}});
    ASSERT_TRUE(controller_.run(&pdev_, JobController::kJobPhase, &writer_));
    const Json::Value s = firedSettings(kRenderEventStartJob);
    EXPECT_EQ(s["duplex"].asString(), "shortedgetoporleft");
    EXPECT_EQ(s["copies"].asString(), "3");
    EXPECT_EQ(s["documentsize"].asString(), "a4");
    EXPECT_TRUE(s.isMember("dmCollate"));
    EXPECT_EQ(s["printjobid"].asString(), "12");
    EXPECT_EQ(s["jobname"].asString(), "Report \xc3\xa9t\xc3\xa9");
    EXPECT_EQ(s["drivername"].asString(), "QIVS 4536 PCL");
    EXPECT_EQ(s["printericonname"].asString(), "Office 4536");
    EXPECT_EQ(s["loggingmode"].asString(), "");
    EXPECT_EQ(s["loggingfilename"].asString(), "");
    EXPECT_FALSE(s.isMember("previewpassthrough"));
}

TEST_F(JobControllerTest, PageTextCarriesOnlyTheDevmodeSettings) {
    pdev_.settings.passThrough = TRUE;
    ASSERT_TRUE(controller_.run(&pdev_, JobController::kPagePhase, &writer_));
    const Json::Value s = firedSettings(kRenderEventStartPage);
    EXPECT_TRUE(s.isMember("dmCollate"));
    EXPECT_TRUE(s.isMember("documentsize"));
    for (const char* jobOnly :
         {"printjobid", "jobname", "drivername", "loggingmode", "previewpassthrough"})
        EXPECT_FALSE(s.isMember(jobOnly)) << jobOnly;
}

TEST_F(JobControllerTest, PassThroughAndLoggingSwitches) {
    struct Case {
        DWORD logging;
        const wchar_t* fileName;  // null: not set
        const char* mode;
        const char* file;
    } cases[] = {
        {1, nullptr, "on", "CoreDrvLog.log"},
        {1, L"job.log", "on", "job.log"},
        {0, L"job.log", "off", ""},
        {7, nullptr, "", ""},
    };
    pdev_.settings.passThrough = TRUE;
    for (const Case& c : cases) {
        setPrinterDword(L"Logging", c.logging);
        if (c.fileName)
            setPrinterString(L"LogFileName", c.fileName);
        broadcast_.fired.clear();
        ASSERT_TRUE(controller_.run(&pdev_, JobController::kJobPhase, &writer_));
        const Json::Value s = firedSettings(kRenderEventStartJob);
        EXPECT_EQ(s["loggingmode"].asString(), c.mode) << c.logging;
        EXPECT_EQ(s["loggingfilename"].asString(), c.file) << c.logging;
        EXPECT_EQ(s["previewpassthrough"].asString(), "on");
    }
}

TEST_F(JobControllerTest, NoEventWithoutDevmodeSettingsOrDispatcher) {
    std::vector<BYTE> corrupt = devmode_;
    std::fill(corrupt.begin() + 236, corrupt.begin() + 3236, 0xAB);
    pdev_.bdevmode = corrupt.data();
    EXPECT_FALSE(controller_.run(&pdev_, JobController::kJobPhase, &writer_));
    pdev_.bdevmode = nullptr;
    EXPECT_FALSE(controller_.run(&pdev_, JobController::kPagePhase, &writer_));
    EXPECT_FALSE(controller_.run(nullptr, JobController::kPagePhase, &writer_));
    pdev_.bdevmode = devmode_.data();
    JobController fresh(nullptr, nullptr);
    model_.dispatcher = nullptr;
    EXPECT_FALSE(fresh.run(&pdev_, JobController::kJobPhase, &writer_));
    EXPECT_TRUE(broadcast_.fired.empty());
    // A job without a job name still fires, without the member.
    model_.dispatcher = &broadcast_;
    pdev_.jobName = nullptr;
    ASSERT_TRUE(fresh.run(&pdev_, JobController::kJobPhase, &writer_));
    EXPECT_FALSE(firedSettings(kRenderEventStartJob).isMember("jobname"));
}

}  // namespace
