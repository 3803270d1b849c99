#include "driver/capsdb/capsdb/DeviceCommDll.h"

#include <gtest/gtest.h>

#include "driver/capsdb/capsdb/DeviceCommSession.h"
#include "driver/capsdb/capsdb/tests/DeviceFixture.h"

namespace {

constexpr DWORD kConfigurationFunction = 0x2A02010C;
// Starts with a comma because it is appended inside the printer's scenario entry. This result and
// status make openPort answer 0 with kind 0.
const char* const kPort = R"(, "port": {"result": 1, "status": 0})";

}  // namespace

using DeviceCommDllTest = DeviceFixture;

TEST_F(DeviceCommDllTest, BindsTheLibraryBesideTheModule) {
    writeScenario(161);
    std::unique_ptr<DeviceCommDll> dll = DeviceCommDll::create("QIVS 4536", "public");
    ASSERT_NE(dll, nullptr);
    // Binding to no module fails even on an object that is already bound.
    EXPECT_FALSE(dll->bind(nullptr));
    EXPECT_EQ(DeviceCommDll::create(nullptr, "public"), nullptr);
    EXPECT_EQ(DeviceCommDll::create("QIVS 4536", nullptr), nullptr);
}

TEST_F(DeviceCommDllTest, ALibraryWithoutGetValueNumIsRefused) {
    // Releases the module that SetUp loaded. installModule overwrites the stored handle, so
    // without this the first module would never be freed.
    TearDown();
    installModule("capsdb_fixture_partial");
    EXPECT_EQ(DeviceCommDll::create("QIVS 4536", "public"), nullptr);
}

TEST_F(DeviceCommDllTest, NoLibraryBesideTheModule) {
    // The module itself stays loaded; just its neighbour is gone, which is enough for create to
    // answer null.
    std::filesystem::remove(platform::hostPath(std::wstring(kFolder) + L"tonvexcb.dll"));
    EXPECT_EQ(DeviceCommDll::create("QIVS 4536", "public"), nullptr);
}

TEST_F(DeviceCommDllTest, PortKindsFromTheStatus) {
    struct Case {
        const char* port;
        DWORD result;
        DWORD kind;
    };
    // A result other than 1 is a failure (2) whatever the status. With result 1 the status
    // decides: 0 and 8 give kind 0, 2 and 6 give kind 1, and 7 is the temporary answer 1.
    const Case cases[] = {
        {R"({"result": 1, "status": 0})", 0, 0},  {R"({"result": 1, "status": 8})", 0, 0},
        {R"({"result": 1, "status": 2})", 0, 1},  {R"({"result": 1, "status": 6})", 0, 1},
        {R"({"result": 1, "status": 7})", 1, 99}, {R"({"result": 0, "status": 0})", 2, 99},
        {R"({"result": 2, "status": 0})", 2, 99},
    };
    for (const Case& c : cases) {
        writeScenario(161, std::string(R"(, "port": )") + c.port);
        std::unique_ptr<DeviceCommDll> dll = DeviceCommDll::create("QIVS 4536", "public");
        ASSERT_NE(dll, nullptr);
        // 99 is no real kind, so finding it afterwards shows that a failed open does not write the
        // output.
        DWORD kind = 99;
        EXPECT_EQ(dll->openPort(&kind), c.result) << c.port;
        EXPECT_EQ(kind, c.kind) << c.port;
        HANDLE function = nullptr;
        // A port that did not open stays closed.
        EXPECT_EQ(dll->bidiRequest(&function, kConfigurationFunction), c.result == 0 ? 0u : 4u)
            << c.port;
    }
}

TEST_F(DeviceCommDllTest, ModelNameIsReadOnceAndKept) {
    writeScenario(161, kPort);
    std::unique_ptr<DeviceCommDll> dll = DeviceCommDll::create("QIVS 4536", "public");
    TextBuffer name;
    // The name cannot be read before the port is open.
    EXPECT_EQ(dll->getModelName(&name), 4u);
    DWORD kind = 0;
    // Opening the port already reads the model name and keeps it, which is why the later error 55
    // has no effect.
    ASSERT_EQ(dll->openPort(&kind), 0u);
    // The device changes its answer (and would now fail): the cache answers.
    writeScenario(161, std::string(kPort) + R"(, "portErrors": {"modelName": 55})");
    ASSERT_EQ(dll->getModelName(&name), 0u);
    EXPECT_STREQ(name.c_str(), "QIVS 4536");
    // Opening again is harmless: the port is open and the name is known, so the device's new error
    // is not met.
    EXPECT_EQ(dll->openPort(&kind), 0u);
}

