// CDB_DoUpdateNow against the stand-in printer: the sample printer updates the loaded sample
// model in place; a device of a model the driver does not know installs the generic model.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include "driver/capsdb/capsdb/tests/CdbModuleFixture.h"

#include "platform/testing/DeviceLibraries.h"
#include "platform/testing/ScriptedSnmpAgent.h"
#include "platform/testing/SnmpAgent.h"

namespace cdbtest {
namespace {

const char* const kPort = R"(, "port": {"result": 1, "status": 0})";

using platform::testing::ScriptedSnmpAgent;
using platform::testing::SnmpOid;
using platform::testing::SnmpRequest;
namespace ber = platform::testing::ber;

const SnmpOid kSysName = {1, 3, 6, 1, 2, 1, 1, 5, 0};
const SnmpOid kSysDescr = {1, 3, 6, 1, 2, 1, 1, 1, 0};
const SnmpOid kColorants = {1, 3, 6, 1, 2, 1, 43, 10, 2, 1, 6, 1, 1};

// An agent answering GETs from its values (BER encoded), noSuchObject for any other name.
ScriptedSnmpAgent::Script serving(std::map<SnmpOid, std::string> values) {
    return [values](const SnmpRequest& request) -> std::optional<std::string> {
        std::vector<std::pair<SnmpOid, std::string>> bindings;
        for (const SnmpOid& name : request.names) {
            const auto found = values.find(name);
            bindings.emplace_back(name, found != values.end() ? found->second : ber::tlv(0x80, ""));
        }
        return ber::response(request, 0, 0, bindings);
    };
}

// A monochrome printer of a model the driver does not know, whose media path takes A3.
std::map<SnmpOid, std::string> monochromeA3(const std::string& colorants = ber::integer(1)) {
    return {{kSysName, ber::octets("MX-300")},
            {kColorants, colorants},
            {{1, 3, 6, 1, 2, 1, 43, 13, 4, 1, 3, 1, 1}, ber::integer(4)},
            {{1, 3, 6, 1, 2, 1, 43, 13, 4, 1, 5, 1, 1}, ber::integer(420000)},
            {{1, 3, 6, 1, 2, 1, 43, 13, 4, 1, 6, 1, 1}, ber::integer(297000)}};
}
const char* const kMonochromeA3 = R"({"modelName": "MX-300", "colorants": 1, "trays": []})";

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

    // The same for an agent of the test's own script.
    void writeScenario(const ScriptedSnmpAgent& agent, const std::string& device) {
        ASSERT_TRUE(agent.running());
        scenario_.write(R"({"snmp": {"timeoutMs": 250, "retries": 0}, "printers": [{
            "name": "Office 4536", "address": "127.0.0.1", "snmpPort": )" +
                        std::to_string(agent.port()) + R"(, "device": )" + device + "}]}");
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
                  R"({"modelName": "QIVS 4536", "memoryBytes": 268435456, "localOptions": [],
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

// The generic model takes what the device query answers: "monochrome" and "nota4" (A3).
TEST_F(CdbDeviceUpdateTest, AMonochromeA3DeviceGetsTheGenericModelsMatchingItems) {
    ScriptedSnmpAgent agent(serving(monochromeA3()));
    writeScenario(agent, kMonochromeA3);
    CDB_ObjectHandle object = create();
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(cdb->DoUpdateNow(object, 1), 2);
    EXPECT_EQ(modelName(object), L"Velmo Printer");
    EXPECT_EQ(currentValue(object, L"geneinneritem_modelcolortype"), L"monochrome");
    EXPECT_EQ(currentValue(object, L"geneinneritem_maxpapersize"), L"nota4");
    EXPECT_NE(cdb->SetItemCurrentValue(object, L"documentsize", L"a3", 0), 0) << "A3 is offered";
}

// A colorant count in a 5-byte INTEGER is no answer: the colour type is not learnt from it.
TEST_F(CdbDeviceUpdateTest, AnIntegerBeyondThirtyTwoBitsIsNoColourAnswer) {
    ScriptedSnmpAgent agent(
        serving(monochromeA3(ber::integerBytes(std::string("\x01\0\0\0\x04", 5)))));
    writeScenario(agent, kMonochromeA3);
    CDB_ObjectHandle object = create();
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(cdb->DoUpdateNow(object, 1), 2);
    EXPECT_EQ(currentValue(object, L"geneinneritem_modelcolortype"), L"monochrome");
}

// Route B (device management, no port) reads the installed options by their option codes.
TEST_F(CdbDeviceUpdateTest, TheDeviceManagementRouteSetsTheInstalledOptions) {
    writeScenario(*sample_, "qivs4536.json");
    CDB_ObjectHandle object = create();
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(currentValue(object, L"option_finisher"), L"notinstalled");
    ASSERT_EQ(cdb->DoUpdateNow(object, 1), 0);
    EXPECT_EQ(currentValue(object, L"option_papertray"), L"installed");
    EXPECT_EQ(currentValue(object, L"option_lct"), L"notinstalled");
    EXPECT_EQ(currentValue(object, L"option_finisher"), L"finisher1000");
    EXPECT_EQ(currentValue(object, L"option_punchunit"), L"punch2_3");
}

// Replies that are no answer to the model-name question end the update with 6 within the
// request's 250 ms, and change nothing.
TEST_F(CdbDeviceUpdateTest, BrokenAgentsEndTheUpdateInTime) {
    const std::vector<std::pair<const char*, ScriptedSnmpAgent::Script>> agents = {
        {"malformed",
         [](const SnmpRequest&) -> std::optional<std::string> { return std::string("\x30\x81"); }},
        {"truncated",
         [](const SnmpRequest& request) -> std::optional<std::string> {
             const std::string whole =
                 ber::response(request, 0, 0, {{kSysName, ber::octets("QIVS 4536")}});
             return whole.substr(0, whole.size() - 4);
         }},
        {"wrong id",
         [](const SnmpRequest& request) -> std::optional<std::string> {
             return ber::response(request, 0, 0, {{kSysDescr, ber::octets("QIVS 4536")}});
         }},
        {"error status",
         [](const SnmpRequest& request) -> std::optional<std::string> {
             return ber::response(request, 5, 1, {{kSysName, ber::octets("QIVS 4536")}});
         }},
        {"silent", [](const SnmpRequest&) -> std::optional<std::string> { return std::nullopt; }},
    };
    CDB_ObjectHandle object = create();
    ASSERT_NE(object, nullptr);
    for (const auto& [kind, script] : agents) {
        ScriptedSnmpAgent agent(script);
        writeScenario(agent, "\"" + platform::testing::sampleDeviceFile("qivs4536.json") + "\"");
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(cdb->DoUpdateNow(object, 1), 6) << kind;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << kind;
        EXPECT_GE(agent.requests(), 1) << kind;
        EXPECT_EQ(modelName(object), L"QIVS 4536") << kind;
        EXPECT_EQ(currentValue(object, L"option_finisher"), L"notinstalled") << kind;
    }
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
