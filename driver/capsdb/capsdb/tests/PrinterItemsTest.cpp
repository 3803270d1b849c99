// The printer pass of the generated items: the printer's address asked of the device once,
// the web-page button, and the flags taken from the host printer and the machine's registry.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "driver/capsdb/capsdb/CompoundItems.h"
#include "driver/capsdb/capsdb/DataAccessAdapter.h"
#include "driver/capsdb/capsdb/PrinterAddressItem.h"
#include "driver/capsdb/capsdb/PrinterInfoAdapter.h"
#include "driver/capsdb/capsdb/WebPageButtonItem.h"
#include "driver/capsdb/capsdb/tests/CaseText.h"
#include "driver/capsdb/capsdb/tests/DeviceFixture.h"
#include "driver/capsdb/capsdb/tests/GeneratedModel.h"
#include "driver/capsdb/capsdb/tests/PrinterInfoHostFake.h"

namespace {

// The sample printer with what PMGetWinPrnAddr answers for it.
std::string scenario(const std::string& address, const std::string& answers = "{}") {
    // The address is pasted in unescaped, so it must hold no quotes or backslashes. The answers
    // object maps a function name to the code it returns; the tests use 50 to make the address
    // call fail.
    return R"({"printers": [{"name": "QIVS 4536", "address": ")" + address + R"(", "answers": )" +
           answers + "}]}";
}

// Ties a scripted device to a model with one address item and one web-page button. The host fake
// reports the same printer name as the scenario, which lets the lookup succeed. An item asks the
// device at its first read and keeps the result, so a test writes the scenario before that read
// and needs a new item to see another answer.
class PrinterAddressTest : public DeviceFixture {
  protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        host.texts = {{"printer", L"QIVS 4536"}, {"community", L"public"}};
        block = host.block();
        // The fake's handle is really the address of a string and must not be used as a wording
        // database, so the callback is removed. This has to happen before the adapter is made,
        // since it copies the block.
        block.getLangDB = nullptr;
        printerInfo = std::make_unique<PrinterInfoAdapter>(&block);
        makeItems();
    }
    // A model with a new address item and button.
    void makeItems() {
        // Replacing the model drops the earlier items, so both pointers below are set anew and
        // older copies of them must not be used.
        model = generated::loadModel("");
        address = new PrinterAddressItem(printerInfo.get());
        model->addItem(address);
        // The model takes the button over through release(); the member is only a borrowed pointer
        // for the tests.
        button = WebPageButtonItem::create(model.get()).release();
        model->addItem(button);
    }

    PrinterInfoHostFake host;
    CDB_PrinterInfoAccess_S block{};
    // Declared before the model, so it is destroyed after it: the address item was given a pointer
    // to this adapter.
    std::unique_ptr<PrinterInfoAdapter> printerInfo;
    std::unique_ptr<CapsModel> model;
    PrinterAddressItem* address = nullptr;
    WebPageButtonItem* button = nullptr;
};

TEST_F(PrinterAddressTest, TheAddressTheLibraryAnswers) {
    struct Case {
        std::string answered;
        std::wstring address;
    };
    const Case cases[] = {
        {"192.0.2.17", L"192.0.2.17"},
        {"fe80::1%eth0", L"fe80::1"},
        {"fe80::2%3%4", L"fe80::2"},
        {"printer.example.net", L"printer.example.net"},
    };
    // A zone is cut at the first percent sign, so "fe80::2%3%4" gives "fe80::2", while a host name
    // passes unchanged. Each case needs its own item, because an item keeps its first answer.
    for (const Case& c : cases) {
        writeScenarioText(scenario(c.answered));
        PrinterAddressItem item(printerInfo.get());
        // Making the item asks nothing; the first read of the value does, and ends the pending
        // state.
        EXPECT_TRUE(item.isPending());
        EXPECT_EQ(item.currentValue(), c.address) << c.answered;
        EXPECT_FALSE(item.isPending());
        EXPECT_EQ(item.describe()->currentValue, c.address) << c.answered;
    }
}

