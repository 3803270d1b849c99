// The stand-in device libraries, loaded as their callers load them, against the sample
// printer's scenario and a real SNMP agent.
#include <gtest/gtest.h>

#include <MakerDeviceLibraries.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "common/foundation/ProcCast.h"
#include "platform/core/root.h"
#include "platform/testing/DeviceLibraries.h"
#include "platform/testing/SnmpAgent.h"

using platform::testing::MakerScenario;
using platform::testing::SnmpAgent;

namespace {

// Tests device libraries by loading the built DLLs and calling their exports by name, with the
// answers steered by a scenario written as JSON. This function builds the usual scenario: one
// printer at the loopback address with the given SNMP port, where extra is spliced in behind the
// device entry and so must start with a comma. The fixtures hold the loaded libraries and the
// scenario; a test writes the scenario first and then opens a device, a port or an SNMP
// communication, since these look the printer up in it. The management and port tests read values
// of the device description, while the SNMP tests ask a running agent, or a port where none
// answers.
std::string scenarioFor(uint16_t snmpPort, const std::string& extra = "",
                        const std::string& timeouts = R"("timeoutMs": 200, "retries": 0)") {
    return R"({"snmp": {)" + timeouts + R"(}, "printers": [{"name": "QIVS 4536",
        "address": "127.0.0.1", "snmpPort": )" +
           std::to_string(snmpPort) + R"(, "device": ")" +
           platform::testing::sampleDeviceFile("qivs4536.json") + "\"" + extra + "}]}";
}

// Holds a loaded module for its own lifetime. Pointers from get() lead into that module and must
// not be called after the object is gone.
class Library {
  public:
    explicit Library(const char* file) {
        module_ = LoadLibraryW(platform::testing::builtDeviceLibrary(file).c_str());
    }
    ~Library() {
        if (module_)
            FreeLibrary(module_);
    }
    // F has to be named by the caller. For an export the module lacks the result is null, which
    // one test uses to show what a library does not offer.
    template <typename F>
    F get(const char* name) const {
        return procCast<F>(GetProcAddress(module_, name));
    }
    bool loaded() const { return module_ != nullptr; }

  private:
    HMODULE module_ = nullptr;
};

}  // namespace

// Gives the device management tests both libraries, so that the same calls can be made on either.
class MakerDeviceManagement : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(cb.loaded());
        ASSERT_TRUE(dvl.loaded());
    }
    HANDLE open(const Library& lib) {
        HANDLE device = nullptr;
        EXPECT_EQ(lib.get<PMDevOpen_t>("PMDevOpen")("127.0.0.1", 0xFFFFFFFF, 0, &device), 0u);
        return device;
    }
    Library cb{"tonvexcb.dll"};
    Library dvl{"DVLApi64.dll"};
    MakerScenario scenario;
};

TEST_F(MakerDeviceManagement, AddressesAndOpening) {
    scenario.write(scenarioFor(161));
    char address[1024] = {};
    auto addr = dvl.get<PMGetWinPrnAddr_t>("PMGetWinPrnAddr");
    EXPECT_EQ(addr("QIVS 4536", 0, 1024, address, 0), 0u);
    EXPECT_STREQ(address, "127.0.0.1");
    // A printer name the scenario lacks has its own result code, apart from the general failures.
    EXPECT_EQ(addr("Other printer", 0, 1024, address, 0), PMDEV_NO_ADDRESS);

    HANDLE device = nullptr;
    auto openEx = cb.get<PMDevOpenEx_t>("PMDevOpenEx");
    // No printer of the scenario has this address, so the open fails; the next line differs in the
    // address alone.
    EXPECT_NE(openEx("10.0.0.9", 0xFFFFFFFF, 0, &device, 1, "public"), 0u);
    ASSERT_EQ(openEx("127.0.0.1", 0xFFFFFFFF, 0, &device, 1, "public"), 0u);
    DWORD state = 0;
    EXPECT_EQ(cb.get<PMDevConnectInfo_t>("PMDevConnectInfo")(device, 0, 0, &state), 0u);
    EXPECT_EQ(cb.get<PMDevClose_t>("PMDevClose")(device, 0), 0u);
    // A closed handle is refused, not used.
    EXPECT_NE(cb.get<PMDevConnectInfo_t>("PMDevConnectInfo")(device, 0, 0, &state), 0u);
    // DVLApi64.dll has no media type list and no PMDevOpenEx.
    EXPECT_EQ(dvl.get<PMDevOpenEx_t>("PMDevOpenEx"), nullptr);
}