TEST_F(DeviceCommDllTest, ModelNameFailureClosesThePort) {
    writeScenario(161, std::string(kPort) + R"(, "portErrors": {"modelName": 14})");
    std::unique_ptr<DeviceCommDll> dll = DeviceCommDll::create("QIVS 4536", "public");
    DWORD kind = 0;
    // The name is read as part of opening. When that fails the open counts as failed too, and the
    // port is closed again, so the request below answers 4.
    EXPECT_EQ(dll->openPort(&kind), 2u);
    HANDLE function = nullptr;
    EXPECT_EQ(dll->bidiRequest(&function, kConfigurationFunction), 4u);
}

TEST_F(DeviceCommDllTest, BidiRequestErrorsAreTemporaryOrFailures) {
    // Pairs of system error and expected answer: 10, 55, 57 and 102 may pass and give 1, while 5
    // and 58 give 2.
    const std::pair<int, DWORD> cases[] = {{10, 1}, {55, 1}, {57, 1}, {102, 1}, {5, 2}, {58, 2}};
    for (const auto& [error, expected] : cases) {
        writeScenario(161, std::string(kPort) + R"(, "portErrors": {"request": )" +
                               std::to_string(error) + "}");
        std::unique_ptr<DeviceCommDll> dll = DeviceCommDll::create("QIVS 4536", "public");
        DWORD kind = 0;
        ASSERT_EQ(dll->openPort(&kind), 0u);
        HANDLE function = nullptr;
        EXPECT_EQ(dll->bidiRequest(&function, kConfigurationFunction), expected) << error;
    }
}

TEST_F(DeviceCommDllTest, BidiValuesThroughTheSession) {
    // The data:3 entry makes reading value 3 fail, for the failure checks at the end.
    writeScenario(161, std::string(kPort) + R"(, "portErrors": {"data:3": 2})");
    std::unique_ptr<DeviceCommDll> dll = DeviceCommDll::create("QIVS 4536", "public");
    std::unique_ptr<DeviceCommSession> session = DeviceCommSession::create(dll.get());
    DWORD kind = 0;
    ASSERT_EQ(session->openPort(&kind), 0u);
    HANDLE function = nullptr;
    ASSERT_EQ(session->bidiRequest(&function, kConfigurationFunction), 0u);

    std::vector<DWORD> trays = {77};
    EXPECT_EQ(session->getBidiInts(function, 1, &trays), 0u);
    // The values are appended: 77 was in the list before the call. The byte list below behaves the
    // same way with its 9.
    EXPECT_EQ(trays, (std::vector<DWORD>{77, 3, 4, 13, 1}));
    // Texts each followed by a NUL, and one more NUL.
    std::vector<std::string> plugins;
    EXPECT_EQ(session->getBidiStrings(function, 304, &plugins), 0u);
    EXPECT_EQ(plugins, (std::vector<std::string>{"OCR Engine", "Cloud Link", "Scan Archive"}));
    std::vector<BYTE> states = {9};
    EXPECT_EQ(session->getBidiBytes(function, 306, &states), 0u);
    EXPECT_EQ(states, (std::vector<BYTE>{9, 1, 0, 1}));
    std::string text = "old";
    // The single-text read replaces the old content and takes the first of the three texts stored
    // under 304.
    EXPECT_EQ(session->getBidiString(function, 304, &text), 0u);
    EXPECT_EQ(text, "OCR Engine");
    std::string model = "old";
    EXPECT_EQ(session->getModelName(&model), 0u);
    EXPECT_EQ(model, "QIVS 4536");

    // A failed read: 2, and the list keeps what it had.
    std::vector<DWORD> features = {5};
    EXPECT_EQ(session->getBidiInts(function, 3, &features), 2u);
    EXPECT_EQ(features, (std::vector<DWORD>{5}));
    EXPECT_EQ(session->getBidiInts(function, 1, nullptr), 2u);
    // An id the scenario does not define is a failure, not an empty list.
    EXPECT_EQ(session->getBidiInts(function, 9999, &features), 2u);
}

TEST_F(DeviceCommDllTest, SplittingBidiTexts) {
    // The last byte is never a text's, and two NULs end the list.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {R"(ab\u0000cd\u0000\u0000)", {"ab", "cd"}},
        {R"(ab\u0000\u0000cd\u0000\u0000)", {"ab"}},
        {R"(ab\u0000cd)", {"ab"}},
        {R"(abc)", {}},
        {R"(\u0000\u0000)", {""}},
        {R"()", {}},
    };
    // The texts are cut at the NULs after the last byte is dropped. For ab, NUL, cd the d is
    // dropped and c has no NUL after it, so just ab remains. Two NULs alone leave one, which ends
    // a single empty text.
    for (const auto& [bytes, texts] : cases) {
        writeScenario(161, R"(, "port": {"values": {"82": ")" + bytes + R"("}})");
        std::unique_ptr<DeviceCommDll> dll = DeviceCommDll::create("QIVS 4536", "public");
        std::unique_ptr<DeviceCommSession> session = DeviceCommSession::create(dll.get());
        DWORD kind = 0;
        ASSERT_EQ(session->openPort(&kind), 0u);
        HANDLE function = nullptr;
        ASSERT_EQ(session->bidiRequest(&function, kConfigurationFunction), 0u);
        std::vector<std::string> got;
        EXPECT_EQ(session->getBidiStrings(function, 82, &got), 0u) << bytes;
        EXPECT_EQ(got, texts) << bytes;
    }
}

