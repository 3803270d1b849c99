// CDB_DoUpdateNow against the stand-in printer: the sample printer updates the loaded sample
// model in place; a device of a model the driver does not know installs the generic model.
#include <gtest/gtest.h>

#include "driver/capsdb/capsdb/tests/CdbModuleFixture.h"
#include "platform/testing/DeviceLibraries.h"
#include "platform/testing/SnmpAgent.h"

namespace cdbtest {
namespace {

const char* const kPort = R"(, "port": {"result": 1, "status": 0})";

class CdbDeviceUpdateTest : public CdbModuleTest {
  protected:
    static void SetUpTestSuite() {
        sample_ = new platform::testing::SnmpAgent(
            std::vector<std::pair<std::string, std::string>>{{"public", "qivs4536.snmprec"}});
        foreign_ = new platform::testing::SnmpAgent(
            std::vector<std::pair<std::string, std::string>>{{"public", "cx500.snmprec"}});
    }
    static void TearDownTestSuite() {
        delete sample_;
        delete foreign_;
    }
    void SetUp() override {
        CdbModuleTest::SetUp();
        ASSERT_TRUE(sample_->running()) << sample_->failure();
        ASSERT_TRUE(foreign_->running()) << foreign_->failure();
        const std::wstring module = sampleprinter::installedModulePath();
        platform::testing::installDeviceCommunicationLibrary(
            module.substr(0, module.rfind(L'\\') + 1));
    }

    // The printer at 127.0.0.1 with its agent's port, a device description of
    // testdata/sample/device/ or an object, and the entry's further members.
    void writeScenario(const platform::testing::SnmpAgent& agent, const std::string& device,
                       const std::string& extra = "") {
        const std::string description =
            device.front() == '{' ? device
                                  : "\"" + platform::testing::sampleDeviceFile(device) + "\"";
        scenario_.write(R"({"snmp": {"timeoutMs": 250, "retries": 0}, "printers": [{
            "name": "Office 4536", "address": "127.0.0.1", "snmpPort": )" +
                        std::to_string(agent.port()) + R"(, "device": )" + description + extra +
                        "}]}");
    }

    std::wstring modelName(CDB_ObjectHandle object) { return text(cdb->GetModelName(object)); }

    // The printer data value as UTF-16 text; "<none>" when it is not stored.
    std::wstring storedText(const wchar_t* name) {
        DWORD needed = 0;
        std::vector<BYTE> bytes(4096);
        if (!data.read(data.context, name, bytes.data(), static_cast<DWORD>(bytes.size()), &needed))
            return L"<none>";
        std::wstring text;
        for (DWORD i = 0; i + 1 < needed; i += 2)
            text += static_cast<wchar_t>(bytes[i] | (bytes[i + 1] << 8));
        return text;
    }

    static inline platform::testing::SnmpAgent* sample_ = nullptr;
    static inline platform::testing::SnmpAgent* foreign_ = nullptr;
    platform::testing::MakerScenario scenario_;
};

TEST_F(CdbDeviceUpdateTest, TheSamplePrinterUpdatesTheLoadedModel) {
    writeScenario(*sample_, "qivs4536.json", kPort);
    CDB_ObjectHandle object = create();
    ASSERT_NE(object, nullptr);
    const std::wstring trays = currentValue(object, L"papersettings_list");
    ASSERT_EQ(cdb->DoUpdateNow(object, 1), 0);
    EXPECT_EQ(modelName(object), L"QIVS 4536");
    // Over the port, option codes are the local ones: 3 is the paper tray unit.
    EXPECT_EQ(currentValue(object, L"option_papertray"), L"installed");
    EXPECT_EQ(currentValue(object, L"option_lct"), L"notinstalled");
    EXPECT_EQ(currentValue(object, L"memory"), L"512mb");
    EXPECT_EQ(currentValue(object, L"printer_securityprint"), L"on");
    // The paper settings are the device's trays now, where the model has their papers.
    const std::wstring reported = currentValue(object, L"papersettings_list");
    EXPECT_NE(reported, trays);
    EXPECT_EQ(reported.rfind(L"tray1:a4:lef:plain:on;tray2:a3:sef:recycled:off;", 0), 0u)
        << std::string(reported.begin(), reported.end());
    // The device's custom media types are kept for the host.
    EXPECT_NE(storedText(L"CDB_CUSTOM_MEDIA_TYPE").find(L"+custom1\n"), std::wstring::npos);
}

TEST_F(CdbDeviceUpdateTest, WhatTheDeviceReportsDecidesTheItems) {
    // No secure printing, 256 MB, no options.
    writeScenario(*sample_,
                  R"({"modelName": "QIVS 4536", "memoryBytes": 268435456, "options": [],
                      "securePrint": false, "trays": []})",
                  kPort);
    CDB_ObjectHandle object = create();
    ASSERT_NE(object, nullptr);
    ASSERT_NE(cdb->SetItemCurrentValue(object, L"option_papertray", L"installed", 0), 0);
    ASSERT_EQ(cdb->DoUpdateNow(object, 1), 0);
    EXPECT_EQ(currentValue(object, L"option_papertray"), L"notinstalled");
    EXPECT_EQ(currentValue(object, L"memory"), L"256mb");
    EXPECT_EQ(currentValue(object, L"printer_securityprint"), L"off");
}