TEST_F(MakerDeviceManagement, ScenarioAnswersReplaceResults) {
    // A plain name replaces the result of the whole function; a name with ":2" replaces it for
    // category 2 alone, so the request for category 1 below still succeeds and gives a block to
    // free.
    scenario.write(scenarioFor(161, R"(, "answers": {"PMDevConnectInfo": 1053,
        "PMDevGetInfo:2": 1237, "PMGetWinPrnAddr": 50})"));
    char address[1024] = {};
    EXPECT_EQ(cb.get<PMGetWinPrnAddr_t>("PMGetWinPrnAddr")("QIVS 4536", 0, 1024, address, 0), 50u);
    HANDLE device = open(cb);
    DWORD state = 0;
    EXPECT_EQ(cb.get<PMDevConnectInfo_t>("PMDevConnectInfo")(device, 0, 0, &state), 1053u);
    void* block = nullptr;
    auto getInfo = cb.get<PMDevGetInfo_t>("PMDevGetInfo");
    EXPECT_EQ(getInfo(device, 2, 0, 4, 0, 0, &block), 1237u);
    ASSERT_EQ(getInfo(device, 1, 0, 4, 0, 0, &block), 0u);
    EXPECT_EQ(cb.get<PMDevFreeInfo_t>("PMDevFreeInfo")(block, 4, 0, 4), 0u);
    // Freed once; a second free is refused.
    EXPECT_NE(cb.get<PMDevFreeInfo_t>("PMDevFreeInfo")(block, 4, 0, 4), 0u);
    cb.get<PMDevClose_t>("PMDevClose")(device, 0);
}

TEST_F(MakerDeviceManagement, InformationBlocksOfBothLibraries) {
    scenario.write(scenarioFor(161));
    // The two libraries must agree on everything but the tray record, so one loop checks both.
    for (const Library* lib : {&cb, &dvl}) {
        HANDLE device = open(*lib);
        DWORD category = 2;
        ASSERT_EQ(lib->get<PMDevGetCategory_t>("PMDevGetCategory")(device, 0, 0, &category), 0u);
        EXPECT_EQ(category, 2u);
        void* raw = nullptr;
        // The block is the library's memory: it is read through raw and given back with
        // PMDevFreeInfo before raw is used for the next answer.
        ASSERT_EQ(lib->get<PMDevGetInfo_t>("PMDevGetInfo")(device, category, 0, 4, 0, 0, &raw), 0u);
        auto* info = static_cast<PMDevInfo_S*>(raw);
        EXPECT_STREQ(info->general->modelName, "QIVS 4536");
        // 512 MiB in bytes. The bidi port reports the same memory in kilobytes, 524288.
        EXPECT_EQ(info->general->memorySize, 536870912u);
        EXPECT_EQ(info->color->colorants, 1u);
        ASSERT_EQ(info->options->count, 3u);
        // List entries are untyped pointers, so the cast must name the record that belongs to the
        // list.
        EXPECT_EQ(static_cast<PMDevOption_S*>(info->options->entries[2])->code, 30u);
        EXPECT_EQ(static_cast<PMDevOption_S*>(info->genericOptions->entries[0])->code, 2u);
        ASSERT_EQ(info->plugins->count, 3u);
        EXPECT_EQ(static_cast<PMDevPlugin_S*>(info->plugins->entries[1])->status, 0u);
        ASSERT_EQ(info->trays->count, 4u);
        // The libraries lay out their tray records differently. Reading one library's entry
        // through the other's type would take fields from the wrong offsets.
        if (lib == &cb) {
            auto* tray = static_cast<PMDevTray_S*>(info->trays->entries[2]);
            EXPECT_STREQ(tray->name, "Tray 3 (LCT)");
            EXPECT_EQ(tray->firstDimension, 216u);
            EXPECT_EQ(tray->mediaType, 0x800000u);
            EXPECT_EQ(tray->mediaBitmap[0], 0x08);
            EXPECT_EQ(tray->flags, 1u);
            // The fourth tray has the bit 0x100 on top of the 1 that the third tray has too.
            EXPECT_EQ(static_cast<PMDevTray_S*>(info->trays->entries[3])->flags, 0x101u);
        } else {
            auto* tray = static_cast<PMDevManagementTray_S*>(info->trays->entries[1]);
            EXPECT_STREQ(tray->name, "Tray 2");
            // The long side stands first here: 420 by 297, an A3 sheet in millimetres.
            EXPECT_EQ(tray->firstDimension, 420u);
            EXPECT_EQ(tray->secondDimension, 297u);
            EXPECT_EQ(tray->mediaType, 2u);
        }
        lib->get<PMDevFreeInfo_t>("PMDevFreeInfo")(raw, 4, 0, 4);

        auto funcInfo = lib->get<PMDevGetFuncInfo_t>("PMDevGetFuncInfo");
        // The fifth argument picks the record that comes back: 1 gives PMDevFuncInfo1_S, the 3
        // below gives PMDevFuncInfo3_S. The same number goes to PMDevFreeFuncInfo as its third
        // argument, so both must change together.
        ASSERT_EQ(funcInfo(device, 1, 0, 0, 1, 0, 0, &raw), 0u);
        EXPECT_EQ(static_cast<PMDevFuncInfo1_S*>(raw)->security->state, 2u);
        lib->get<PMDevFreeFuncInfo_t>("PMDevFreeFuncInfo")(1, raw, 1, 0);
        ASSERT_EQ(funcInfo(device, 1, 0, 0, 3, 0, 0, &raw), 0u);
        PMDevList_S* functions = static_cast<PMDevFuncInfo3_S*>(raw)->functions;
        ASSERT_EQ(functions->count, 3u);
        EXPECT_STREQ(static_cast<PMDevFunction_S*>(functions->entries[0])->name,
                     "PCL XL Emulation");
        lib->get<PMDevFreeFuncInfo_t>("PMDevFreeFuncInfo")(1, raw, 3, 0);
        lib->get<PMDevClose_t>("PMDevClose")(device, 0);
    }
}

