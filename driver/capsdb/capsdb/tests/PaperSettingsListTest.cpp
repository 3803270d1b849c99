// The generated paper settings list: rows that follow the selectable trays on every read,
// the cells it fills in, and the device's tray papers replacing it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "driver/capsdb/capsdb/PaperSettingsList.h"
#include "driver/capsdb/capsdb/TableRowLimit.h"
#include "driver/capsdb/capsdb/tests/CaseText.h"
#include "driver/capsdb/capsdb/tests/GeneratedModel.h"

namespace {

using generated::attribute;
using generated::pickOne;
using generated::rowsOf;

// These options decide which device entries qualify later on: "letter" and "transparency" are in
// neither list.
const std::string kPapers = pickOne(
    "papersettings_papersize", {"unspecified", "a4", "a3", "custompapersize", "custompapersize1"});
const std::string kMedia = pickOne("papersettings_mediatype", {"unspecified", "plain", "thick"});

// tray3 is selectable only while "option_tray3" is "installed".
std::string model(const std::string& outOfAuto) {
    std::string items = pickOne("option_tray3", {"installed", "notinstalled"}) +
                        pickOne("papersettings_inputtray",
                                {"tray1", "tray2", "tray3!option_tray3=notinstalled", "bypass"}) +
                        kPapers + kMedia;
    // An empty text leaves the item out of the model altogether, instead of adding it with an
    // empty value.
    if (!outOfAuto.empty())
        items += attribute("outofautotraylist", outOfAuto);
    return items;
}

// The list reads the model again on each access, so the model is declared first and destroyed
// last.
struct Fixture {
    // The member model hides the function of that name, hence the leading colons in the call.
    explicit Fixture(const std::string& outOfAuto = "")
        : model(generated::loadModel(::model(outOfAuto))) {
        list = PaperSettingsList::create(model.get());
    }
    std::unique_ptr<CapsModel> model;
    std::unique_ptr<PaperSettingsList> list;
};

// The row expected for a tray with nothing stored. The last cell is on for a tray named in
// outofautotraylist.
TableRow trayRow(const std::wstring& tray, const wchar_t* skipped = L"off") {
    return {tray, L"unspecified", L"lef", L"unspecified", skipped};
}

TEST(PaperSettingsListTest, OnlyForAModelWithAnInputTrayItem) {
    // Paper and media items alone are not enough; without papersettings_inputtray nothing is
    // created.
    std::unique_ptr<CapsModel> model = generated::loadModel(kPapers + kMedia);
    EXPECT_EQ(PaperSettingsList::create(model.get()), nullptr);
    EXPECT_EQ(PaperSettingsList::create(nullptr), nullptr);
}

TEST(PaperSettingsListTest, TheItemAndItsRowLimit) {
    Fixture f;
    ASSERT_NE(f.list, nullptr);
    EXPECT_EQ(f.list->name(), L"papersettings_list");
    EXPECT_EQ(f.list->category(), L"feature");
    EXPECT_FALSE(f.list->isHidden());
    EXPECT_EQ(f.list->priority(), 0);
    EXPECT_EQ(f.list->columns(),
              (std::vector<std::wstring>{L"papersettings_inputtray", L"papersettings_papersize",
                                         L"papersettings_feeddirection", L"papersettings_mediatype",
                                         L"papersettings_outofautotray"}));
    std::shared_ptr<ItemInfo> info = f.list->describe();
    auto* table = dynamic_cast<TableInfo*>(info->kindData.get());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->maxRows, 4) << "every tray option counts, the constrained one too";
    EXPECT_EQ(table->minRows, 0);
}

