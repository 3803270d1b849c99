// The generated custom paper size registers: the default rows, the display texts they give
// the paper-size options, and what a set or a new default changes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "driver/capsdb/capsdb/CustomPaperSizeSetting.h"
#include "driver/capsdb/capsdb/PickOneItem.h"
#include "driver/capsdb/capsdb/PrinterInfoAdapter.h"
#include "driver/capsdb/capsdb/tests/CaseText.h"
#include "driver/capsdb/capsdb/tests/GeneratedModel.h"
#include "platform/testing/Machine.h"

namespace {

using generated::attribute;
using generated::pickOne;

// Both numbered options can carry a row's text; the unnumbered custompapersize gets none, and the
// tests expect it to stay empty.
std::string paperItem(const std::string& name) {
    return pickOne(name, {"a4", "custompapersize", "custompapersize1", "custompapersize2"});
}

// The last argument lands in the magnification attribute and sets how many decimals a size is
// shown with: 2100 at 1 reads 210.0, 8266 at 3 reads 8.266, 2100 at 0 reads 2100.
std::string sizeRegister(const std::string& name, const std::string& value, int digits) {
    return "<item name='" + name + "' category='feature' type='range' default='" + value +
           "'><range min='0' max='999999' step='1' magnification='" + std::to_string(digits) +
           "'/></item>";
}

// Loads a model whose entry count comes first and the caller's items after it, then makes the
// setting on top. The setting is handed raw pointers to the adapter and the model, so it is
// declared last: members are destroyed in reverse order, and the setting goes before what it
// points at.
struct Fixture {
    explicit Fixture(const std::string& items, const std::string& maxEntries = "2")
        : model(generated::loadModel(attribute("custompapersize_maxentries", maxEntries) + items)) {
        // Making the item already fills the default rows and writes the option texts into the
        // model, so machine settings that affect them must be in place before a Fixture is built.
        item = CustomPaperSizeSetting::create(L"M", &printerInfo, model.get());
    }
    // Reads the text from the model's option, not from the setting, so a test sees what the
    // setting really wrote there. A missing item gives a marker text; the option itself must
    // exist, as its pointer is used unchecked.
    std::wstring displayText(const std::wstring& itemName, const std::wstring& option) {
        auto* paper = dynamic_cast<PickOneItem*>(model->findItem(itemName));
        return paper ? paper->findOption(option)->displayText() : L"(no item)";
    }
    PrinterInfoAdapter printerInfo;  // no wording database
    std::unique_ptr<CapsModel> model;
    std::unique_ptr<CustomPaperSizeSetting> item;
};

TEST(CustomPaperSizeSettingTest, MadeOnlyWithAnAdapterAModelAndAnEntryCount) {
    // A paper item is present, but the custompapersize_maxentries attribute is not, and that alone
    // makes create answer null.
    std::unique_ptr<CapsModel> model = generated::loadModel(paperItem("documentsize"));
    PrinterInfoAdapter printerInfo;
    EXPECT_EQ(CustomPaperSizeSetting::create(L"M", &printerInfo, model.get()), nullptr);
    // The reverse case: an entry count without a single paper item is enough to get a setting.
    Fixture f("");
    EXPECT_EQ(CustomPaperSizeSetting::create(L"M", nullptr, f.model.get()), nullptr);
    EXPECT_EQ(CustomPaperSizeSetting::create(L"M", &printerInfo, nullptr), nullptr);
    ASSERT_NE(f.item, nullptr);
    EXPECT_EQ(f.item->name(), L"custompapersize_setting");
    EXPECT_FALSE(f.item->isHidden());
    // One column for each cell of a row: name, unit, the inch pair, then the millimetre pair.
    EXPECT_EQ(f.item->columns().size(), 6u);
}

TEST(CustomPaperSizeSettingTest, DefaultRowsFromTheRegistersOrTheirFallbacks) {
    struct Case {
        std::string items;
        std::string maxEntries;
        std::wstring value;
    };
    // The entry count decides how many rows are made: 0 and -1 still give an item, but with no
    // rows, and " 1x" counts as 1. In the last case the unit register supplies inch and the width
    // register replaces the fifth cell with 1480, while the other cells keep their fallbacks.
    const Case cases[] = {
        {"", "2",
         L"Custom Paper Size1:mm:8266:11690:2100:2970;Custom Paper Size2:mm:8266:11690:2100:2970;"},
        {"", "0", L""},
        {"", "-1", L""},
        {"", " 1x", L"Custom Paper Size1:mm:8266:11690:2100:2970;"},
        {pickOne("custompapersize_unit_register", {"inch", "mm"}) +
             sizeRegister("custompapersize_width_mm_register", "1480", 1),
         "1", L"Custom Paper Size1:inch:8266:11690:1480:2970;"},
    };
    for (const Case& c : cases) {
        Fixture f(c.items, c.maxEntries);
        ASSERT_NE(f.item, nullptr) << c.maxEntries;
        EXPECT_EQ(f.item->defaultValue(), c.value) << c.maxEntries << c.items;
        // A new item starts with its current value equal to its default.
        EXPECT_EQ(f.item->currentValue(), c.value) << c.maxEntries << c.items;
    }
}

TEST(CustomPaperSizeSettingTest, OptionDisplayTextsFollowTheRows) {
    struct Case {
        std::string registers;
        std::wstring rows;
        std::wstring first;
        std::wstring second;
    };
    // Decimals are looked up separately for each unit and each side, so width and length each need
    // a register of their own.
    const std::string mmAtOne = sizeRegister("custompapersize_width_mm_register", "0", 1) +
                                sizeRegister("custompapersize_length_mm_register", "0", 1);
    const std::string inchAtThree = sizeRegister("custompapersize_width_inch_register", "0", 3) +
                                    sizeRegister("custompapersize_length_inch_register", "0", 3);
    // The unit picks the pair shown: inch takes cells three and four, mm the last two. INCH in
    // capitals is not taken as inch, so 1:2:3:4 shows 3 and 4 as 0.3 x 0.4 mm. Without registers
    // inches get two decimals (8500 gives 85.00) and millimetres one. In the last case the width
    // register has no decimals, giving 2100 beside 297.0, and its default of 0 also becomes the
    // width of the untouched second row.
    const Case cases[] = {
        {mmAtOne, L"Board:mm:8266:11690:2100:2970;Card:mm:0:0:1000:1480;",
         L"Board(210.0 x 297.0 mm)", L"Card(100.0 x 148.0 mm)"},
        {inchAtThree, L"Letter:inch:8266:11690:2100:2970;Card:INCH:1:2:3:4;",
         L"Letter(8.266\" x 11.690\")", L"Card(0.3 x 0.4 mm)"},
        {"", L"Letter:inch:8500:11000:2159:2794;", L"Letter(85.00\" x 110.00\")",
         L"Custom Paper Size2(210.0 x 297.0 mm)"},
        {sizeRegister("custompapersize_width_mm_register", "0", 0), L"A:mm:1:1:2100:2970;",
         L"A(2100 x 297.0 mm)", L"Custom Paper Size2(0 x 297.0 mm)"},
    };
    // A single row leaves the second option with the text of the default rows.
    for (const Case& c : cases) {
        Fixture f(paperItem("documentsize") + c.registers);
        // The second argument 0 means not forced, so the row limit applies; one row for two
        // entries is still accepted.
        ASSERT_TRUE(f.item->setCurrentValue(c.rows, 0));
        EXPECT_EQ(f.displayText(L"documentsize", L"custompapersize1"), c.first) << narrow(c.rows);
        EXPECT_EQ(f.displayText(L"documentsize", L"custompapersize2"), c.second) << narrow(c.rows);
        EXPECT_EQ(f.displayText(L"documentsize", L"custompapersize"), L"") << narrow(c.rows);
    }
}

TEST(CustomPaperSizeSettingTest, SizesUseTheLocalesDecimalSeparator) {
    // Must come before the Fixture, because the texts are formatted while the item is being made.
    // The chosen locale writes a decimal comma.
    platform::setMachineSetting(L"UserLocale", L"1031");
    Fixture f(paperItem("documentsize"));
    EXPECT_EQ(f.displayText(L"documentsize", L"custompapersize1"),
              L"Custom Paper Size1(210,0 x 297,0 mm)")
        << "the first set, while the item is made, writes the texts";
}

// Rewriting goes by item name. These four and documentsize are covered, while otherpapersize
// offers the same options and keeps its empty text.
TEST(CustomPaperSizeSettingTest, EveryPaperItemOfTheModelIsRewritten) {
    Fixture f(paperItem("printsize") + paperItem("perfectbinding_printsize") +
              paperItem("perfectbinding_cutpos_finishing_size") +
              paperItem("papersettings_papersize") + paperItem("otherpapersize"));
    for (const wchar_t* name :
         {L"printsize", L"perfectbinding_printsize", L"perfectbinding_cutpos_finishing_size",
          L"papersettings_papersize"})
        EXPECT_EQ(f.displayText(name, L"custompapersize2"), L"Custom Paper Size2(210.0 x 297.0 mm)")
            << narrow(name);
    EXPECT_EQ(f.displayText(L"otherpapersize", L"custompapersize2"), L"");
}

TEST(CustomPaperSizeSettingTest, ASizeThatIsNoNumberStopsOnlyThatItemsTexts) {
    Fixture f(paperItem("documentsize") + paperItem("printsize"));
    // The rows are stored as given, because the cells are not checked for being numbers. The texts
    // are written row by row: A is done before the conversion of "wide" fails, so the second
    // option keeps its earlier text.
    ASSERT_TRUE(f.item->setCurrentValue(L"A:mm:1:1:1000:1000;B:mm:1:1:wide:1000;", 0));
    EXPECT_EQ(f.item->currentValue(), L"A:mm:1:1:1000:1000;B:mm:1:1:wide:1000;");
    EXPECT_EQ(f.displayText(L"documentsize", L"custompapersize1"), L"A(100.0 x 100.0 mm)");
    EXPECT_EQ(f.displayText(L"documentsize", L"custompapersize2"),
              L"Custom Paper Size2(210.0 x 297.0 mm)");
    // The failure ends the work on documentsize alone; printsize is still visited and gets its
    // first text.
    EXPECT_EQ(f.displayText(L"printsize", L"custompapersize1"), L"A(100.0 x 100.0 mm)");
}

// A refused text is answered as a failure, so the host does not take it as stored.
TEST(CustomPaperSizeSettingTest, RefusedTextsChangeNothingAndAnswerFalse) {
    Fixture f(paperItem("documentsize"));
    const std::wstring before = f.item->currentValue();
    const wchar_t* texts[] = {
        L"A:mm:1:1:1000;",                                             // five cells
        L"A:mm:1:1:1000:1000;B:mm:1:1:1000:1000;C:mm:1:1:1000:1000;",  // three rows of two
        L"A:mm:1:1:1000:1000;B:mm:1:1:1000:1000;C:mm:1:1:1000:1000;D:mm:1:1:1000:1000;",
        L"garbage",
    };
    // The value and the option text are both checked after each refusal, as a set that failed
    // halfway could leave the two out of step.
    for (const wchar_t* text : texts) {
        EXPECT_FALSE(f.item->setCurrentValue(text, 0)) << narrow(text);
        EXPECT_EQ(f.item->currentValue(), before) << narrow(text);
        EXPECT_EQ(f.displayText(L"documentsize", L"custompapersize1"),
                  L"Custom Paper Size1(210.0 x 297.0 mm)")
            << narrow(text);
    }
    // Forcing lifts the row limit and nothing else: a text that does not split into rows is
    // refused either way.
    EXPECT_FALSE(f.item->setCurrentValue(L"garbage", 1)) << "forced, but no rows";
    EXPECT_EQ(f.item->currentValue(), before);
    EXPECT_TRUE(f.item->setCurrentValue(texts[1], 1));
    EXPECT_EQ(f.item->currentValue(), texts[1]) << "forced: the row limit does not apply";
}

TEST(CustomPaperSizeSettingTest, ANewDefaultOverwritesOnlyTheRowsThereAre) {
    Fixture f(paperItem("documentsize"));
    const std::wstring three = L"A:mm:1:1:1000:1000;B:inch:2:2:2000:2000;C:mm:3:3:3000:3000;";
    // Unlike an unforced setCurrentValue, a default with too many rows is accepted: the two
    // existing rows are overwritten and the third is dropped.
    EXPECT_TRUE(f.item->setDefaultValue(three));
    EXPECT_EQ(f.item->defaultValue(), L"A:mm:1:1:1000:1000;B:inch:2:2:2000:2000;");
    // Setting the default also moves the current value along with it.
    EXPECT_EQ(f.item->currentValue(), f.item->defaultValue());
    // Fewer rows than there are replace just the leading ones: Z takes the place of A, and B stays
    // from the call before.
    EXPECT_TRUE(f.item->setDefaultValue(L"Z:mm:9:9:9000:9000;"));
    EXPECT_EQ(f.item->defaultValue(), L"Z:mm:9:9:9000:9000;B:inch:2:2:2000:2000;");
    // Three cells do not make a row, so the call fails and the rows stay as they were.
    EXPECT_FALSE(f.item->setDefaultValue(L"Z:mm:9;"));
    EXPECT_EQ(f.item->defaultValue(), L"Z:mm:9:9:9000:9000;B:inch:2:2:2000:2000;");
}

TEST(CustomPaperSizeSettingTest, WithoutTheWordingDatabaseTheUnitIsMm) {
    // The fixture's adapter has no wording database to supply a unit text, so the built-in one is
    // used.
    Fixture f("");
    EXPECT_EQ(f.item->millimetreUnit(), L"mm");
}

}  // namespace