// Names arrive as bytes in the character set the entry reports, not converted to one common
// encoding, so a reader has to look at charset before showing a name.
TEST_F(MakerDeviceManagement, MediaTypeListInTheDevicesCharacterSets) {
    scenario.write(scenarioFor(161));
    HANDLE device = open(cb);
    void* raw = nullptr;
    ASSERT_EQ(cb.get<PMDevGetMediaTypeList_t>("PMDevGetMediaTypeList")(device, 0, 0, 0, &raw), 0u);
    auto* list = static_cast<PMDevMediaTypeList_S*>(raw);
    ASSERT_EQ(list->count, 3u);
    auto* custom = static_cast<PMDevMediaType_S*>(list->entries[1]);
    EXPECT_EQ(custom->charset, 2024u);
    EXPECT_STREQ(custom->name, "\x8e\xd0\x93\xe0\x97\x70\x8e\x86");  // Shift_JIS
    EXPECT_EQ(custom->base, 1u);
    EXPECT_EQ(custom->mediaType, 0x1000000u);
    EXPECT_EQ(custom->customBitmap[0], 0x01);
    // The u umlaut is the single byte FC here; in UTF-8 it would take two.
    EXPECT_STREQ(static_cast<PMDevMediaType_S*>(list->entries[2])->name, "Entw\xfcrfe");
    EXPECT_EQ(cb.get<PMDevFreeMediaTypeList_t>("PMDevFreeMediaTypeList")(raw, 0), 0u);
    cb.get<PMDevClose_t>("PMDevClose")(device, 0);
}