TEST(PaperSettingsListTest, RowsFromTheTraysMarkTheOutOfAutoTrays) {
    struct Case {
        std::string outOfAuto;
        TableRows rows;
    };
    // The list of trays is split at colons. A name that is no tray option, such as nosuchtray,
    // adds no row and changes none.
    const Case cases[] = {
        {"", {trayRow(L"tray1"), trayRow(L"tray2"), trayRow(L"tray3"), trayRow(L"bypass")}},
        {"tray2:bypass",
         {trayRow(L"tray1"), trayRow(L"tray2", L"on"), trayRow(L"tray3"),
          trayRow(L"bypass", L"on")}},
        {"bypass:nosuchtray",
         {trayRow(L"tray1"), trayRow(L"tray2"), trayRow(L"tray3"), trayRow(L"bypass", L"on")}},
    };
    for (const Case& c : cases) {
        Fixture f(c.outOfAuto);
        EXPECT_EQ(rowsOf(*f.list), c.rows) << c.outOfAuto;
        // The default value is the text of the same rows, so the out-of-auto marks are part of it.
        EXPECT_EQ(f.list->defaultValue(), joinTableText(c.rows)) << c.outOfAuto;
    }
}

TEST(PaperSettingsListTest, ThreeSelectableTraysReadAsThreeRows) {
    Fixture f("tray1:bypass");
    // The second argument 0 is a normal set; 1 forces it. The list itself is not touched here, yet
    // its next read has one row less.
    ASSERT_TRUE(f.model->findItem(L"option_tray3")->setCurrentValue(L"notinstalled", 0));
    EXPECT_EQ(rowsOf(*f.list),
              (TableRows{trayRow(L"tray1", L"on"), trayRow(L"tray2"), trayRow(L"bypass", L"on")}));
}

TEST(PaperSettingsListTest, StoredRowsFollowTheTrayOptions) {
    Fixture f;
    // Row 1 names no tray option and row 3 repeats bypass, so only rows 2 and 0 can survive, in
    // the order of the options. The trays without a stored row get the default one.
    const TableRows stored = {
        {L"bypass", L"a3", L"sef", L"thick", L"on"},
        {L"gone", L"a4", L"lef", L"plain", L"off"},
        {L"tray3", L"a4", L"sef", L"plain", L"off"},
        {L"bypass", L"a4", L"lef", L"plain", L"off"},
    };
    ASSERT_TRUE(f.list->setCurrentValue(joinTableText(stored), 0));
    EXPECT_EQ(rowsOf(*f.list),
              (TableRows{trayRow(L"tray1"), trayRow(L"tray2"), stored[2], stored[0]}))
        << "option order; a tray that is no option is gone; the first row of a tray wins";

    // The tray is ruled out afterwards: its row drops out at the next read, and comes back
    // with its cells once the tray can be chosen again.
    ASSERT_TRUE(f.model->findItem(L"option_tray3")->setCurrentValue(L"notinstalled", 0));
    EXPECT_EQ(rowsOf(*f.list), (TableRows{trayRow(L"tray1"), trayRow(L"tray2"), stored[0]}));
    ASSERT_TRUE(f.model->findItem(L"option_tray3")->setCurrentValue(L"installed", 0));
    EXPECT_EQ(rowsOf(*f.list)[2], stored[2]);
    // Reading never rewrites the remembered text. It still has the rows for gone and the second
    // bypass, and this is what lets the tray3 row return with its cells.
    EXPECT_EQ(f.list->rememberedText(), joinTableText(stored));
}

