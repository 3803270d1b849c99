// The device information provider choosing its route to the stand-in printer: the port, the
// device-management functions of the device-communication library with SNMP over a real
// agent, or the device-management library by printer name.
#include "driver/capsdb/capsdb/DeviceInfoProvider.h"

#include <gtest/gtest.h>

#include "driver/capsdb/capsdb/tests/DeviceFixture.h"
#include "driver/capsdb/capsdb/tests/HostDataFake.h"
#include "platform/testing/SnmpAgent.h"

namespace {

// Added to a scenario, this lets the port open, and the provider then prefers it to the other
// routes.
const char* const kPort = R"(, "port": {"result": 1, "status": 0})";

// Joins the stored bytes to UTF-16 units, low byte first; an odd last byte is ignored. A missing
// value gives a marker, so it cannot be confused with a stored empty text.
std::wstring storedText(const HostDataFake& host, const std::wstring& name) {
    auto it = host.values.find(name);
    if (it == host.values.end())
        return L"<none>";
    std::wstring text;
    for (size_t i = 0; i + 1 < it->second.size(); i += 2)
        text += static_cast<wchar_t>(it->second[i] | (it->second[i + 1] << 8));
    return text;
}

}  // namespace

// Adds to the device fixture a shared SNMP agent and a fake host. The members build on each other:
// block is made from host and adapter from block, so their order must stay. A test first writes
// its scenario and then calls provide, because init already opens the route.
class DeviceInfoProviderTest : public DeviceFixture {
  protected:
    // One agent for the suite: it answers the same records to every test.
    static void SetUpTestSuite() {
        agent_ = new platform::testing::SnmpAgent(
            std::vector<std::pair<std::string, std::string>>{{"public", "qivs4536.snmprec"}});
    }
    static void TearDownTestSuite() {
        // The agent is created once with new and lives until the last test of the suite, so it has
        // to be released here by hand.
        delete agent_;
        agent_ = nullptr;
    }
    void SetUp() override {
        // The base class goes first: it installs the module and the library beside it, which
        // DeviceCommDll::create looks for.
        DeviceFixture::SetUp();
        ASSERT_TRUE(agent_->running()) << agent_->failure();
    }

    // The provider over a fresh DeviceCommDll; its init answer in code.
    std::unique_ptr<DeviceInfoProvider> provide(int32_t* code) {
        // The fixture owns the dll because the provider is handed a bare pointer. Each call
        // replaces the previous one, so a provider from an earlier call must be gone by then; the
        // loops below ensure this by declaring it inside the body.
        dll = DeviceCommDll::create("QIVS 4536", "public");
        auto provider = std::make_unique<DeviceInfoProvider>();
        *code = provider->init(dll.get(), &adapter, L"QIVS 4536");
        return provider;
    }

    static inline platform::testing::SnmpAgent* agent_ = nullptr;
    HostDataFake host;
    CDB_DataAccess_S block = host.block();
    DataAccessAdapter adapter{block};
    std::unique_ptr<DeviceCommDll> dll;
};

TEST_F(DeviceInfoProviderTest, ThePortWinsWhenItAnswers) {
    writeScenario(agent_->port(), kPort);
    int32_t code = 7;
    std::unique_ptr<DeviceInfoProvider> provider = provide(&code);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(provider->checkModel(L"QIVS 4536"), 0);
    // The name is compared with regard to case: a difference gives 1, a match 0.
    EXPECT_EQ(provider->checkModel(L"qivs 4536"), 1);
    EXPECT_EQ(provider->getDeviceModelName(), L"QIVS 4536");
    std::wstring kind;
    std::vector<int32_t> codes;
    ASSERT_TRUE(provider->getInstalledOptions(&kind, &codes));
    // The port route names its kind localoption; the other two routes answer option.
    EXPECT_EQ(kind, L"localoption");
    EXPECT_EQ(codes, (std::vector<int32_t>{1, 3, 7}));
    std::wstring memory;
    ASSERT_TRUE(provider->getMemorySize(&memory));
    EXPECT_EQ(memory, L"512mb");
    // The generic options need the device-management functions, opened on demand.
    ASSERT_TRUE(provider->getGenericOptions(&kind, &codes));
    EXPECT_EQ(kind, L"option");
    // The codes are replaced, not appended: 1, 3 and 7 from the call before are gone.
    EXPECT_EQ(codes, (std::vector<int32_t>{2}));
    // Colour and paper over SNMP, the query made on demand.
    std::pair<std::wstring, std::wstring> colorAndPaper;
    ASSERT_TRUE(provider->getColorAndMaxPaper(&colorAndPaper));
    EXPECT_EQ(colorAndPaper, std::make_pair(std::wstring(L"monochrome"), std::wstring(L"nota4")));
}