// Adds the port calls to the management fixture. They go through a table of function pointers that
// the library fills in, with one handle for the port and a second one for the configuration
// function.
class MakerBidiPort : public MakerDeviceManagement {
  protected:
    // Opens the port and its configuration function.
    bool openFunction(const std::string& port = R"({"result": 1, "status": 0})",
                      const std::string& errors = "{}") {
        // Both texts are JSON objects pasted in unchecked; an empty errors object means that no
        // call is made to fail.
        scenario.write(scenarioFor(161, ", \"port\": " + port + ", \"portErrors\": " + errors));
        // Fills the table, which starts out null; request, getData and closePort cannot be called
        // before this.
        cb.get<VelmoInitializeBidiApiV2W_t>("VelmoInitializeBidiApiV2W")(&api);
        DWORD status = 99;
        // On success the port stays open in port_, even if the request below then fails, so the
        // caller or TearDown still has to close it.
        if (cb.get<VelmoOpenPort2ExW_t>("VelmoOpenPort2ExW")(L"QIVS 4536", &port_, &status, 1,
                                                             L"public") != 1)
            return false;
        DWORD result = 0;
        return api.request(port_, &function, 0x2A02010C, &result) != 0;
    }
    // A test that closes the port itself must also set port_ to null, or it would be closed a
    // second time here.
    void TearDown() override {
        if (port_)
            api.closePort(port_);
    }
    // Asks for the size in bytes first, then for the data. The second call answers the number of
    // values, not of bytes: 16 bytes give four values and the answer 4.
    std::vector<uint32_t> ints(DWORD id) {
        DWORD size = 0;
        EXPECT_EQ(api.getData(function, id, nullptr, 0, &size), 0);
        std::vector<uint32_t> values(size / 4);
        EXPECT_EQ(api.getData(function, id, values.data(), size, &size),
                  static_cast<LONG>(values.size()));
        return values;
    }
    // The first result is not looked at: an id that fails leaves size at 0, and the second call
    // then reports the failure.
    std::string bytes(DWORD id) {
        DWORD size = 0;
        api.getData(function, id, nullptr, 0, &size);
        std::string data(size, '\0');
        EXPECT_NE(api.getData(function, id, data.data(), size, &size), -1);
        return data;
    }
    // Zeroed, so its pointers are null until openFunction or a test has the library fill them.
    VelmoBidiApi_S api{};
    HANDLE port_ = nullptr;
    HANDLE function = nullptr;
};

TEST_F(MakerBidiPort, ValuesComeFromTheDeviceDescription) {
    ASSERT_TRUE(openFunction());
    EXPECT_EQ(ints(1), (std::vector<uint32_t>{3, 4, 13, 1}));
    // Kilobytes: 524288 * 1024 = 536870912, the memory size in the management record.
    EXPECT_EQ(ints(11), (std::vector<uint32_t>{524288}));
    EXPECT_EQ(ints(20), (std::vector<uint32_t>{8, 5, 22, 2}));
    EXPECT_EQ(ints(23), (std::vector<uint32_t>{1, 0, 1, 257}));
    // The next three lists run side by side, one place for each custom media type: the first has
    // code 100, base 1 and character set 2024, as in the media type list of the management calls.
    EXPECT_EQ(ints(80), (std::vector<uint32_t>{100, 101}));
    EXPECT_EQ(ints(81), (std::vector<uint32_t>{1, 1}));
    EXPECT_EQ(ints(83), (std::vector<uint32_t>{2024, 2252}));
    // Each name ends in a NUL and one more NUL ends the list: 11 + 11 + 13 + 1 = 36 bytes. The
    // length is given because the text would otherwise stop at the first NUL.
    EXPECT_EQ(bytes(304), std::string("OCR Engine\0Cloud Link\0Scan Archive\0\0", 36));
    // One byte for each of the three names above; the 0 in the middle matches the plugin whose
    // status is 0 in the management record.
    EXPECT_EQ(bytes(306), std::string("\1\0\1", 3));
    EXPECT_EQ(bytes(300), std::string("\1", 1));
    wchar_t model[256] = {};
    EXPECT_TRUE(api.modelName(port_, 0, model, 256));
    EXPECT_STREQ(model, L"QIVS 4536");
    DWORD size = 0;
    EXPECT_EQ(api.getData(function, 9999, nullptr, 0, &size), -1);
}

