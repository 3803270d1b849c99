// N-up layout and page rotation: the layout of each NUP value, the positions of the pages on a
// sheet, the binding edge, and the rotation of a page on n-up, booklet and poster sheets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>

#include "driver/gr/mono/qivs/post/editmodule/edt_job.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_layout.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_page.h"
#include "driver/gr/mono/qivs/post/editmodule/tests/BareEditModule.h"
#include "driver/gr/mono/qivs/post/qijllib/qijl_records.h"

namespace {

constexpr LONG P = EDT_PORTRAIT;
constexpr LONG L = EDT_LANDSCAPE;

// NUP values from 18 to 22 put one page on the sheet and repeat it: 18 and 22 twice, 19 four
// times, 20 nine times and 21 sixteen times. The others have a repeat of 0, and 0, 1, 16 and 17
// give a plain sheet of one page.
TEST(NupLayout, PagesPerSheetOrderAndRepeatOfEachNup) {
    const struct {
        LONG nup, perSheet, order, repeat;
    } cases[] = {{1, 1, 0, 0},   {2, 2, 1, 0},  {3, 2, 2, 0},  {4, 4, 1, 0},   {6, 4, 3, 0},
                 {7, 4, 4, 0},   {8, 9, 1, 0},  {11, 9, 4, 0}, {12, 16, 1, 0}, {15, 16, 4, 0},
                 {16, 1, 0, 0},  {17, 1, 0, 0}, {18, 1, 0, 2}, {19, 1, 0, 4},  {20, 1, 0, 9},
                 {21, 1, 0, 16}, {22, 1, 0, 2}, {23, 2, 1, 0}, {24, 2, 2, 0},  {0, 1, 0, 0}};
    for (const auto& c : cases) {
        // Started at -1, which no row expects, so an output that is not written fails the test.
        LONG perSheet = -1, order = -1, repeat = -1;
        edt_iobj_get_nup_layout(c.nup, &perSheet, &order, &repeat);
        EXPECT_EQ(perSheet, c.perSheet) << "NUP " << c.nup;
        EXPECT_EQ(order, c.order) << "NUP " << c.nup;
        EXPECT_EQ(repeat, c.repeat) << "NUP " << c.nup;
    }
}

// Pages count from 1 and positions from 0, so k runs from 1 to perSheet.
std::string positions(LONG perSheet, LONG order) {
    std::string text;
    for (LONG k = 1; k <= perSheet; ++k)
        text += (k > 1 ? " " : "") + std::to_string(edt_page_nup_position(perSheet, order, k));
    return text;
}

// With positions counted along the rows, order 1 follows the rows, order 2 goes down the columns,
// and orders 3 and 4 do the same starting from the right. On a sheet of nine in order 4, pages 1
// to 3 take positions 2, 5 and 8, the right column, and page 4 starts the middle one at 1.
TEST(NupLayout, PositionsOfThePagesOnASheet) {
    const struct {
        LONG perSheet, order;
        const char* positions;
    } cases[] = {
        {2, 1, "0 1"},
        {2, 2, "1 0"},
        {4, 1, "0 1 2 3"},
        {4, 2, "0 2 1 3"},
        {4, 3, "1 0 3 2"},
        {4, 4, "1 3 0 2"},
        {9, 1, "0 1 2 3 4 5 6 7 8"},
        {9, 2, "0 3 6 1 4 7 2 5 8"},
        {9, 3, "2 1 0 5 4 3 8 7 6"},
        {9, 4, "2 5 8 1 4 7 0 3 6"},
        {16, 1, "0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15"},
        {16, 2, "0 4 8 12 1 5 9 13 2 6 10 14 3 7 11 15"},
        {16, 3, "3 2 1 0 7 6 5 4 11 10 9 8 15 14 13 12"},
        {16, 4, "3 7 11 15 2 6 10 14 1 5 9 13 0 4 8 12"},
        {1, 0, "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(positions(c.perSheet, c.order), c.positions)
            << c.perSheet << " per sheet, order " << c.order;
    // A page number past the sheet gives position 0, not an index that does not exist.
    EXPECT_EQ(edt_page_nup_position(4, 1, 5), 0) << "beyond the sheet";
}

// STAPLE is asked first, then PUNCH, FOLD and BINDING, and the first one that is on decides, even
// when its answer is no edge: STAPLE 2 with PUNCH 2 gives none and does not go on to the punch.
// The codes 0 and 1 both count as off for the first three.
TEST(NupLayout, BindingEdge) {
    // STAPLE, PUNCH, FOLD, BINDING codes as the job language reads them.
    const struct {
        BYTE staple, punch, fold, binding;
        LONG edge;
    } cases[] = {
        {1, 1, 1, 2, EDT_EDGE_RIGHT},                               // everything off: the binding
        {0, 0, 0, 3, EDT_EDGE_TOP},   {7, 1, 1, 2, EDT_EDGE_LEFT},  // LEFT2 whatever BINDING
        {4, 2, 1, 1, EDT_EDGE_RIGHT},                               // RIGHTTOP before PUNCH LEFT
        {9, 1, 1, 1, EDT_EDGE_TOP},   {2, 2, 1, 1, EDT_EDGE_NONE},  // STAPLE BOOKLET: none
        {1, 5, 1, 2, EDT_EDGE_LEFT},  {1, 3, 1, 1, EDT_EDGE_RIGHT}, {1, 6, 1, 1, EDT_EDGE_NONE},
        {1, 1, 2, 2, EDT_EDGE_LEFT},  {1, 1, 3, 1, EDT_EDGE_RIGHT}, {1, 1, 4, 1, EDT_EDGE_TOP},
        {1, 1, 5, 1, EDT_EDGE_NONE},  {1, 1, 1, 4, EDT_EDGE_NONE},
    };
    for (const auto& c : cases) {
        GLOBALQIJL g{};
        g.STAPLE = c.staple;
        g.PUNCH = c.punch;
        g.FOLD = c.fold;
        g.BINDING = c.binding;
        EXPECT_EQ(edt_iobj_get_binding_edge(&g), c.edge)
            << "STAPLE " << int(c.staple) << " PUNCH " << int(c.punch) << " FOLD " << int(c.fold)
            << " BINDING " << int(c.binding);
    }
}

// Two portrait pages side by side fill a landscape sheet, so the two-up kinds give the opposite of
// the first page's orientation, and the others keep it. Values other than portrait count as
// landscape: 0 turns into portrait for NUP 2, and 3 gives landscape for NUP 1.
TEST(NupLayout, SheetOrientationTurnsForTheTwoUpKinds) {
    for (LONG nup : {2, 3, 22, 23, 24}) {
        EXPECT_EQ(edt_iobj_get_sheet_orientation(P, nup), L) << nup;
        EXPECT_EQ(edt_iobj_get_sheet_orientation(L, nup), P) << nup;
        EXPECT_EQ(edt_iobj_get_sheet_orientation(0, nup), P) << "0 counts as landscape";
    }
    for (LONG nup : {1, 4, 9, 15, 18}) {
        EXPECT_EQ(edt_iobj_get_sheet_orientation(P, nup), P) << nup;
        EXPECT_EQ(edt_iobj_get_sheet_orientation(3, nup), L) << nup;
    }
}

// A row holds the sheet's orientation s, the first page's f, the NUP, the binding edge and the
// orientation c of the page being turned. NUP 2 and 3 turn a landscape page opposite ways, by 270
// and 90. The edge can decide alone: a portrait page of NUP 2 with s and f landscape gets 0 for
// the left edge and 180 for the right. NUP 16, 21 and 25 give 0.
TEST(NupLayout, RotationOfAPageOnAnNupSheet) {
    const struct {
        LONG s, f, nup, edge, c, degrees;
    } cases[] = {
        // 2-up (2IN1P1) on a landscape sheet, portrait first page.
        {L, P, 2, 0, P, 0},
        {L, P, 2, 0, L, 270},
        {L, P, 3, 0, L, 90},
        {L, P, 4, 0, P, 90},
        {L, P, 6, 0, L, 180},
        {L, P, 9, 0, P, 90},
        {L, L, 2, EDT_EDGE_LEFT, L, 90},
        {L, L, 2, EDT_EDGE_LEFT, P, 0},
        {L, L, 2, EDT_EDGE_RIGHT, P, 180},
        {L, L, 24, 0, P, 0},
        {L, L, 5, 0, P, 270},
        {L, L, 10, 0, P, 90},
        {P, P, 22, 0, P, 90},
        {P, P, 3, 0, L, 180},
        {P, P, 4, 0, L, 270},
        {P, P, 9, 0, P, 0},
        {P, P, 11, 0, L, 90},
        {P, L, 23, EDT_EDGE_LEFT, P, 270},
        {P, L, 2, EDT_EDGE_TOP, P, 90},
        {P, L, 3, 0, P, 0},
        {P, L, 8, 0, L, 90},
        {P, L, 14, 0, P, 180},
        {P, P, 16, 0, L, 0},
        {L, P, 21, 0, L, 0},
        {P, P, 25, 0, L, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(edt_iobj_get_nup_rotation(c.s, c.f, c.nup, c.edge, c.c), c.degrees)
            << "sheet " << c.s << " first " << c.f << " NUP " << c.nup << " edge " << c.edge
            << " page " << c.c;
}

// BINDING takes the place of the NUP and the edge. On a landscape sheet with a portrait first
// page, a landscape page turns by 270 for BINDING 1, by 90 for 2 and not at all for 3. BINDING 4
// gives 0 where 1 gives 90.
TEST(NupLayout, RotationOfAPageOnABookletSheet) {
    const struct {
        LONG s, f, binding, c, degrees;
    } cases[] = {
        {L, P, 1, P, 0},  {L, P, 1, L, 270}, {L, P, 2, L, 90}, {L, P, 3, L, 0}, {L, L, 1, P, 0},
        {L, L, 3, L, 90}, {L, L, 3, P, 180}, {P, P, 1, P, 90}, {P, P, 1, L, 0}, {P, P, 2, L, 180},
        {P, L, 3, L, 0},  {P, L, 3, P, 90},  {P, L, 2, P, 0},  {P, P, 4, P, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(edt_iobj_get_booklet_rotation(c.s, c.f, c.binding, c.c), c.degrees)
            << "sheet " << c.s << " first " << c.f << " BINDING " << c.binding << " page " << c.c;
}

// The stored rotation moves by a quarter turn and stays within 0 to 270. When first page and sheet
// lie the same way, two-up adds 90 and four-up takes 90 off; when they differ, it is the other way
// round. So 270 plus 90 becomes 0, and 0 minus 90 becomes 270. NUP 18 leaves the rotation alone.
TEST(NupLayout, TurningTheStoredSheetRotation) {
    const struct {
        LONG rotation, f, s, nup, turned;
    } cases[] = {
        {270, P, P, 2, 0},    {0, P, P, 4, 270},  {0, P, L, 2, 270},  {90, P, L, 4, 180},
        {180, L, L, 24, 270}, {90, P, P, 18, 90}, {270, L, P, 15, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(edt_iobj_turn_sheet_rotation(c.rotation, c.f, c.s, c.nup), c.turned)
            << c.rotation << " first " << c.f << " sheet " << c.s << " NUP " << c.nup;
}

// A job part and its pages on a hand-made object, for the rotation written into each page.
class PageRotation : public ::testing::Test {
  protected:
    PageRotation() : bare_(nullptr) {
        // The job points at data_, so a test changes the NUP or the poster setting there and the
        // next rotate() sees it.
        job_.settings = &data_;
        bare_.em.firstJob = bare_.em.currJob = &job_;
        bare_.global.BOOKLET = 1;
        bare_.global.NUPLAYOUT = 2;  // SHRINK
        bare_.global.QIVSMODE = 3;
        data_.NUPPARAM.NUP = 1;
    }
    // Rotates page `number` of layout c fed in `feed` orientation; its rotation.
    LONG rotate(LONG number, BYTE c, BYTE feed = 0) {
        pages_.emplace_back();
        settings_.emplace_back();
        EDTPAGE& page = pages_.back();
        PAGEQIJL& settings = settings_.back();
        settings.APLPAGELAYOUT = c;
        settings.feedOrientation = feed;
        page.number = number;
        page.settings = &settings;
        page.job = &job_;
        // No job is read here, so the layout of the first page has to be set by hand. Later pages
        // leave it alone, since their rotation depends on how the first one lay.
        if (number == 1)
            bare_.global.firstPageLayout = c;
        edt_iobj_set_page_rotation(&bare_.em, &page);
        return settings.rotation;
    }

    BareEditModule bare_;
    QIJLDATA data_{};
    EDTJOB job_{};
    std::vector<EDTPAGE> pages_ = std::vector<EDTPAGE>();
    std::vector<PAGEQIJL> settings_ = std::vector<PAGEQIJL>();

    void SetUp() override {
        pages_.reserve(8);
        settings_.reserve(8);
    }
};

// A portrait first page makes the two-up sheet landscape, and the landscape second page then gets
// the 270 of the plain n-up table.
TEST_F(PageRotation, TwoUpShrinkOnALandscapeSheet) {
    data_.NUPPARAM.NUP = 2;
    EXPECT_EQ(rotate(1, P), 0);
    EXPECT_EQ(bare_.global.sheetOrientation, L);
    EXPECT_EQ(bare_.global.sheetRotation, 0);
    EXPECT_EQ(rotate(2, L), 270);
}

TEST_F(PageRotation, NewPageLayoutTurnsPagesThatLieAcrossTheSheet) {
    bare_.global.NUPLAYOUT = 1;
    bare_.global.QIVSMODE = QIVSMODE_MODE1;  // the sheet lies as the paper is fed
    // The two-up kinds turn a page that lies the same way as the feed, the others one that lies
    // across it: a portrait page fed portrait gets 90 for NUP 2 and 0 for NUP 4.
    const struct {
        BYTE nup, page, feed;
        LONG degrees;
    } cases[] = {{2, P, P, 90}, {2, P, L, 0},  {3, L, L, 90}, {4, P, L, 90},
                 {4, P, P, 0},  {9, L, P, 90}, {15, L, L, 0}, {22, P, L, 0}};
    for (const auto& c : cases) {
        data_.NUPPARAM.NUP = c.nup;
        EXPECT_EQ(rotate(1, c.page, c.feed), c.degrees)
            << "NUP " << int(c.nup) << " page " << int(c.page) << " feed " << int(c.feed);
    }
    // From mode 3 on the sheet follows the page: 2-up always lies across it.
    bare_.global.QIVSMODE = 3;
    data_.NUPPARAM.NUP = 2;
    // The same page and feed gave 90 in the first row above; now the sheet is landscape and the
    // page stays as it is.
    EXPECT_EQ(rotate(1, P, P), 0);
}

// Modes count in their order, not by their codes: MODE0 (10) is below MODE3, MODEX (11) above.
TEST_F(PageRotation, BelowMode3TheFeedDecidesTheSheet) {
    // Four-up keeps the orientation of the page, so for a portrait page a landscape sheet can only
    // come from the feed.
    data_.NUPPARAM.NUP = 4;
    const struct {
        const char* mode;
        BYTE code;
        LONG degrees;
        BYTE sheet;
    } cases[] = {
        {"MODE0", QIVSMODE_MODE0, 90, L},
        {"MODE1", QIVSMODE_MODE1, 90, L},
        {"MODE2", 2, 90, L},
        {"MODE3", QIVSMODE_MODE3, 0, P},
        {"MODE4", 4, 0, P},
        {"MODEX", QIVSMODE_MODEX, 0, P},
    };
    for (const auto& c : cases) {
        bare_.global.QIVSMODE = c.code;
        // A portrait page fed landscape: below mode 3 a landscape sheet, whatever the four-up
        // kind says; from mode 3 on the four-up sheet of a portrait page.
        EXPECT_EQ(rotate(1, P, L), c.degrees) << c.mode;
        EXPECT_EQ(bare_.global.sheetOrientation, c.sheet) << c.mode;
    }
}

// The stored rotation changes only when the sheet's orientation does. Page 2 turns the sheet from
// portrait to landscape, and four-up with a portrait first page adds 90 to the 0; page 3 finds the
// sheet landscape already, where a second turn would make it 180.
TEST_F(PageRotation, ALaterPageThatTurnsTheSheetTurnsTheStoredRotation) {
    bare_.global.NUPLAYOUT = 1;
    data_.NUPPARAM.NUP = 4;
    EXPECT_EQ(rotate(1, P), 0);
    EXPECT_EQ(bare_.global.sheetOrientation, P);
    EXPECT_EQ(bare_.global.sheetRotation, 0);
    rotate(2, L);  // NEWPAGE: the sheet follows the landscape page
    EXPECT_EQ(bare_.global.sheetOrientation, L);
    EXPECT_EQ(bare_.global.sheetRotation, 90);  // first page P, sheet L: the opposite of -90
    rotate(3, L);
    EXPECT_EQ(bare_.global.sheetRotation, 90) << "the sheet did not turn again";
}

// With BOOKLET on, the binding decides instead of the n-up order: the landscape page gets 90,
// where plain two-up would give it 270.
TEST_F(PageRotation, BookletPagesByTheBinding) {
    bare_.global.BOOKLET = 2;
    bare_.global.BINDING = 2;    // RIGHT
    data_.NUPPARAM.NUP = 2;      // two pages on each side
    EXPECT_EQ(rotate(1, P), 0);  // portrait pages on a landscape sheet
    EXPECT_EQ(bare_.global.sheetOrientation, L);
    EXPECT_EQ(rotate(2, L), 90);
}

// The NUP stays 1, so the turns come from the poster alone. In mode 1, four pieces turn a page
// that lies across the feed, and two pieces turn one that lies along it.
TEST_F(PageRotation, PosterPiecesDecideTheRotation) {
    bare_.global.QIVSMODE = QIVSMODE_MODE1;
    data_.POSTERPRNTPARAM.POSTERPRINT = 4;
    EXPECT_EQ(rotate(1, P, L), 90);
    EXPECT_EQ(rotate(2, P, P), 0);
    data_.POSTERPRNTPARAM.POSTERPRINT = 2;
    EXPECT_EQ(rotate(3, P, P), 90);
    EXPECT_EQ(rotate(4, P, L), 0);
    // From mode 3 on two pieces take the page across: not turned.
    bare_.global.QIVSMODE = 3;
    EXPECT_EQ(rotate(5, P, P), 0);
    EXPECT_EQ(rotate(6, L, P), 0);
}

// The landscape page lies across its portrait feed and is still not turned, and the sheet's
// orientation stays 0.
TEST_F(PageRotation, OnePagePerSheetIsNotTurned) {
    EXPECT_EQ(rotate(1, L, P), 0);
    EXPECT_EQ(bare_.global.sheetOrientation, 0);
}

// A name is the spool folder, QPF or QPU, then month, day, hour and minute in two digits each, and
// the job ID and page number in five: 02, 01, 09, 05, then 00007 and 00012.
TEST(PageFiles, NamesFollowTheJobStartJobIdAndPageNumber) {
    BareEditModule bare(nullptr);
    bare.setSpoolDir("C:\\spool");
    bare.em.jobId = 7;
    // The third member is the day of the week, so the day of the month is the 1 after it.
    bare.em.jobStartTime = SYSTEMTIME{2026, 2, 0, 1, 9, 5, 0, 0};
    EDTPAGE page{};
    page.number = 12;
    char name[MAX_PATH];
    ASSERT_TRUE(edt_page_set_iqijl_file_name(&bare.em, &page, name));
    EXPECT_STREQ(name, "C:\\spool\\QPF02010905_00007.00012");
    ASSERT_TRUE(edt_page_set_uel_file_name(&bare.em, &page, name));
    EXPECT_STREQ(name, "C:\\spool\\QPU02010905_00007.00012");
    // 250 characters, a backslash and the 23 of the file name make 274, more than MAX_PATH holds
    // with its NUL, so the call fails and does not cut the name.
    bare.setSpoolDir(std::string(250, 'x').c_str());
    EXPECT_FALSE(edt_page_set_iqijl_file_name(&bare.em, &page, name)) << "longer than 259";
    EXPECT_FALSE(edt_page_set_uel_file_name(nullptr, &page, name));
}

}  // namespace