TEST(PaperSettingsListTest, CellsFilledInAndCustomSizesWithoutFeedDirection) {
    struct Case {
        TableRow given;
        TableRow read;
    };
    // An empty size or media type becomes unspecified. The feed direction is emptied for
    // custompapersize alone or followed by digits only, so 12 qualifies while A and 1a do not.
    // custompapersize12 is no option of the model but stays, since a set does not check sizes
    // against the options.
    const Case cases[] = {
        {{L"tray1", L"", L"sef", L"plain", L"off"},
         {L"tray1", L"unspecified", L"sef", L"plain", L"off"}},
        {{L"tray1", L"a4", L"sef", L"", L"off"}, {L"tray1", L"a4", L"sef", L"unspecified", L"off"}},
        {{L"tray1", L"custompapersize", L"sef", L"plain", L"off"},
         {L"tray1", L"custompapersize", L"", L"plain", L"off"}},
        {{L"tray1", L"custompapersize12", L"lef", L"plain", L"off"},
         {L"tray1", L"custompapersize12", L"", L"plain", L"off"}},
        {{L"tray1", L"custompapersizeA", L"lef", L"plain", L"off"},
         {L"tray1", L"custompapersizeA", L"lef", L"plain", L"off"}},
        {{L"tray1", L"custompapersize1a", L"lef", L"plain", L"off"},
         {L"tray1", L"custompapersize1a", L"lef", L"plain", L"off"}},
    };
    for (const Case& c : cases) {
        Fixture f;
        ASSERT_TRUE(f.list->setCurrentValue(joinTableText({c.given}), 0));
        // The given row is for tray1, the first option, so it is read back at the front.
        EXPECT_EQ(rowsOf(*f.list).front(), c.read) << narrow(c.given[1] + L"/" + c.given[3]);
    }
}

TEST(PaperSettingsListTest, TextsThatDoNotParseGiveTheTrayRows) {
    Fixture f;
    // Taken before anything is set, so it is the text built from the trays alone.
    const std::wstring trays = f.list->currentValue();
    // The table has five columns; these rows have four cells, six cells and one. Each set still
    // succeeds, and the value falls back to the tray rows.
    const wchar_t* texts[] = {L"tray1:a4:lef:plain;", L"tray1:a4:lef:plain:off:x;", L"tray1"};
    for (const wchar_t* text : texts) {
        ASSERT_TRUE(f.list->setCurrentValue(text, 0));
        EXPECT_EQ(f.list->currentValue(), trays) << narrow(text);
    }
}

// A tray table whose row limit is below the tray count refuses every set, and says so.
TEST(PaperSettingsListTest, ARefusedRebuildAnswersFalseAndKeepsTheText) {
    std::unique_ptr<CapsModel> trays = generated::loadModel(::model(""));
    TableRowLimitList limits;
    // Allows at most one row, while the model has four tray options.
    limits.push_back(std::make_unique<TableRowLimit>(0, 1, false, ConstraintList()));
    CompoundTableItem table(L"traylist", L"feature", false, {L"tray", L"paper"}, std::move(limits),
                            trays.get());
    // The text has a single row and would fit the limit; it is the rows rebuilt for the trays that
    // do not. The refused text is not remembered either.
    EXPECT_FALSE(table.setCurrentValue(L"tray1:a4;", 0));
    EXPECT_EQ(table.rememberedText(), L"");
    EXPECT_TRUE(table.setCurrentValue(L"tray1:a4;", 1)) << "forced: only remembered";
    EXPECT_EQ(table.rememberedText(), L"tray1:a4;");
}

TEST(PaperSettingsListTest, AForcedTextIsRememberedUncheckedAndRebuiltOnRead) {
    Fixture f;
    // Holds a row for a tray that does not exist, which a forced set keeps in the remembered text
    // and the next read leaves out.
    const std::wstring text = L"bypass:a3:sef:thick:on;gone:a4:lef:plain:off;";
    ASSERT_TRUE(f.list->setValueText(text, 1));
    EXPECT_EQ(f.list->rememberedText(), text);
    // bypass is the last tray option, so its row is read back at the end.
    EXPECT_EQ(rowsOf(*f.list).back(), (TableRow{L"bypass", L"a3", L"sef", L"thick", L"on"}));
}

TEST(PaperSettingsListTest, SetDefaultValueKeepsWhatTheTableTook) {
    Fixture f;
    // One row for four trays: the default stays this text as given and is not filled up with the
    // other trays.
    const std::wstring text = L"tray2:a3:sef:thick:off;";
    EXPECT_TRUE(f.list->setDefaultValue(text));
    EXPECT_EQ(f.list->defaultValue(), text);
    EXPECT_TRUE(f.list->setDefaultValue(L"not a table"));
    EXPECT_EQ(f.list->defaultValue(), L"not a table") << "the rows built from the trays were taken";
}