TEST_F(MakerBidiPort, PortStatusAndScenarioErrors) {
    // The status classifies the port; a refused open answers 0 and no handle.
    scenario.write(scenarioFor(161, R"(, "port": {"result": 1, "status": 7})"));
    // The port is opened by hand here because openFunction keeps the status to itself.
    cb.get<VelmoInitializeBidiApiV2W_t>("VelmoInitializeBidiApiV2W")(&api);
    DWORD status = 0;
    ASSERT_EQ(cb.get<VelmoOpenPort2ExW_t>("VelmoOpenPort2ExW")(L"QIVS 4536", &port_, &status, 1,
                                                               L"public"),
              1);
    EXPECT_EQ(status, 7u);
    api.closePort(port_);
    port_ = nullptr;
    // This scenario has no "port" entry for the printer, and that is what makes the open fail.
    scenario.write(scenarioFor(161));
    EXPECT_EQ(cb.get<VelmoOpenPort2ExW_t>("VelmoOpenPort2ExW")(L"QIVS 4536", &port_, &status, 1,
                                                               L"public"),
              0);
    EXPECT_EQ(port_, nullptr);

    // The port opens and the request for the function fails, as the error code 55 shows. port_ is
    // therefore set and has to be closed before the next open overwrites it.
    EXPECT_FALSE(openFunction(R"({"status": 2})", R"({"request": 55})"));
    EXPECT_EQ(api.lastError(), 55u);
    api.closePort(port_);
    port_ = nullptr;
    // An error key with ":304" hits that id alone, so id 2 still answers below. The port entry has
    // no "result" and opens all the same.
    ASSERT_TRUE(openFunction(R"({"status": 0})", R"({"data:304": 2, "modelName": 14})"));
    DWORD size = 0;
    EXPECT_EQ(api.getData(function, 304, nullptr, 0, &size), -1);
    EXPECT_EQ(api.lastError(), 2u);
    EXPECT_EQ(api.getData(function, 2, nullptr, 0, &size), 0);
    wchar_t model[256] = {};
    EXPECT_FALSE(api.modelName(port_, 0, model, 256));
    EXPECT_EQ(api.lastError(), 14u);
}

// A buffer of exactly the name's length leaves no room for its NUL; the last media type of
// the list is a valid base.
TEST_F(MakerBidiPort, TheBufferAndMediaBaseEdges) {
    ASSERT_TRUE(openFunction());
    wchar_t model[16];
    // Marks the buffer, so that a partly written name would show after the refused call.
    std::fill(std::begin(model), std::end(model), L'#');
    // "QIVS 4536" has 9 characters and needs 10 places. With 9 the call fails with 122, the
    // Windows code for a buffer that is too small, and writes nothing.
    EXPECT_FALSE(api.modelName(port_, 0, model, 9));
    EXPECT_EQ(api.lastError(), 122u);
    EXPECT_EQ(model[0], L'#');
    EXPECT_TRUE(api.modelName(port_, 0, model, 10));
    EXPECT_STREQ(model, L"QIVS 4536");
    api.closePort(port_);
    port_ = nullptr;

    // Bases count the list's entries from 1. "A" has base 3, the third entry, "Thick", whose code
    // is 7; "B" has base 4, which is its own entry with code 101. So the bases read 7 and 101. The
    // entries with base 0 are not custom types and are missing from both lists.
    scenario.write(R"({"printers": [{"name": "QIVS 4536", "address": "127.0.0.1",
        "port": {"result": 1, "status": 0}, "device": {"modelName": "QIVS 4536", "mediaTypes": [
            {"name": "Plain", "base": 0, "code": 1}, {"name": "A", "base": 3, "code": 100},
            {"name": "Thick", "base": 0, "code": 7}, {"name": "B", "base": 4, "code": 101}]}}]})");
    DWORD status = 99;
    // The function table from openFunction above is still filled, so opening the port again is
    // enough.
    ASSERT_EQ(cb.get<VelmoOpenPort2ExW_t>("VelmoOpenPort2ExW")(L"QIVS 4536", &port_, &status, 1,
                                                               L"public"),
              1);
    DWORD result = 0;
    ASSERT_NE(api.request(port_, &function, 0x2A02010C, &result), 0);
    EXPECT_EQ(ints(80), (std::vector<uint32_t>{100, 101}));
    EXPECT_EQ(ints(81), (std::vector<uint32_t>{7, 101}));
}