TEST_F(PrinterAddressTest, AskedOnceAndNotSettable) {
    writeScenarioText(scenario("192.0.2.17", R"({"PMGetWinPrnAddr": 50})"));
    EXPECT_EQ(address->currentValue(), L"");
    // The device would answer now, but the item has already used its one question.
    writeScenarioText(scenario("192.0.2.17"));
    EXPECT_EQ(address->currentValue(), L"") << "a failed first read is not asked again";

    PrinterAddressItem answered(printerInfo.get());
    EXPECT_EQ(answered.currentValue(), L"192.0.2.17");
    writeScenarioText(scenario("192.0.2.99"));
    EXPECT_FALSE(answered.setCurrentValue(L"10.0.0.1", 0)) << "a refused set is no success";
    EXPECT_FALSE(answered.setCurrentValue(L"10.0.0.1", 1));
    EXPECT_EQ(answered.currentValue(), L"192.0.2.17");
    EXPECT_EQ(answered.kindName(), L"string");
    EXPECT_EQ(answered.priority(), 300);
    EXPECT_EQ(answered.dataValueText(7), L"");
    EXPECT_TRUE(answered.staticInfo().name.empty());
}

TEST_F(PrinterAddressTest, AnUnknownPrinterOrNoNameLeavesItEmpty) {
    writeScenarioText(scenario("192.0.2.17"));
    // The adapter from SetUp sees this change, because it fetches the name from the host when it
    // is needed and not when it is made.
    host.texts["printer"] = L"Other printer";
    PrinterAddressItem other(printerInfo.get());
    EXPECT_EQ(other.currentValue(), L"");
    host.texts.erase("printer");
    PrinterAddressItem unnamed(printerInfo.get());
    EXPECT_EQ(unnamed.currentValue(), L"");
    // Without an adapter there is no name to look up, and the item answers empty.
    PrinterAddressItem noAdapter(nullptr);
    EXPECT_EQ(noAdapter.currentValue(), L"");
}

TEST_F(PrinterAddressTest, TheButtonIsDisabledWhileTheAddressIsEmpty) {
    writeScenarioText(scenario("192.0.2.17"));
    model->refreshAll();
    EXPECT_TRUE(address->isPending()) << "a refresh asks nothing";
    // Describing the button evaluates its condition, which reads the address and so puts the
    // question to the device. The answer is not empty, so the button is enabled.
    std::shared_ptr<ItemInfo> info = button->describe();
    EXPECT_FALSE(info->disabled);
    EXPECT_EQ(info->name, L"btn_netpanelview");
    EXPECT_FALSE(address->isPending()) << "the button's condition read the address";

    writeScenarioText(scenario("192.0.2.17", R"({"PMGetWinPrnAddr": 50})"));
    // New items are needed here: the old address item would keep its good answer and leave the
    // button enabled.
    makeItems();
    EXPECT_TRUE(button->describe()->disabled);
    EXPECT_EQ(button->kindName(), L"string");
    EXPECT_EQ(button->priority(), 800);
    // The button carries no value, so a set is refused and reading gives an empty text.
    EXPECT_FALSE(button->setCurrentValue(L"x", 1));
    EXPECT_EQ(button->currentValue(), L"");
}

// The printer pass over a host fake and an empty model document.
struct PrinterPass {
    // The items text is what the model declares before the pass. Tests adjust the host between
    // construction and run(), as the pass reads the host's answers while it generates.
    explicit PrinterPass(const std::string& items = "") : model(generated::loadModel(items)) {
        host.texts = {{"printer", L"Nowhere"}, {"community", L"public"}};
    }
    void run() {
        block = host.block();
        // Taken out for the same reason as in the fixture above: the fake's handle is no real
        // wording database.
        block.getLangDB = nullptr;
        printerInfo = std::make_unique<PrinterInfoAdapter>(&block);
        EXPECT_TRUE(CompoundItems::generatePrinterItems(*model, *printerInfo, dataAccess, L"M"));
    }
    std::wstring value(const wchar_t* name) {
        CapsItem* item = model->findItem(name);
        // The marker tells a missing item from one that exists with an empty value.
        return item ? item->currentValue() : L"(none)";
    }
    PrinterInfoHostFake host;
    CDB_PrinterInfoAccess_S block{};
    // Stands before the model so that it outlives the items generated from it.
    std::unique_ptr<PrinterInfoAdapter> printerInfo;
    DataAccessAdapter dataAccess;
    std::unique_ptr<CapsModel> model;
};

