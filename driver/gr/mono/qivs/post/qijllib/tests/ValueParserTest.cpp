// The value parsers, called through the variable table as the reader calls them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "driver/gr/mono/qivs/post/qijllib/qijlcmd.h"
#include "driver/gr/mono/qivs/post/qijllib/tests/ReaderFixture.h"

namespace {

// Checks how value text becomes stored codes, numbers and strings when it goes in through the
// variable table. A test calls set, which finds the row for a name and runs that row's parser with
// that row's keyword list; 0 means accepted and -1 refused. The test then reads the outcome
// through g or d, or from the parser's tray table and paper feed list, and a refused value must
// normally leave the old one in place. Several tests make calls in sequence, so later expectations
// depend on what earlier calls stored.
class ValueParserTest : public ReaderFixture {
  protected:
    // Returns -2 for a name without a row, a result these tests expect from no parser, so a failed
    // lookup cannot pass as a refusal. EXPECT_NE is used because ASSERT_NE cannot return from a
    // function that yields a value.
    int set(const char* name, const char* value) {
        const PJLVARIABLE* row = PJL_FindVariable(name);
        EXPECT_NE(row, nullptr) << name;
        return row ? row->parser(parser, name, value, row->keywords) : -2;
    }
    GLOBALQIJL& g() { return parser->global; }
    QIJLDATA& d() { return parser->data; }
};

// A minus sign passes the character check anywhere, but conversion stops where the number ends:
// "12-3" gives 12 and "--5" gives 0, both accepted. Only a foreign character, as in "3x", refuses
// the value.
TEST_F(ValueParserTest, NumbersFollowTheAtoiRuleAndTheFieldWidth) {
    struct Case {
        const char* value;
        int result;
        DWORD copies;
    } cases[] = {{"3", 0, 3}, {"3x", -1, 1}, {"-", 0, 0}, {"12-3", 0, 12}, {"", 0, 0},
                 {"--5", 0, 0}, {"-7", 0, static_cast<DWORD>(-7)}};
    for (const Case& c : cases) {
        // Restored for each case so that the refused "3x" must show 1, not a number left by the
        // case before.
        g().COPIES = 1;
        EXPECT_EQ(set("COPIES", c.value), c.result) << c.value;
        EXPECT_EQ(g().COPIES, c.copies) << c.value;
    }
    EXPECT_EQ(set("WMKFONTCOLORRED", "300"), 0);
    // The field keeps the low 8 bits: 300 - 256 = 44. WMKFONTPOINT below keeps 16 bits: 70000 -
    // 65536 = 4464. Neither overflow is refused.
    EXPECT_EQ(d().WMKINFO.WMKFONTCOLORRED, 44);
    EXPECT_EQ(set("WMKFONTPOINT", "70000"), 0);
    EXPECT_EQ(d().WMKINFO.WMKFONTPOINT, 4464);
    EXPECT_EQ(set("WMKANGLE", "-45"), 0);
    EXPECT_EQ(d().WMKINFO.WMKANGLE, -45);
}

TEST_F(ValueParserTest, AnInvalidNumberWarnsOnceAndKeepsTheField) {
    EXPECT_EQ(set("COPIES", "3x"), -1);
    // The literal has to match the logged text letter for letter, and the label comes after the
    // message, behind CR LF.
    EXPECT_NE(log().find("unknowun PJL value (cmd=COPIES, value=3x)\r\n[Warning] "),
              std::string::npos)
        << log();
    EXPECT_EQ(set("TOPCUT", "1a"), -1);  // a member that warns without CR LF
    EXPECT_NE(log().find("unknowun PJL value (cmd=TOPCUT, value=1a)[Warning] "), std::string::npos)
        << log();
}

TEST_F(ValueParserTest, BrushMagnificationTakesOneToThirtyTwoSilently) {
    // One value from each side of the range; the field must still hold its starting 1 after both.
    for (const char* refused : {"33", "0"}) {
        EXPECT_EQ(set("BRUSHMAGNIFICATION", refused), -1) << refused;
        EXPECT_EQ(g().BRUSHMAGNIFICATION, 1) << refused;
    }
    EXPECT_EQ(log(), "");
    EXPECT_EQ(set("BRUSHMAGNIFICATION", "32"), 0);
    EXPECT_EQ(g().BRUSHMAGNIFICATION, 32);
}

TEST_F(ValueParserTest, KeywordsMatchWholeAndCaseSensitive) {
    struct Case {
        const char* value;
        int result;
        BYTE duplex;
    } cases[] = {{"ON", 0, 1}, {"OFF", 0, 2}, {"on", -1, 2}, {"\"ON\"", -1, 2}, {"ONX", -1, 2}};
    for (const Case& c : cases) {
        // ON would store 1, so starting from 2 shows that "on", "\"ON\"" and "ONX" stored nothing.
        d().DUPLEX = 2;
        EXPECT_EQ(set("DUPLEX", c.value), c.result) << c.value;
        EXPECT_EQ(d().DUPLEX, c.duplex) << c.value;
    }
    // QCS shares code 2 with OFF, which is why turning 2 back into a keyword in
    // VariableTableTest.cpp gives OFF.
    EXPECT_EQ(set("EMUCHANGEAFTER", "QCS"), 0);
    EXPECT_EQ(g().EMUCHANGEAFTER, 2);
}

// One variable feeds two fields: SPEEDP1 puts 23 in SPEEDPNUP while NUP reads 1, and 4IN1P1 puts 4
// in NUP.
TEST_F(ValueParserTest, SpeedNupGoesToItsOwnField) {
    EXPECT_EQ(set("NUP", "SPEEDP1"), 0);
    EXPECT_EQ(g().SPEEDPNUP, 23);
    EXPECT_EQ(d().NUPPARAM.NUP, 1);
    EXPECT_EQ(set("NUP", "4IN1P1"), 0);
    EXPECT_EQ(d().NUPPARAM.NUP, 4);
}

TEST_F(ValueParserTest, TwinColourIsStoredAsColourWithItsMark) {
    EXPECT_EQ(set("COLORSELECT", "TWIN"), 0);
    EXPECT_EQ(d().COLORSELECT, 1);
    EXPECT_EQ(d().COLORSELECTTWIN, 1);
    // A later MONO has to move the mark to 2 as well, or the job would still look like twin
    // colour.
    EXPECT_EQ(set("COLORSELECT", "MONO"), 0);
    EXPECT_EQ(d().COLORSELECT, 2);
    EXPECT_EQ(d().COLORSELECTTWIN, 2);
}

TEST_F(ValueParserTest, VariablesWithoutAnObjectSetEveryObject) {
    EXPECT_EQ(set("CLUMINOSITY", "10"), 0);
    // The order matters: the general value fills all four objects first, then the image alone is
    // replaced. The other way round, 10 would overwrite the 20.
    EXPECT_EQ(set("IMAGELUMIOBJ", "20"), 0);
    EXPECT_EQ(d().COLORMODE.objects[kQijlImage].LUMIOBJ, 20);
    for (int kind : {kQijlText, kQijlFill, kQijlLine})
        EXPECT_EQ(d().COLORMODE.objects[kind].LUMIOBJ, 10) << kind;
    EXPECT_EQ(set("QCMM", "TONE"), 0);
    for (const ICM& icm : d().ICMPARAM.objects)
        EXPECT_EQ(icm.CMMOBJ, 3);
}

// The terminator counts towards the capacity. USERID takes 14 characters after its quotes are
// removed and refuses 15, keeping the earlier text; AUTHENTICATIONUSERNAME takes 218 and refuses
// 219.
TEST_F(ValueParserTest, TextsMustBeShorterThanTheirCapacity) {
    const std::string fourteen(14, 'u');
    EXPECT_EQ(set("USERID", ("\"" + fourteen + "\"").c_str()), 0);
    EXPECT_STREQ(g().USERID, fourteen.c_str());
    EXPECT_EQ(set("USERID", ("\"" + fourteen + "v\"").c_str()), -1);
    EXPECT_STREQ(g().USERID, fourteen.c_str());
    EXPECT_EQ(set("USERID", "\""), -1);
    EXPECT_EQ(set("USERCODE", "12345678901"), -1);
    EXPECT_EQ(g().USERCODEGIVEN, 1);  // set before the copy, kept when it is refused
    EXPECT_EQ(set("AUTHENTICATIONUSERNAME", std::string(218, 'n').c_str()), 0);
    EXPECT_EQ(set("AUTHENTICATIONUSERNAME", std::string(219, 'n').c_str()), -1);
}

// The inner quote goes as well as the outer pair, so pro"file.icc becomes profile.icc, and the one
// path reaches every ICM object.
TEST_F(ValueParserTest, ProfilePathsLoseEveryQuote) {
    EXPECT_EQ(set("COLORPROFILE", "\"C:\\pro\"file.icc\""), 0);
    for (const ICM& icm : d().ICMPARAM.objects)
        EXPECT_STREQ(icm.COLORPROFILE, "C:\\profile.icc");
    EXPECT_EQ(set("DITHERFILE", std::string(260, 'p').c_str()), -1);
    EXPECT_EQ(set("DITHERFILE", std::string(259, 'p').c_str()), 0);
}

// Trays run from 1 to 8 and chapter pages from 1 to 100, stored at the number less one. Names out
// of range still find their prefix row, so the parser itself must refuse them with -1.
TEST_F(ValueParserTest, NumberedNamesAreCheckedForTheirRange) {
    const PJLKEYWORD* trays = PJL_KeywordsOf("TRAY");
    struct Case {
        const char* name;
        const char* value;
        int result;
    } cases[] = {{"CHAPTERPRINTTRAY9", "TRAY1", -1}, {"CHAPTERPRINTTRAY0", "TRAY1", -1},
                 {"CHAPTERPRINTTRAY", "TRAY1", -1},  {"CHAPTERPRINTTRAYX", "TRAY1", -1},
                 {"CHAPTERPRINTTRAY8", "TRAY2", 0},  {"CHAPTERPAGE100", "COPY", 0},
                 {"CHAPTERPAGE101", "COPY", -1},     {"CHAPTERPAGESTART7", "12", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(set(c.name, c.value), c.result) << c.name;
    EXPECT_NE(trays, nullptr);
    EXPECT_EQ(g().CHAPTERPRINTTRAY[7], 2);
    EXPECT_EQ(g().chapterPages[99].CHAPTERPAGE, 2);
    EXPECT_EQ(g().chapterPages[6].CHAPTERPAGESTART, 12);
}

// The number in the name picks the entry within its group, counted from 1: TRAYPAPER3 lands at
// kQijlTrayFirst + 2.
TEST_F(ValueParserTest, TrayTableEntriesFollowTheirSourceNames) {
    EXPECT_EQ(set("TRAYPAPER3", "A3"), 0);
    EXPECT_EQ(set("LCTPAPERMEDIA2", "THICK"), 0);
    EXPECT_EQ(set("MANUALLOCKSTATUS", "ON"), 0);
    EXPECT_EQ(set("ROLLPAPERORIENT3", "SIDEWAYS"), -1);
    const TRAYENTRY* trays = parser->selection.trays;
    EXPECT_EQ(trays[kQijlTrayFirst + 2].paperSize, 6);
    EXPECT_EQ(trays[kQijlLctFirst + 1].mediaType, 3);
    EXPECT_EQ(trays[kQijlManualEntry].lockStatus, 1);
    EXPECT_EQ(g().ROLLPAPERNUMBER, 3);  // stored although the keyword is unknown
    EXPECT_EQ(PJL_TrayEntryOfCode(13), kQijlManualEntry);
    EXPECT_EQ(PJL_TrayEntryOfCode(12), kQijlMultiEntry);
    EXPECT_EQ(PJL_TrayEntryOfCode(16), -1);
}

TEST_F(ValueParserTest, MediaNamesAndTheirCharacterSets) {
    EXPECT_EQ(set("MEDIA2NAME", "\"Heavy gloss\""), 0);
    EXPECT_STREQ(g().mediaNames[1].MEDIANAME, "Heavy gloss");
    EXPECT_EQ(set("MEDIA2NAMECHARSET", "932"), 0);
    EXPECT_EQ(g().mediaNames[1].MEDIANAMECHARSET, 932);
    EXPECT_EQ(set("MEDIA2NAMECHARSET", "x"), -1);
    EXPECT_EQ(log(), "");  // refused without a message
    // Refused even though PLAIN heads the keyword list of this row.
    EXPECT_EQ(set("MEDIATYPE2", "PLAIN"), -1);
}

// Items are split at "/" and size from feed at "+", with S stored as 1 and L as 2. Calls append to
// one list, and items before a bad one stay: "A3+S/B" returns -1 yet adds A3 as the third node.
TEST_F(ValueParserTest, PaperFeedingStatusAppendsKnownSizes) {
    EXPECT_EQ(set("PAPERFEEDINGSTATUS", "A4+S/LETTER+L"), 0);
    ASSERT_NE(parser->paperFeedList, nullptr);
    EXPECT_EQ(parser->paperFeedList->paperSize, 11);
    EXPECT_EQ(parser->paperFeedList->feed, 1);
    ASSERT_NE(parser->paperFeedList->next, nullptr);
    EXPECT_EQ(parser->paperFeedList->next->paperSize, 4);
    EXPECT_EQ(parser->paperFeedList->next->feed, 2);
    EXPECT_EQ(set("PAPERFEEDINGSTATUS", "A3+S/B"), -1);
    ASSERT_NE(parser->paperFeedList->next->next, nullptr);
    EXPECT_EQ(parser->paperFeedList->next->next->paperSize, 6);
    EXPECT_EQ(parser->paperFeedList->next->next->next, nullptr);
    // The exact keyword wins over a longer one with the same start.
    EXPECT_EQ(set("PAPERFEEDINGSTATUS", "INCH13x19+L"), 0);
    EXPECT_EQ(parser->paperFeedList->next->next->next->paperSize, 56);
}

// "//" separates the pairs and "+" the two names within a pair; the nodes keep the order of the
// text.
TEST_F(ValueParserTest, FontTablesBuildPairsInOrder) {
    EXPECT_EQ(set("SUBFONTTABLE", "\"Arial+Helvetica//Times+Roman\""), 0);
    const SUBFONTTABLE* sub = d().FONTPARAM.SUBFONTTABLE;
    ASSERT_NE(sub, nullptr);
    EXPECT_STREQ(sub->fontName, "Arial");
    EXPECT_STREQ(sub->substituteName, "Helvetica");
    ASSERT_NE(sub->next, nullptr);
    EXPECT_STREQ(sub->next->fontName, "Times");
    EXPECT_EQ(sub->next->next, nullptr);
    EXPECT_EQ(set("DEVFONTID", "12+Mincho"), 0);
    ASSERT_NE(d().FONTPARAM.DEVFONTID, nullptr);
    EXPECT_EQ(d().FONTPARAM.DEVFONTID->fontId, 12);
    EXPECT_EQ(set("DEVFONTID", "//"), 0);  // no item: the list stays
    EXPECT_NE(d().FONTPARAM.DEVFONTID, nullptr);
}

TEST_F(ValueParserTest, IgnoredVariablesStoreNothing) {
    QIJLDATA before;
    // Copied as raw bytes so that padding matches too and memcmp can compare the whole structure.
    std::memcpy(&before, &d(), sizeof before);
    for (const char* name : {"ROTATE", "LANG", "TIMEOUT", "FORCE"})
        EXPECT_EQ(set(name, "anything"), 0) << name;
    EXPECT_EQ(std::memcmp(&before, &d(), sizeof before), 0);
}

}  // namespace