// Has no base class, because applyDeviceEntries needs nothing from a provider but getTrayPapers.
struct DeviceFake {
    std::vector<SettingsEntry> entries;
    int asked = 0;
    bool getTrayPapers(std::vector<SettingsEntry>* list) {
        // Counts the calls, so a test can show that the device is asked once for each update.
        ++asked;
        *list = entries;
        return true;
    }
};

TEST(PaperSettingsListTest, DeviceEntriesTheModelCanHoldReplaceTheList) {
    Fixture f("tray2");
    // The model takes the item over and f.list is null from here on, so the test looks the list up
    // by name.
    f.model->addItem(f.list.release());
    DeviceFake device;
    // Both entries for tray1 fail, one by its media type and one by its paper size, so tray1 gets
    // its default row. tray3 has a custom size and loses its feed direction. The last cell is on
    // if the entry says so, as for bypass, or if outofautotraylist names the tray, as for tray2
    // with its false.
    device.entries = {
        {L"bypass", L"a3", L"sef", L"thick", true},
        {L"tray2", L"a4", L"xyz", L"plain", false},
        {L"tray1", L"a4", L"lef", L"transparency", false},
        {L"tray9", L"a4", L"lef", L"plain", false},
        {L"tray1", L"letter", L"lef", L"plain", false},
        {L"tray3", L"custompapersize", L"sef", L"plain", false},
    };
    EXPECT_TRUE(PaperSettingsList::applyDeviceEntries(f.model.get(), &device));
    EXPECT_EQ(device.asked, 1);
    CapsItem* list = f.model->findItem(L"papersettings_list");
    EXPECT_EQ(rowsOf(*list), (TableRows{
                                 trayRow(L"tray1"),
                                 {L"tray2", L"a4", L"xyz", L"plain", L"on"},
                                 {L"tray3", L"custompapersize", L"", L"plain", L"off"},
                                 {L"bypass", L"a3", L"sef", L"thick", L"on"},
                             }))
        << "media type, paper size or tray that are no option leave the entry out; the feed "
           "direction is taken as reported";

    // An empty answer is still an answer: the rows taken over before are dropped, not kept.
    device.entries.clear();
    EXPECT_TRUE(PaperSettingsList::applyDeviceEntries(f.model.get(), &device));
    EXPECT_EQ(list->currentValue(), list->defaultValue()) << "no entries: the trays alone";
}

TEST(PaperSettingsListTest, DeviceEntriesWithoutProviderOrItems) {
    // A typed null pointer, because a bare nullptr would not tell which provider type is meant.
    DeviceFake* none = nullptr;
    Fixture f;
    EXPECT_FALSE(PaperSettingsList::applyDeviceEntries(f.model.get(), none));

    // Without the media-type item nothing qualifies; the list is set to no rows.
    std::unique_ptr<CapsModel> model =
        generated::loadModel(pickOne("papersettings_inputtray", {"tray1", "tray2"}) + kPapers);
    // The list can be made without the media type item, since creating it depends on the input
    // tray item.
    model->addItem(PaperSettingsList::create(model.get()).release());
    CapsItem* list = model->findItem(L"papersettings_list");
    // Stores a row that differs from the default in each cell after the tray, so the check below
    // shows that it was replaced.
    ASSERT_TRUE(list->setCurrentValue(L"tray2:a4:sef:plain:on;", 0));
    DeviceFake device;
    device.entries = {{L"tray1", L"a4", L"lef", L"plain", false}};
    // The call succeeds although its only entry was left out; false is the answer for a missing
    // provider, not for an empty result.
    EXPECT_TRUE(PaperSettingsList::applyDeviceEntries(model.get(), &device));
    EXPECT_EQ(rowsOf(*list), (TableRows{trayRow(L"tray1"), trayRow(L"tray2")}));
}

}  // namespace