TEST(PrinterPassTest, TheAlwaysMadeItemsInTheirOrder) {
    PrinterPass pass;
    // Whatever the loaded model already holds is skipped, so only the items the pass appended are
    // compared, in their order.
    const size_t before = pass.model->itemList().size();
    pass.run();
    std::vector<std::wstring> added;
    for (size_t i = before; i < pass.model->itemList().size(); ++i)
        added.push_back(pass.model->itemList()[i]->name());
    EXPECT_EQ(added, (std::vector<std::wstring>{
                         L"custommediatype_info", L"colorspec", L"npvportname", L"btn_netpanelview",
                         L"os_spoolformat", L"os_directprinting", L"prvprint", L"qad",
                         L"usercodemaintenance", L"port"}));
    EXPECT_EQ(pass.value(L"colorspec"), L"color");
    // Empty and not "(none)": the item is made, it just has no value here.
    EXPECT_EQ(pass.value(L"custommediatype_info"), L"");
    for (const wchar_t* name : {L"custommediatype_info", L"colorspec", L"os_spoolformat", L"port"})
        EXPECT_TRUE(pass.model->findItem(name)->isHidden()) << narrow(name);
    EXPECT_EQ(pass.model->findItem(L"colorspec")->category(), L"attribute");
    EXPECT_EQ(pass.model->findItem(L"port")->category(), L"feature");
}

TEST(PrinterPassTest, ADeclaredItemWins) {
    // The pass alone would give "color", so "monochrome" shows that the declared item was not
    // replaced.
    PrinterPass pass(generated::attribute("colorspec", "monochrome"));
    pass.run();
    EXPECT_EQ(pass.value(L"colorspec"), L"monochrome");
}

TEST(PrinterPassTest, PortSpoolFormatAndDirectPrinting) {
    struct Case {
        const char* port;  // null: the host does not know it
        int emfAllowed;
        int spooling;
        const wchar_t* portValue;
        const wchar_t* spoolFormat;
        const wchar_t* direct;
    };
    const Case cases[] = {
        {"FILE:", 1, 1, L"fileport", L"emf", L"off"},
        {"file:", 0, 0, L"other", L"raw", L"on"},
        {"FILE: ", 1, 0, L"other", L"emf", L"on"},
        {"", 1, 1, L"other", L"emf", L"off"},
        {nullptr, 1, 1, L"other", L"emf", L"off"},
        {"IP_192.0.2.17", 0, 1, L"other", L"raw", L"off"},
    };
    // Only the exact text "FILE:" is a file port; lower case or a trailing blank makes it "other".
    // The format follows the EMF answer alone, and direct printing is the reverse of spooling: 0
    // gives "on", 1 gives "off".
    for (const Case& c : cases) {
        PrinterPass pass;
        // For a null port the name stays out of the map, so the fake answers null. The result must
        // equal that of an empty port name.
        if (c.port)
            pass.host.texts["port"] = std::wstring(c.port, c.port + strlen(c.port));
        pass.host.emfAllowed = c.emfAllowed;
        pass.host.spooling = c.spooling;
        pass.run();
        const std::string what = c.port ? c.port : "(no port)";
        EXPECT_EQ(pass.value(L"port"), c.portValue) << what;
        EXPECT_EQ(pass.value(L"os_spoolformat"), c.spoolFormat) << what;
        EXPECT_EQ(pass.value(L"os_directprinting"), c.direct) << what;
    }
    PrinterPass noCallbacks;
    // run() would fill the block from the fake, so the adapter is made by hand over a zeroed one.
    // Its defaults, raw and queued, then give "raw" and direct printing "off".
    noCallbacks.block = CDB_PrinterInfoAccess_S{};
    noCallbacks.printerInfo = std::make_unique<PrinterInfoAdapter>(&noCallbacks.block);
    CompoundItems::generatePrinterItems(*noCallbacks.model, *noCallbacks.printerInfo,
                                        noCallbacks.dataAccess, L"M");
    EXPECT_EQ(noCallbacks.value(L"os_spoolformat"), L"raw");
    EXPECT_EQ(noCallbacks.value(L"os_directprinting"), L"off");
    EXPECT_EQ(noCallbacks.value(L"port"), L"other");
}