TEST_F(CdbDeviceUpdateTest, AnUnknownModelInstallsTheGenericModel) {
    writeScenario(*foreign_, "cx500.json");
    CDB_ObjectHandle object = create();
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(cdb->DoUpdateNow(object, 1), 2);
    EXPECT_EQ(modelName(object), L"Velmo Printer");
    // Four colorants over SNMP.
    EXPECT_EQ(currentValue(object, L"geneinneritem_modelcolortype"), L"color");
    // Only "Paper Tray 1" is a tray the key tables know.
    EXPECT_EQ(currentValue(object, L"geneinneritem_inputtray_tray1"), L"on");
    for (const wchar_t* tray : {L"geneinneritem_inputtray_tray2", L"geneinneritem_inputtray_tray3",
                                L"geneinneritem_inputtray_bypasstray"})
        EXPECT_EQ(currentValue(object, tray), L"off") << tray;
}

// An empty device name is "name unknown" (4), over the port and over SNMP: the loaded model
// stays and nothing changes.
TEST_F(CdbDeviceUpdateTest, AnEmptyDeviceNameKeepsTheLoadedModel) {
    CDB_ObjectHandle object = create();
    ASSERT_NE(object, nullptr);
    writeScenario(*sample_, R"({"modelName": "", "memoryBytes": 268435456})", kPort);
    EXPECT_EQ(cdb->DoUpdateNow(object, 1), 4);
    EXPECT_EQ(modelName(object), L"QIVS 4536");
    EXPECT_EQ(currentValue(object, L"memory"), L"512mb");

    platform::testing::SnmpAgent unnamed = platform::testing::SnmpAgent::serving(
        {{"public", "1.3.6.1.2.1.1.1.0|4|printer\n1.3.6.1.2.1.1.5.0|4|\n"}});
    ASSERT_TRUE(unnamed.running()) << unnamed.failure();
    writeScenario(unnamed, "cx500.json");
    EXPECT_EQ(cdb->DoUpdateNow(object, 1), 4);
    EXPECT_EQ(modelName(object), L"QIVS 4536");
}

TEST_F(CdbDeviceUpdateTest, NoTraysTurnsEveryTrayOff) {
    writeScenario(*foreign_, R"({"modelName": "CX-500", "colorants": 4, "trays": []})");
    CDB_ObjectHandle object = create();
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(cdb->DoUpdateNow(object, 1), 2);
    for (const wchar_t* tray : {L"geneinneritem_inputtray_tray1", L"geneinneritem_inputtray_tray2",
                                L"geneinneritem_inputtray_bypasstray"})
        EXPECT_EQ(currentValue(object, tray), L"off") << tray;
}

TEST_F(CdbDeviceUpdateTest, NoDeviceChangesNothing) {
    // The printer is not in the scenario: no route opens.
    scenario_.write(R"({"printers": []})");
    CDB_ObjectHandle object = create();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(cdb->DoUpdateNow(object, 1), 6);
    EXPECT_EQ(modelName(object), L"QIVS 4536");
    EXPECT_EQ(currentValue(object, L"memory"), L"512mb");
    // The device does not answer in time.
    writeScenario(*sample_, "qivs4536.json", R"(, "answers": {"PMDevConnectInfo": 1053})");
    EXPECT_EQ(cdb->DoUpdateNow(object, 1), 5);
    EXPECT_EQ(modelName(object), L"QIVS 4536");
}

TEST_F(CdbDeviceUpdateTest, TheManagementLibraryKeepsTheStoredCustomMediaTypes) {
    platform::testing::installDeviceManagementLibrary();
    const std::wstring stored = L"plain\n+custom1\nHouse paper\n0\n";
    std::vector<BYTE> utf16;
    for (wchar_t c : stored) {
        utf16.push_back(static_cast<BYTE>(c & 0xFF));
        utf16.push_back(static_cast<BYTE>(c >> 8));
    }
    ASSERT_TRUE(data.write(data.context, L"CDB_CUSTOM_MEDIA_TYPE", utf16.data(),
                           static_cast<DWORD>(utf16.size())));
    CDB_ObjectHandle object = create();
    ASSERT_NE(object, nullptr);
    // No agent answers the device-communication library's SNMP: the management route.
    scenario_.write(R"({"snmp": {"timeoutMs": 250, "retries": 0}, "printers": [{
        "name": "Office 4536", "address": "127.0.0.1", "snmpPort": 9, "device": ")" +
                    platform::testing::sampleDeviceFile("qivs4536.json") + "\"}]}");
    ASSERT_EQ(cdb->DoUpdateNow(object, 1), 0);
    EXPECT_EQ(storedText(L"CDB_CUSTOM_MEDIA_TYPE"), stored);
}

}  // namespace
}  // namespace cdbtest