// 4 GiB and more: the port answers the kilobytes, the 32-bit management record its largest
// count, and neither throws out of its C export.
TEST_F(MakerBidiPort, MemoryBeyondThirtyTwoBits) {
    // 4.25 GiB. In kilobytes it fits into 32 bits, 4563402752 / 1024 = 4456448, but the byte count
    // does not: its low 32 bits alone would read 268435456, a mere 256 MiB, which is why the
    // record holds the largest count instead.
    scenario.write(R"({"printers": [{"name": "QIVS 4536", "address": "127.0.0.1",
        "port": {"result": 1, "status": 0},
        "device": {"modelName": "QIVS 4536", "memoryBytes": 4563402752}}]})");
    cb.get<VelmoInitializeBidiApiV2W_t>("VelmoInitializeBidiApiV2W")(&api);
    DWORD status = 99;
    ASSERT_EQ(cb.get<VelmoOpenPort2ExW_t>("VelmoOpenPort2ExW")(L"QIVS 4536", &port_, &status, 1,
                                                               L"public"),
              1);
    DWORD result = 0;
    ASSERT_NE(api.request(port_, &function, 0x2A02010C, &result), 0);
    EXPECT_EQ(ints(11), (std::vector<uint32_t>{4456448}));
    HANDLE device = open(cb);
    void* raw = nullptr;
    ASSERT_EQ(cb.get<PMDevGetInfo_t>("PMDevGetInfo")(device, 2, 0, 4, 0, 0, &raw), 0u);
    EXPECT_EQ(static_cast<PMDevInfo_S*>(raw)->general->memorySize, 0xFFFFFFFFu);
    EXPECT_EQ(cb.get<PMDevFreeInfo_t>("PMDevFreeInfo")(raw, 4, 0, 4), 0u);
    cb.get<PMDevClose_t>("PMDevClose")(device, 0);
}

// Runs an SNMP agent of its own and asks it through the library. Each communication is bound to
// one object identifier: setup() names it, the requests read it, and end() must follow before the
// next one.
class MakerSnmp : public ::testing::Test {
  protected:
    // The agent comes first because its port goes into the scenario, and the scenario has to be
    // written before the library looks for it.
    void SetUp() override {
        ASSERT_TRUE(agent.running()) << agent.failure();
        ASSERT_TRUE(cb.loaded());
        scenario.write(scenarioFor(agent.port()));
        ASSERT_TRUE(cb.get<MIBLoadModule_t>("MIBLoadModule")(&mib));
    }
    void TearDown() override { cb.get<MIBUnloadModule_t>("MIBUnloadModule")(mib); }
    bool setup(const std::string& oid) {
        return cb.get<MIBSetupCommunication_t>("MIBSetupCommunication")(mib, "127.0.0.1", "public",
                                                                        oid.c_str(), 0, 0);
    }
    bool end() { return cb.get<MIBEndCommunication_t>("MIBEndCommunication")(mib); }
    // Filled with 'x', so a text comes out right only if the library wrote its NUL. The
    // communication is ended on failure too, so one refused read does not block the next; refusal
    // becomes a text that can be compared.
    std::string text(const std::string& oid, DWORD size = 256) {
        std::vector<char> buffer(size, 'x');
        const bool ok = setup(oid) && cb.get<MIBRequestValue_t>("MIBRequestValue")(
                                          mib, 0xA0, buffer.data(), size, 0);
        end();
        return ok ? std::string(buffer.data()) : std::string("<refused>");
    }
    // The rest brings its own leading dot. The identifier itself starts without one, a form the
    // library takes as well.
    std::string maker(const std::string& rest) {
        return "1.3.6.1.4.1." + platform::testing::makerEnterpriseNumber() + rest;
    }

    SnmpAgent agent{{{"public", "qivs4536.snmprec"}}};
    Library cb{"tonvexcb.dll"};
    MakerScenario scenario;
    HANDLE mib = nullptr;
};