TEST_F(DeviceInfoProviderTest, CustomMediaTypesAreStoredForTheHost) {
    writeScenario(agent_->port(), kPort);
    int32_t code = 7;
    std::unique_ptr<DeviceInfoProvider> provider = provide(&code);
    ASSERT_EQ(code, 0);
    std::vector<ValueEntry> media;
    // One call does two things: it fills the list for the caller and writes the same types as text
    // to the host through the adapter.
    ASSERT_EQ(provider->getCustomMediaTypes(&media, &adapter), 1);
    ASSERT_EQ(media.size(), 2u);
    // Eight lines: base type, keyword, display name, character-set index.
    EXPECT_EQ(storedText(host, L"CDB_CUSTOM_MEDIA_TYPE"),
              L"plain\n+custom1\n\u793e\u5185\u7528\u7d19\n1\n"
              L"plain\n+custom2\nEntw\u00fcrfe\n" +
                  std::to_wstring(media[1].charsetIndex) + L"\n");
    // Without a list to fill, the answer is 0.
    EXPECT_EQ(provider->getCustomMediaTypes(nullptr, &adapter), 0);
}

TEST_F(DeviceInfoProviderTest, WithoutAPortTheDeviceFunctionsAndSnmpAnswer) {
    // No port is described, so the provider moves on to the device functions, with the agent's
    // port for the SNMP queries.
    writeScenario(agent_->port());
    int32_t code = 7;
    std::unique_ptr<DeviceInfoProvider> provider = provide(&code);
    ASSERT_EQ(code, 0);
    std::wstring kind;
    std::vector<int32_t> codes;
    ASSERT_TRUE(provider->getInstalledOptions(&kind, &codes));
    EXPECT_EQ(kind, L"option");
    EXPECT_EQ(codes, (std::vector<int32_t>{6, 21, 30}));
    // The model name is the agent's sysName.
    EXPECT_EQ(provider->checkModel(L"QIVS 4536"), 0);
    std::vector<SettingsEntry> trays;
    ASSERT_TRUE(provider->getTrayPapers(&trays));
    EXPECT_EQ(trays.size(), 5u);
    // 7 is neither on nor off, so the check below proves that the value was written.
    BYTE secure = 7;
    ASSERT_TRUE(provider->getSecurityPrint(&secure));
    EXPECT_EQ(secure, 1);
}

TEST_F(DeviceInfoProviderTest, TheManagementLibraryByPrinterName) {
    // Has to be installed before provide, because init chooses the route.
    platform::testing::installDeviceManagementLibrary();
    // No agent on port 9: the SNMP query of the second route cannot be made.
    writeScenario(9);
    // Stored beforehand, so the end of the test can show that it was not overwritten.
    host.values[L"CDB_CUSTOM_MEDIA_TYPE"] = {'x', 0};
    int32_t code = 7;
    std::unique_ptr<DeviceInfoProvider> provider = provide(&code);
    ASSERT_EQ(code, 0);
    std::wstring kind;
    std::vector<int32_t> codes;
    ASSERT_TRUE(provider->getInstalledOptions(&kind, &codes));
    EXPECT_EQ(kind, L"option");
    EXPECT_EQ(provider->checkModel(L"QIVS 4536"), 0);
    std::pair<std::wstring, std::wstring> colorAndPaper;
    ASSERT_TRUE(provider->getColorAndMaxPaper(&colorAndPaper));
    EXPECT_EQ(colorAndPaper.second, L"nota4");
    // The library has no media type list: the host's stored types stay.
    std::vector<ValueEntry> media;
    EXPECT_EQ(provider->getCustomMediaTypes(&media, &adapter), 0);
    // An answer of 0 means no list was obtained, and the host's value is then left alone rather
    // than cleared.
    EXPECT_EQ(storedText(host, L"CDB_CUSTOM_MEDIA_TYPE"), L"x");
}