TEST_F(DeviceCommDllTest, DeviceOpensOnceAndReportsItsCodes) {
    writeScenario(161);
    std::unique_ptr<DeviceCommDll> dll = DeviceCommDll::create("QIVS 4536", "public");
    // The variable is also an input: it names the category asked for, which is the number after
    // the colon in the scenario's PMDevGetCategory:1.
    DWORD category = 2;
    EXPECT_EQ(dll->getCategory(0, &category), 5u);
    ASSERT_EQ(dll->openDevice(), 0u);
    // The device now refuses to open: the open device is not asked again.
    writeScenario(161, R"(, "answers": {"PMDevOpen": 5, "PMDevGetInfo:2": 1237,
        "PMDevGetInfo:64": 5, "PMDevGetCategory:1": 1223})");
    EXPECT_EQ(dll->openDevice(), 0u);
    void* block = nullptr;
    // Once the device is open, 1237 and 1223 count as temporary (1), while 5 is a failure (2).
    EXPECT_EQ(dll->getInfo(2, 0, 4, 0, &block), 1u);
    EXPECT_EQ(dll->getInfo(64, 0, 4, 0, &block), 2u);
    category = 1;
    EXPECT_EQ(dll->getCategory(0, &category), 1u);
    ASSERT_EQ(dll->getInfo(1, 0, 4, 0, &block), 0u);
    EXPECT_STREQ(static_cast<PMDevInfo_S*>(block)->general->modelName, "QIVS 4536");
    // The block belongs to the library and is handed back with the same 4 it was requested with.
    dll->freeInfo(block, 4);
}

TEST_F(DeviceCommDllTest, DeviceOpenFailures) {
    // While opening, 1053 and 1223 are temporary, but 1237 is a failure here although getInfo
    // reports it as temporary. An address lookup that fails gives 3.
    const std::pair<std::string, DWORD> cases[] = {
        {R"(, "answers": {"PMDevConnectInfo": 1053})", 1},
        {R"(, "answers": {"PMDevConnectInfo": 1223})", 1},
        {R"(, "answers": {"PMDevConnectInfo": 1237})", 2},
        {R"(, "answers": {"PMDevOpen": 2})", 2},
        {R"(, "answers": {"PMGetWinPrnAddr": 50})", 3},
    };
    for (const auto& [answers, expected] : cases) {
        writeScenario(161, answers);
        std::unique_ptr<DeviceCommDll> dll = DeviceCommDll::create("QIVS 4536", "public");
        EXPECT_EQ(dll->openDevice(), expected) << answers;
        DWORD category = 2;
        // A failed open leaves the device closed, so later calls answer 5.
        EXPECT_EQ(dll->getCategory(0, &category), 5u) << answers;
    }
    // The scenario has no printer of this name, so its address cannot be found.
    std::unique_ptr<DeviceCommDll> other = DeviceCommDll::create("Unknown printer", "public");
    EXPECT_EQ(other->openDevice(), 3u);
    std::vector<BYTE> address = {1, 2};
    EXPECT_EQ(DeviceCommSession::create(other.get())->getPrinterAddress(&address), 3u);
    // The 1025 bytes of room are appended even though the lookup failed, so a caller must go by
    // the answer and not by the size.
    EXPECT_EQ(address.size(), 2u + 1025u);
}

TEST_F(DeviceCommDllTest, MibChannelClosedGivesNothing) {
    writeScenario(161);
    std::unique_ptr<DeviceCommDll> dll = DeviceCommDll::create("QIVS 4536", "public");
    // These three need an SNMP session; until createSnmpSession has run they answer false or 0.
    EXPECT_FALSE(dll->setupCommunication(".1.3.6.1.2.1.1.5.0"));
    EXPECT_FALSE(dll->endCommunication());
    EXPECT_EQ(dll->getValueCount(10, 5), 0u);
    EXPECT_EQ(dll->createSnmpSession(), 0u);
    // There is one session per object: a second create while the first exists answers 2.
    EXPECT_EQ(dll->createSnmpSession(), 2u);
}