TEST_F(MakerSnmp, ValuesAsTextsAndNumbers) {
    EXPECT_EQ(text(".1.3.6.1.2.1.1.5.0"), "QIVS 4536");
    // An identifier as value comes back as text, with names down to "enterprises" and numbers
    // after it.
    EXPECT_EQ(text(".1.3.6.1.2.1.1.2.0"), ".iso.org.dod.internet.private.enterprises." +
                                              platform::testing::makerEnterpriseNumber() + ".1.1");
    // A number is written out in decimal digits when it is asked for as text.
    EXPECT_EQ(text(".1.3.6.1.2.1.43.13.4.1.5.1.1"), "420000");
    EXPECT_EQ(text(".1.3.6.1.2.1.1.99.0"), "<refused>");
    // An over-long string is refused whole, never cut.
    EXPECT_EQ(text(maker(".3.2.1.1.1.20.0")), "<refused>");
    // The size includes the NUL: nine characters fit into 10 bytes and are refused with 9.
    EXPECT_EQ(text(".1.3.6.1.2.1.1.5.0", 10), "QIVS 4536");
    EXPECT_EQ(text(".1.3.6.1.2.1.1.5.0", 9), "<refused>");
    EXPECT_EQ(text("not an oid"), "<refused>");

    auto number = cb.get<MIBRequestdwValue_t>("MIBRequestdwValue");
    // Starts at a value the agent does not give, so that the 1 below must have been written by the
    // call.
    DWORD value = 7;
    ASSERT_TRUE(setup(".1.3.6.1.2.1.43.10.2.1.6.1.1"));
    EXPECT_TRUE(number(mib, 0xA0, &value, 0));
    EXPECT_EQ(value, 1u);
    end();
    // A string where a number is asked is refused; the value stays.
    ASSERT_TRUE(setup(".1.3.6.1.2.1.1.5.0"));
    EXPECT_FALSE(number(mib, 0xA0, &value, 0));
    EXPECT_EQ(value, 1u);
    // The communication is still open after a refused value and can be ended once; a second end
    // has nothing to end and fails.
    EXPECT_TRUE(end());
    EXPECT_FALSE(end());
}

TEST_F(MakerSnmp, WalkCountsAndReadsAColumn) {
    ASSERT_TRUE(setup(".1.3.6.1.2.1.43.15.1.1.5.1"));
    EXPECT_EQ(cb.get<GetValueNum_t>("GetValueNum")(mib, 10, 5), 3u);
    std::vector<std::vector<char>> storage(3, std::vector<char>(256));
    std::vector<char*> buffers = {storage[0].data(), storage[1].data(), storage[2].data()};
    // The function takes the address of a char** variable, so the vector's pointer needs a
    // variable of its own.
    char** array = buffers.data();
    auto values = cb.get<MIBRequestValueEX_t>("MIBRequestValueEX");
    ASSERT_TRUE(values(mib, &array, 256, 3));
    EXPECT_STREQ(buffers[0], "PCL XL Emulation");
    EXPECT_STREQ(buffers[2], "PDF Direct Print");
    // The column has three rows; asking for a fourth fails the whole call and does not return the
    // three.
    EXPECT_FALSE(values(mib, &array, 256, 4));
    end();
    // Walks in small steps, and stops at the request bound.
    ASSERT_TRUE(setup(".1.3.6.1.2.1.43.8.2.1.13"));
    // The second argument is the rows in a step, the third the most steps. One row in 3 steps
    // stops at 3 although the column has 4; two rows in up to 5 steps have room for 10 and so
    // reach its end.
    EXPECT_EQ(cb.get<GetValueNum_t>("GetValueNum")(mib, 1, 3), 3u);
    EXPECT_EQ(cb.get<GetValueNum_t>("GetValueNum")(mib, 2, 5), 4u);
    end();
}