TEST_F(DeviceInfoProviderTest, NoRouteGivesFiveOrSix) {
    struct Case {
        bool managementLibrary;
        std::string extra;
        int32_t expected;
    };
    // 5 means the device may answer later, 6 that there is no route. In the third case PMDevOpen
    // fails with 5, which alone gives 6 as the fourth case shows; the busy port turns the answer
    // into 5, so a temporary obstacle on one route outweighs a firm failure on the next.
    const Case cases[] = {
        // The device does not answer in time, through either library.
        {false, R"(, "answers": {"PMDevConnectInfo": 1053})", 5},
        {true, R"(, "answers": {"PMDevConnectInfo": 1223})", 5},
        // A port that is busy for the moment.
        {false, R"(, "port": {"result": 1, "status": 7}, "answers": {"PMDevOpen": 5})", 5},
        {false, R"(, "answers": {"PMDevOpen": 5})", 6},
        {true, R"(, "answers": {"PMGetWinPrnAddr": 50})", 6},
    };
    for (const Case& c : cases) {
        if (c.managementLibrary)
            platform::testing::installDeviceManagementLibrary();
        writeScenario(agent_->port(), c.extra);
        int32_t code = 7;
        std::unique_ptr<DeviceInfoProvider> provider = provide(&code);
        EXPECT_EQ(code, c.expected) << c.extra;
        std::wstring kind = L"kept";
        std::vector<int32_t> codes;
        // Without a route the installed options leave the caller's kind as it was, unlike the
        // generic options below.
        EXPECT_FALSE(provider->getInstalledOptions(&kind, &codes)) << c.extra;
        EXPECT_EQ(kind, L"kept");
        // The answer is 6 even where init gave 5: the temporary state is reported by init and not
        // repeated here.
        EXPECT_EQ(provider->checkModel(L"QIVS 4536"), 6) << c.extra;
        // No route: the generic options clear the kind.
        EXPECT_FALSE(provider->getGenericOptions(&kind, &codes)) << c.extra;
        EXPECT_EQ(kind, L"");
    }
    DeviceInfoProvider provider;
    // With no library object there is nothing to try, and init answers 6 at once.
    EXPECT_EQ(provider.init(nullptr, &adapter, L"QIVS 4536"), 6);
}

TEST_F(DeviceInfoProviderTest, AnUnreadableModelNameIsNoOtherModel) {
    platform::testing::installDeviceManagementLibrary();
    // With nothing listening on port 9, the management library is the route, and init succeeds
    // before the name is read. checkModel then passes on why the name is missing: 1053 gives 5,
    // the others 6. It does not answer 1, which would claim that a different model is connected.
    const std::pair<const char*, int32_t> cases[] = {
        {R"(, "answers": {"PMDevGetInfo:1": 1053})", 5},
        {R"(, "answers": {"PMDevGetInfo:1": 5})", 6},
        {R"(, "answers": {"PMDevGetCategory:1": 5})", 6},
    };
    for (const auto& [extra, expected] : cases) {
        writeScenario(9, extra);
        int32_t code = 7;
        std::unique_ptr<DeviceInfoProvider> provider = provide(&code);
        ASSERT_EQ(code, 0) << extra;
        EXPECT_EQ(provider->checkModel(L"QIVS 4536"), expected) << extra;
        EXPECT_EQ(provider->getDeviceModelName(), L"") << extra;
    }
}

TEST_F(DeviceInfoProviderTest, GenericOptionsWithoutTheDeviceFunctions) {
    // The port route works, so init succeeds, but the device functions that the generic options
    // open on demand cannot connect.
    writeScenario(agent_->port(), std::string(kPort) + R"(, "answers": {"PMDevConnectInfo": 5})");
    int32_t code = 7;
    std::unique_ptr<DeviceInfoProvider> provider = provide(&code);
    ASSERT_EQ(code, 0);
    std::wstring kind = L"kept";
    std::vector<int32_t> codes = {9};
    EXPECT_FALSE(provider->getGenericOptions(&kind, &codes));
    EXPECT_EQ(kind, L"");
    // On this failure the kind is cleared while the codes keep their old content, so a caller must
    // look at the answer before using them.
    EXPECT_EQ(codes, (std::vector<int32_t>{9}));
}