void setValue(const wchar_t* key, const wchar_t* name, DWORD type, const std::wstring& text) {
    HKEY opened = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &opened, nullptr),
              ERROR_SUCCESS);
    std::vector<BYTE> bytes;
    // The registry takes UTF-16 with the low byte first, so "x" becomes 78 00. Building the bytes
    // by hand keeps this independent of the size of wchar_t, provided each character fits 16 bits.
    // No terminating null is written, and an empty text is stored as zero bytes.
    for (wchar_t c : text) {
        bytes.push_back(static_cast<BYTE>(c & 0xFF));
        bytes.push_back(static_cast<BYTE>(c >> 8));
    }
    ASSERT_EQ(RegSetValueExW(opened, name, 0, type, bytes.data(), static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
    RegCloseKey(opened);
}

TEST(PrinterPassTest, RegisteredCompanionsFromTheRegistry) {
    struct Case {
        const wchar_t* item;
        const wchar_t* key;
        const wchar_t* name;
        DWORD type;
        std::wstring text;  // empty with type 0: nothing written
        const wchar_t* value;
    };
    const wchar_t* preview = L"SOFTWARE\\VELMO\\PreviewQXT";
    const Case cases[] = {
        {L"prvprint", preview, L"EXE", REG_SZ, L"C:\\Preview\\qxt.exe", L"on"},
        {L"prvprint", preview, L"EXE", REG_SZ, L"", L"off"},
        {L"prvprint", preview, L"EXE", REG_EXPAND_SZ, L"%ProgramFiles%\\qxt.exe", L"off"},
        {L"prvprint", preview, L"Exe2", REG_SZ, L"x", L"off"},
        {L"prvprint", preview, L"EXE", 0, L"", L"off"},
        {L"qad", L"SOFTWARE\\VELMO\\QADLib", L"InstallPath", REG_SZ, L"C:\\QAD", L"on"},
        {L"usercodemaintenance", L"SOFTWARE\\VELMO\\tonucode\\Providers", L"ProviderDLL", REG_SZ,
         L"ucp.dll", L"on"},
    };
    // An item is "on" only for a non-empty REG_SZ value under the expected name. An empty text, a
    // REG_EXPAND_SZ, another value name or no value at all each give "off".
    for (const Case& c : cases) {
        // Clears what the case before wrote. Otherwise the EXE value of the first case would still
        // be there in the fourth and fifth, which expect "off". The result is not checked, as the
        // key may not exist yet.
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\VELMO");
        if (c.type != 0)
            setValue(c.key, c.name, c.type, c.text);
        // Made after the registry is written, because the pass looks there while it generates the
        // items.
        PrinterPass pass;
        pass.run();
        EXPECT_EQ(pass.value(c.item), c.value) << narrow(c.item) << " " << narrow(c.text);
    }
}

TEST(PrinterPassTest, ItemsThatNeedTheirPrerequisites) {
    PrinterPass bare;
    bare.run();
    for (const wchar_t* name : {L"papersettings_list", L"chapterpages_setting",
                                L"chapterpages_combination", L"custompapersize_setting"})
        EXPECT_EQ(bare.model->findItem(name), nullptr) << narrow(name);

    // All three prerequisites are declared together, so this shows that the four items appear with
    // them and are missing without them, not which item needs which.
    PrinterPass full(generated::pickOne("papersettings_inputtray", {"tray1"}) +
                     generated::pickOne("chapterpages", {"off", "on"}) +
                     generated::attribute("custompapersize_maxentries", "1"));
    full.run();
    for (const wchar_t* name : {L"papersettings_list", L"chapterpages_setting",
                                L"chapterpages_combination", L"custompapersize_setting"})
        EXPECT_NE(full.model->findItem(name), nullptr) << narrow(name);
}

}  // namespace