TEST_F(MakerSnmp, DirectRequestsGetNextAndBulk) {
    HANDLE session =
        cb.get<QSnmpCreateSession_t>("QSnmpCreateSession")("127.0.0.1", "public", 3, 0);
    ASSERT_NE(session, nullptr);
    // A GETBULK reads what follows each identifier: sysContact is followed by sysName.
    const char* oids[] = {".1.3.6.1.2.1.1.4.0", ".1.3.6.1.2.1.43.15.1.1.5.1"};
    // Room for every answer of the bulk request: 1 for the non-repeater and 10 repetitions of the
    // one other identifier.
    std::vector<std::vector<char>> storage(11, std::vector<char>(1024));
    std::vector<char*> values;
    for (auto& s : storage)
        values.push_back(s.data());
    DWORD returned = 0;
    auto texts = cb.get<QSnmpRequestszValue_t>("QSnmpRequestszValue");
    // GETBULK: one non-repeater, then 10 repetitions: the column's rows, what follows it,
    // and the end of the agent's objects, which leaves its slots empty.
    ASSERT_TRUE(texts(session, 0xA5, oids, 2, values.data(), 1024, 11, &returned, 1, 10));
    EXPECT_EQ(returned, 11u);
    EXPECT_STREQ(values[0], "QIVS 4536");
    // Slot 0 belongs to the non-repeater, so row n of the column is found in slot n.
    EXPECT_STREQ(values[1], "PCL XL Emulation");
    EXPECT_STREQ(values[3], "PDF Direct Print");
    EXPECT_STREQ(values[10], "");
    // The same with room for 64 bytes: the agent's long text is refused, the request fails.
    EXPECT_FALSE(texts(session, 0xA5, oids, 2, values.data(), 64, 11, &returned, 1, 10));
    // GETNEXT of the column's start is its first row.
    ASSERT_TRUE(texts(session, 0xA1, oids + 1, 1, values.data(), 64, 1, &returned, 0, 0));
    EXPECT_STREQ(values[0], "PCL XL Emulation");

    const char* numbers[] = {".1.3.6.1.2.1.43.13.4.1.5.1.1", ".1.3.6.1.2.1.43.13.4.1.6.1.1"};
    DWORD dw[2] = {};
    EXPECT_TRUE(cb.get<QSnmpRequestdwValue_t>("QSnmpRequestdwValue")(session, 0xA0, numbers, 2, dw,
                                                                     2, &returned, 0, 0));
    EXPECT_EQ(dw[0], 420000u);
    EXPECT_EQ(dw[1], 297000u);
    const std::string counter = maker(".3.2.1.1.1.21.0");
    const char* big[] = {counter.c_str()};
    // 12884901888 is 3 * 2^32. The 32-bit request on the same object has to fail, for its low 32
    // bits are all zero and would pass for a real count of 0.
    ULONGLONG qw = 0;
    EXPECT_TRUE(cb.get<QSnmpRequestqwValue_t>("QSnmpRequestqwValue")(session, 0xA0, big, 1, &qw, 1,
                                                                     &returned, 0, 0));
    EXPECT_EQ(qw, 12884901888ull);
    EXPECT_FALSE(cb.get<QSnmpRequestdwValue_t>("QSnmpRequestdwValue")(session, 0xA0, big, 1, dw, 1,
                                                                      &returned, 0, 0));
    EXPECT_TRUE(cb.get<QSnmpCloseSession_t>("QSnmpCloseSession")(session));
}

TEST(MakerSnmpSilence, AnAgentThatDoesNotAnswerTimesOut) {
    Library cb("tonvexcb.dll");
    MakerScenario scenario;
    // Nothing listens on the port: 200 ms and one retry, so 400 ms at most per request.
    scenario.write(scenarioFor(9, "", R"("timeoutMs": 200, "retries": 1)"));
    HANDLE mib = nullptr;
    ASSERT_TRUE(cb.get<MIBLoadModule_t>("MIBLoadModule")(&mib));
    // Taken before the setup, so any waiting there counts as well.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(cb.get<MIBSetupCommunication_t>("MIBSetupCommunication")(
        mib, "127.0.0.1", "public", ".1.3.6.1.2.1.1.5.0", 0, 0));
    char buffer[256];
    EXPECT_FALSE(cb.get<MIBRequestValue_t>("MIBRequestValue")(mib, 0xA0, buffer, 256, 0));
    const auto took = std::chrono::steady_clock::now() - start;
    // One timeout of 200 ms could not reach 350, so the lower bound shows that the retry took
    // place; it stays under the full 400 to allow for timer rounding. The upper bound leaves room
    // for a slow machine.
    EXPECT_GE(took, std::chrono::milliseconds(350));
    EXPECT_LT(took, std::chrono::milliseconds(1500));
    cb.get<MIBUnloadModule_t>("MIBUnloadModule")(mib);
}
