// The copy-guard cells: the built-in tables by resolution and colour device, the pattern file
// (colour names, entry search, the Data text, densities) and its malformed forms, and the
// descriptor's flags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/foundation/tests/support/SampleDriverData.h"
#include "driver/gr/mono/qivs/post/postprocessor/copyguardpattern.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/WatermarkFixture.h"
#include "platform/testing/Machine.h"
#include "platform/testing/TempRoot.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One entry of a pattern file.
std::string entry(int id, const std::string& colour, const std::string& data, int width = 8,
                  int height = 2, int cell = 9, const std::string& extra = "",
                  int resolution = 600) {
    // The text is spelled with fixed spacing and a fixed key order because with() looks for
    // literal pieces of it. The default bitmap of 8 x 2 pixels takes one byte a row, so a matching
    // Data text holds two bytes, as in "E0 E0".
    std::string e = "{";
    // An empty colour leaves the key out altogether instead of writing an empty name; the tests
    // use such entries to match any colour.
    if (!colour.empty())
        e += "\"Color\": \"" + colour + "\", ";
    // The cell's Width and Height come before the bitmap's, so replacing the first "Height": 9
    // hits the cell. `extra` lands inside Pattern directly after the angle and must bring its own
    // leading comma.
    e += "\"PatternId\": " + std::to_string(id) +
         ", \"Resolution\": " + std::to_string(resolution) +
         ", \"Pattern\": {\"Width\": " + std::to_string(cell) +
         ", \"Height\": " + std::to_string(cell) + ", \"Angle\": 45" + extra +
         ", \"BitmapData\": {\"Width\": " + std::to_string(width) +
         ", \"Height\": " + std::to_string(height) + ", \"Data\": \"" + data + "\"}}}";
    // The three closing braces end BitmapData, Pattern and the entry, in that order.
    return e;
}
// The text with its first `from` replaced by `to`.
std::string with(std::string text, const std::string& from, const std::string& to) {
    // `from` must occur in the text: otherwise find returns npos and replace throws
    // std::out_of_range.
    return text.replace(text.find(from), from.size(), to);
}
// The entries keep the order of the vector, which matters to the tests about which of several
// matches wins.
std::string fileOf(const std::vector<std::string>& entries) {
    std::string s = "{\"JimonDataList\": [";
    for (size_t i = 0; i < entries.size(); ++i)
        s += (i ? ",\n" : "\n") + entries[i];
    return s + "]}";
}

// Each test sets the selections in wmk_ and the page in work_, optionally writes a pattern file,
// runs cells() and then reads the result from info_, dev_ and the log.
class CopyGuardCells : public WatermarkFixture {
  protected:
    // Selections 105 and 100 exist in the built-in tables and are the ids that many of the pattern
    // files here carry, so a test changes only what it is about. The text must not be empty, or
    // the descriptor would get CGP_FLAG_NO_TEXT.
    void SetUp() override {
        WatermarkFixture::SetUp();
        wmk_.WMKFONTPATTERN = 105;
        wmk_.WMKBACKGROUND = 100;
        wmk_.WMKMASKPATTERN = 1;
        copy(work_.text, L"SAMPLE");
    }
    // The cells are released through dev_, so this has to come before the base fixture's own
    // teardown.
    void TearDown() override {
        QJIM_FreePatternBitmaps(dev_, &info_);
        WatermarkFixture::TearDown();
    }
    // Copies up to and including the terminator without a bound, so the target must have room for
    // the whole text. Each character is cast because wchar_t can be wider than WCHAR. Declaring
    // this overload hides those of the base class, which the using declaration below brings back.
    static void copy(WCHAR* to, const wchar_t* text) {
        for (size_t i = 0; (to[i] = static_cast<WCHAR>(text[i])) != 0; ++i) {
        }
    }
    using WatermarkFixture::copy;
    // The name is widened character by character, which is right for plain ASCII names only.
    // Calling this again with the same name puts the new text in place of the old.
    void setFile(const std::string& text, const std::string& name = "cg.json") {
        platform::testing::writeFile(
            platform::hostPath(L"C:\\" + std::wstring(name.begin(), name.end())), text);
        path_ = "C:\\" + name;
        // Only the pointer is stored, so path_ has to outlive the call under test, and the pointer
        // must be taken again whenever path_ changes.
        work_.pattern_file = path_.c_str();
    }
    // Can be called repeatedly in one test: the cells of the previous run are freed before the
    // descriptor is zeroed, since zeroing first would lose their pointers. The result is 1 for
    // success and 0 for failure.
    int cells() {
        QJIM_FreePatternBitmaps(dev_, &info_);
        info_ = CGPINFO{};
        // No test expects -1, so a run that fails to set the density cannot pass on a value left
        // by an earlier one.
        dev_->copyguard_density = -1;
        return QJIM_CreateCopyGuardPatternBitmap(ctx_, dev_, &wmk_, &work_, nullptr, &info_);
    }
    // A missing bitmap becomes an empty vector, so a comparison fails with a readable message
    // instead of reading through null.
    static Bytes bitmapOf(const CGPATTR& c) {
        return c.bitmap ? Bytes(c.bitmap, c.bitmap + c.bitmap_size) : Bytes{};
    }
    CGPINFO info_ = {};
    // Owns the characters that work_.pattern_file points to.
    std::string path_;
};

TEST_F(CopyGuardCells, BuiltInTablesByResolutionAndColourDevice) {
    struct Case {
        int resolution, colourDevice;
        BYTE selection;
        int side, width, height;
        Bytes rows;
    };
    // Rows are padded to whole bytes. The 5 x 5 bitmap 20 70 F8 70 20 is a diamond of 1, 3, 5, 3
    // and 1 pixels with one byte a row, while the 10 x 10 one needs two bytes a row and so lists
    // 20 bytes.
    const Case cases[] = {
        {600, 1, 100, 9, 1, 1, {0x80}},
        {600, 0, 104, 7, 1, 1, {0x80}},
        {600, 1, 105, 22, 3, 3, {0xE0, 0xE0, 0xE0}},
        {600, 0, 105, 26, 5, 5, {0x20, 0x70, 0xF8, 0x70, 0x20}},
        {600, 1, 108, 28, 3, 3, {0x40, 0xE0, 0x40}},
        {600, 0, 107, 27, 3, 3, {0xE0, 0xE0, 0xE0}},
        {1200, 1, 102, 15, 1, 2, {0x80, 0x80}},
        {1200, 0, 102, 16, 2, 2, {0xC0, 0x80}},
        {1200, 1, 109, 36, 6, 6, {0xFC, 0xFC, 0xFC, 0xFC, 0xFC, 0xFC}},
        {1200, 0, 107, 50, 6, 6, {0x78, 0xFC, 0xFC, 0xFC, 0xFC, 0x78}},
        {1200, 0, 105, 52, 10, 10, {0x0C, 0x00, 0x0C, 0x00, 0x3F, 0x00, 0x3F, 0x00, 0xFF, 0xC0,
                                    0xFF, 0xC0, 0x3F, 0x00, 0x3F, 0x00, 0x0C, 0x00, 0x0C, 0x00}},
    };
    // Mask pattern 3 has to arrive as mask_index 2 in the back cell, and the fore cell must stay
    // at 0.
    wmk_.WMKMASKPATTERN = 3;
    for (const Case& c : cases) {
        setPage(4800, 6600, 0, c.resolution);
        work_.color_device = c.colourDevice;
        // The case's selection goes to the background, so info_.back is checked while the fore
        // selection stays 105, which has a cell in each combination used here.
        wmk_.WMKBACKGROUND = c.selection;
        const std::string where = std::to_string(c.resolution) + "/" +
                                  std::to_string(c.colourDevice) + "/" +
                                  std::to_string(c.selection);
        ASSERT_EQ(cells(), 1) << where;
        const CGPATTR& b = info_.back;
        EXPECT_EQ(b.cell_width, c.side) << where;
        EXPECT_EQ(b.cell_height, c.side) << where;
        EXPECT_EQ(b.angle, 45) << where;
        EXPECT_EQ(b.bitmap_width, c.width) << where;
        EXPECT_EQ(b.bitmap_height, c.height) << where;
        EXPECT_EQ(bitmapOf(b), c.rows) << where;
        EXPECT_EQ(b.mask_index, 2) << where;
        EXPECT_EQ(info_.fore.mask_index, 0) << where;
        // The built-in tables carry no density of their own choosing per cell here: each case must
        // report the full 100.
        EXPECT_EQ(dev_->copyguard_density, 100) << where;
        EXPECT_EQ(info_.resolution, c.resolution) << where;
    }
}

TEST_F(CopyGuardCells, NoneIsTheEmptyCell) {
    wmk_.WMKFONTPATTERN = WMKPATTERN_NONE;
    ASSERT_EQ(cells(), 1);
    const CGPATTR& f = info_.fore;
    // All six numbers are compared at once. The size follows from the bitmap: a row of 8 pixels is
    // one byte, times one row.
    EXPECT_EQ((std::vector<int32_t>{f.cell_width, f.cell_height, f.angle, f.bitmap_width,
                                    f.bitmap_height, f.bitmap_size}),
              (std::vector<int32_t>{8, 8, 45, 8, 1, 1}));
    // NONE still yields a real one-byte bitmap with no pixel set, unlike the prevent-copy case,
    // where the pointer stays null.
    EXPECT_EQ(bitmapOf(f), Bytes{0});
}

TEST_F(CopyGuardCells, WithoutAFileOnlyTheTablesResolutionsAndSelectionsServe) {
    // The tables tested above are for 600 and 1200 dpi; at 300 dpi, without a file to fall back
    // on, the call has to fail and log code 13.
    setPage(4800, 6600, 0, 300);
    EXPECT_EQ(cells(), 0);
    EXPECT_NE(log().find("ERROR. Error code = 13"), std::string::npos) << log();
    EXPECT_EQ(info_.fore.bitmap, nullptr);
    setPage(4800, 6600, 0, 600);
    // The background is still 100, which the tables do know, yet its bitmap must be null too: one
    // unknown selection leaves neither cell behind.
    for (BYTE selection : {BYTE(111), BYTE(201), BYTE(210)}) {
        wmk_.WMKFONTPATTERN = selection;
        EXPECT_EQ(cells(), 0) << int(selection);
        EXPECT_EQ(info_.fore.bitmap, nullptr) << int(selection);
        EXPECT_EQ(info_.back.bitmap, nullptr) << int(selection);
    }
}

TEST_F(CopyGuardCells, FlagsSizeAndColourOfTheDescriptor) {
    setPage(4800, 6600, 90);
    // A separate copy serves as input because QJIM_FixJimData writes its result into work_.
    const WMKWORK page = work_;
    ASSERT_EQ(QJIM_FixJimData(ctx_, dev_, &wmk_, &page, &work_), 1);
    work_.color_page = 1;
    wmk_.WMKFONTCOLORRED = 10;
    wmk_.WMKFONTCOLORGREEN = 20;
    wmk_.WMKFONTCOLORBLUE = 30;
    ASSERT_EQ(cells(), 1);
    // The flags are compared as a whole, so a stray extra bit fails as well. The text is still
    // "SAMPLE", hence no CGP_FLAG_NO_TEXT.
    EXPECT_EQ(info_.flags, CGP_FLAG_COLOR_PAGE);
    // The page was set up with 90 as third argument, yet the descriptor has to give 4800 x 6600,
    // the same order as passed to setPage.
    EXPECT_EQ(info_.width, 4800);
    EXPECT_EQ(info_.height, 6600);
    EXPECT_EQ((std::vector<int>{info_.red, info_.green, info_.blue}),
              (std::vector<int>{10, 20, 30}));

    // A terminator in the first place makes the text empty. With the colour page switched off too,
    // the no-text flag must be the only one left.
    work_.text[0] = 0;
    work_.color_page = 0;
    ASSERT_EQ(cells(), 1);
    EXPECT_EQ(info_.flags, CGP_FLAG_NO_TEXT);
}

TEST_F(CopyGuardCells, PreventCopyMakesNoCellsAndIgnoresTheFile) {
    // The file cannot be parsed, so success proves that its content played no part.
    setFile("not json at all");
    wmk_.WMKBACKGROUND = JIM_PATTERN_LOWER_PREVENTCOPY;
    wmk_.WMKFONTPATTERN = JIM_PATTERN_UPPER_PREVENTCOPY;
    ASSERT_EQ(cells(), 1);
    EXPECT_EQ(info_.fore.bitmap, nullptr);
    EXPECT_EQ(info_.back.bitmap, nullptr);
    EXPECT_EQ(dev_->copyguard_density, 100);
    EXPECT_EQ(info_.flags, CGP_FLAG_PREVENT_COPY);
    // The background alone keeps the prevent-copy mode on; a fore selection of NONE only adds the
    // second flag.
    wmk_.WMKFONTPATTERN = WMKPATTERN_NONE;
    ASSERT_EQ(cells(), 1);
    EXPECT_EQ(info_.flags, CGP_FLAG_PREVENT_COPY | CGP_FLAG_PREVENT_NO_FORE);
}

TEST_F(CopyGuardCells, AnEntryWithoutColourServesEveryColour) {
    setFile(fileOf({entry(105, "", "E0 E0"), entry(100, "", "C0 C0")}));
    work_.color_device = 1;
    struct Colour {
        BYTE r, g, b;
    };
    // These are black, cyan, magenta and yellow, the full-strength colours that the search has
    // names for on a colour device.
    for (const Colour& c :
         {Colour{0, 0, 0}, Colour{0, 255, 255}, Colour{255, 0, 255}, Colour{255, 255, 0}}) {
        wmk_.WMKFONTCOLORRED = c.r;
        wmk_.WMKFONTCOLORGREEN = c.g;
        wmk_.WMKFONTCOLORBLUE = c.b;
        ASSERT_EQ(cells(), 1) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_EQ(bitmapOf(info_.fore), (Bytes{0xE0, 0xE0}));
        EXPECT_EQ(bitmapOf(info_.back), (Bytes{0xC0, 0xC0}));
    }
}

TEST_F(CopyGuardCells, AColourWithoutANameFailsBeforeTheFileIsRead) {
    setFile("not json at all");
    work_.color_device = 1;
    // Red and green are left alone, so this is pure blue, which is none of the four named colours.
    wmk_.WMKFONTCOLORBLUE = 255;
    EXPECT_EQ(cells(), 0);
    const std::string text = log();
    EXPECT_NE(text.find("color error."), std::string::npos) << text;
    // The order is proved by the log: the unparsable file would bring in the JSON reader's name if
    // it were reached, so its absence shows that the colour check came first.
    EXPECT_EQ(text.find("QJIM_CreateCopyGuardPatternBitmapFromJson"), std::string::npos) << text;
}

TEST_F(CopyGuardCells, AMonochromeDeviceMatchesBlackAndColourlessEntriesOnly) {
    // On the monochrome device the cyan 105 is passed over for the black one (33 33), and the
    // magenta and yellow 100 for the colourless one (44 44).
    setFile(fileOf({entry(105, "Cyan", "11 11"), entry(100, "Magenta", "22 22"),
                    entry(105, "Black", "33 33"), entry(100, "", "44 44"),
                    entry(100, "Yellow", "55 55")}));
    wmk_.WMKFONTCOLORGREEN = wmk_.WMKFONTCOLORBLUE = 255;  // cyan, but the device is monochrome
    ASSERT_EQ(cells(), 1);
    EXPECT_EQ(bitmapOf(info_.fore), (Bytes{0x33, 0x33}));
    EXPECT_EQ(bitmapOf(info_.back), (Bytes{0x44, 0x44}));

    // The same file and colour now select the cyan 105 (11 11), and the black entry after it no
    // longer matches.
    work_.color_device = 1;
    ASSERT_EQ(cells(), 1);
    EXPECT_EQ(bitmapOf(info_.fore), (Bytes{0x11, 0x11}));
    EXPECT_EQ(bitmapOf(info_.back), (Bytes{0x44, 0x44}));  // the magenta entry is not cyan
}

TEST_F(CopyGuardCells, ALaterMatchReplacesAnEarlierOneUntilBothAreFound) {
    // For 105 the search takes 11 11, then replaces it by 22 22. The third entry supplies the back
    // cell, both are now found, and the search ends before it sees 44 44.
    setFile(fileOf({entry(105, "", "11 11"), entry(105, "", "22 22"), entry(100, "", "33 33"),
                    entry(105, "", "44 44")}));
    ASSERT_EQ(cells(), 1);
    EXPECT_EQ(bitmapOf(info_.fore), (Bytes{0x22, 0x22}));
    EXPECT_EQ(bitmapOf(info_.back), (Bytes{0x33, 0x33}));
}

TEST_F(CopyGuardCells, TheDataTextIgnoresCaseAndSeparators) {
    struct Case {
        const char* data;
        bool ok;
    };
    // The 8 x 2 bitmap needs exactly two bytes, so four hex digits must remain once separators are
    // dropped. Three digits ("c0a") and six ("c0a0c0") are both refused: surplus data is not cut
    // off.
    const Case cases[] = {{"c0A0", true}, {"C0 a0", true},   {"c0-A0", true}, {" C - 0 a 0 ", true},
                          {"c0a", false}, {"c0a0c0", false}, {"zz", false}};
    for (const Case& c : cases) {
        setFile(fileOf({entry(105, "", c.data), entry(100, "", "00 00")}));
        // The log keeps growing over the cases, so only the part written after this point is
        // searched; an error from an earlier case would otherwise count for this one.
        const std::string before = log();
        EXPECT_EQ(cells(), c.ok ? 1 : 0) << c.data;
        if (c.ok) {
            EXPECT_EQ(bitmapOf(info_.fore), (Bytes{0xC0, 0xA0})) << c.data;
        } else {
            EXPECT_NE(log().substr(before.size()).find("ERROR. Error code = 13"), std::string::npos)
                << c.data;
            EXPECT_EQ(info_.fore.bitmap, nullptr) << c.data;
            EXPECT_EQ(info_.back.bitmap, nullptr) << c.data;
        }
    }
}

TEST_F(CopyGuardCells, OnlyAJsonExtensionInAnyCaseIsRead) {
    const std::string file = fileOf({entry(105, "", "E0 E0"), entry(100, "", "C0 C0")});
    for (const char* name : {"cg.json", "CG.JSON", "cg.Json"}) {
        setFile(file, name);
        ASSERT_EQ(cells(), 1) << name;
        EXPECT_EQ(bitmapOf(info_.fore), (Bytes{0xE0, 0xE0})) << name;
    }
    // These names do not end in .json, so the valid file is passed over without an error and the
    // built-in table serves. The cell width tells them apart: 9 in the file, 26 in the table.
    for (const char* name : {"cg.txt", "cg.json.bak", "cgjson"}) {
        setFile(file, name);
        ASSERT_EQ(cells(), 1) << name;
        EXPECT_EQ(info_.fore.cell_width, 26) << name;  // the monochrome table at 600 dpi
    }
    // A file that does not exist also falls back to the tables, whereas one that exists but is
    // malformed makes the call fail.
    work_.pattern_file = "C:\\missing.json";
    ASSERT_EQ(cells(), 1);
    EXPECT_EQ(info_.fore.cell_width, 26);
}

TEST_F(CopyGuardCells, TheDensityIsTheSmallerOfTheTwo) {
    // The fore cell brings 70 and the back cell 40, so 40 must win.
    setFile(fileOf({entry(105, "", "E0 E0", 8, 2, 9, ", \"DotDensity\": 70"),
                    entry(100, "", "C0 C0", 8, 2, 9, ", \"DotDensity\": 40")}));
    ASSERT_EQ(cells(), 1);
    EXPECT_EQ(dev_->copyguard_density, 40);
    // Entries without DotDensity give 0, not the 100 that the built-in tables report.
    setFile(fileOf({entry(105, "", "E0 E0"), entry(100, "", "C0 C0")}));
    ASSERT_EQ(cells(), 1);
    EXPECT_EQ(dev_->copyguard_density, 0);
    wmk_.WMKFONTPATTERN = WMKPATTERN_NONE;  // NONE counts 100
    setFile(fileOf({entry(100, "", "C0 C0", 8, 2, 9, ", \"DotDensity\": 60")}));
    ASSERT_EQ(cells(), 1);
    EXPECT_EQ(dev_->copyguard_density, 60);
}

TEST_F(CopyGuardCells, TheFileServesSelectionsTheTablesLack) {
    wmk_.WMKFONTPATTERN = 201;
    wmk_.WMKBACKGROUND = 210;
    // The back entry comes first on purpose: cells are assigned by PatternId, not by position in
    // the list.
    setFile(fileOf({entry(210, "", "00 FF"), entry(201, "", "FF 00")}));
    ASSERT_EQ(cells(), 1);
    EXPECT_EQ(bitmapOf(info_.fore), (Bytes{0xFF, 0x00}));
    EXPECT_EQ(bitmapOf(info_.back), (Bytes{0x00, 0xFF}));
}

TEST_F(CopyGuardCells, TheSamplePackagesFileServesEveryColourAt600Dpi) {
    setFile(testsupport::readTestdata("sample/copyguard/qivscopyguard.json"));
    struct Colour {
        int device;
        BYTE r, g, b;
    };
    // The first row is blue, which has no name on a colour device, but device 0 does not look at
    // the colour and must still succeed.
    const Colour colours[] = {
        {0, 0, 0, 255}, {1, 0, 0, 0}, {1, 0, 255, 255}, {1, 255, 0, 255}, {1, 255, 255, 0}};
    for (const Colour& c : colours) {
        work_.color_device = c.device;
        wmk_.WMKFONTCOLORRED = c.r;
        wmk_.WMKFONTCOLORGREEN = c.g;
        wmk_.WMKFONTCOLORBLUE = c.b;
        // Ten fore and four back selections over five colours make 200 runs. EXPECT rather than
        // ASSERT lets one run of the test list every pair that fails.
        for (BYTE fore = 100; fore <= 109; ++fore) {
            for (BYTE back : {BYTE(100), BYTE(201), BYTE(202), BYTE(203)}) {
                wmk_.WMKFONTPATTERN = fore;
                wmk_.WMKBACKGROUND = back;
                EXPECT_EQ(cells(), 1) << c.device << "/" << int(c.r) << "," << int(c.g) << ","
                                      << int(c.b) << " " << int(fore) << "/" << int(back);
            }
        }
    }
    // The black upper pattern is the monochrome table's.
    work_.color_device = 0;
    wmk_.WMKFONTPATTERN = 105;
    ASSERT_EQ(cells(), 1);
    EXPECT_EQ(info_.fore.cell_width, 26);
    EXPECT_EQ(bitmapOf(info_.fore), (Bytes{0x20, 0x70, 0xF8, 0x70, 0x20}));
}

TEST_F(CopyGuardCells, AMalformedFileFailsWithoutCells) {
    // A valid back entry, so that a case using it can fail only because of its fore entry.
    const std::string back = entry(100, "", "C0 C0");
    struct Case {
        const char* what;
        std::string text;
    };
    // The sizes guard the byte count: two billion squared overflows 32 bits, and 800 x 800 asks
    // for 100 * 800 = 80000 bytes where the data holds 2. An id of 105.0 is refused although its
    // value equals 105. In "back cell broken" the fore entry is good, but its bitmap must not
    // survive either.
    const Case cases[] = {
        {"not JSON", "{\"JimonDataList\": ["},
        {"empty", ""},
        {"list not an array", "{\"JimonDataList\": {}}"},
        {"no list", "{\"Patterns\": []}"},
        {"root an array", "[1, 2]"},
        {"no match", fileOf({back})},
        {"wrong resolution", fileOf({entry(105, "", "E0 E0", 8, 2, 9, "", 1200), back})},
        {"id as text",
         "{\"JimonDataList\": [{\"PatternId\": \"105\", \"Resolution\": 600}, " + back + "]}"},
        {"id as fraction",
         "{\"JimonDataList\": [{\"PatternId\": 105.0, \"Resolution\": 600, \"Pattern\": "
         "{}}, " +
             back + "]}"},
        {"no pattern",
         "{\"JimonDataList\": [{\"PatternId\": 105, \"Resolution\": 600}, " + back + "]}"},
        {"pattern not an object",
         "{\"JimonDataList\": [{\"PatternId\": 105, \"Resolution\": 600, \"Pattern\": 3}, " + back +
             "]}"},
        {"no bitmap data",
         "{\"JimonDataList\": [{\"PatternId\": 105, \"Resolution\": 600, \"Pattern\": "
         "{\"Width\": 9, \"Height\": 9}}, " +
             back + "]}"},
        {"cell width 0", fileOf({entry(105, "", "E0 E0", 8, 2, 0), back})},
        {"bitmap width 0", fileOf({entry(105, "", "E0 E0", 0, 2), back})},
        {"negative height", fileOf({entry(105, "", "E0 E0", 8, -2), back})},
        {"size of two billion", fileOf({entry(105, "", "E0 E0", 2000000000, 2000000000), back})},
        {"size beyond the data", fileOf({entry(105, "", "E0 E0", 800, 800), back})},
        {"no data", fileOf({entry(105, "", ""), back})},
        {"data a number",
         "{\"JimonDataList\": [{\"PatternId\": 105, \"Resolution\": 600, \"Pattern\": "
         "{\"Width\": 9, \"Height\": 9, \"BitmapData\": {\"Width\": 8, \"Height\": 1, \"Data\": "
         "12}}}, " +
             back + "]}"},
        {"back cell broken", fileOf({entry(105, "", "E0 E0"), entry(100, "", "C0")})},
        // Integers beyond 32 bits are refused, not cut to their low bits (which read 105, 9,
        // 45, 8 and 9 here).
        {"id beyond 32 bits",
         fileOf({with(entry(105, "", "E0 E0"), "\"PatternId\": 105", "\"PatternId\": 4294967401"),
                 back})},
        {"cell width beyond 32 bits",
         fileOf({with(entry(105, "", "E0 E0"), "\"Width\": 9", "\"Width\": 4294967305"), back})},
        {"angle beyond 32 bits",
         fileOf({with(entry(105, "", "E0 E0"), "\"Angle\": 45", "\"Angle\": 4294967341"), back})},
        {"bitmap width beyond 32 bits",
         fileOf({with(entry(105, "", "E0 E0"), "\"Width\": 8", "\"Width\": 4294967304"), back})},
        {"cell height below 32 bits",
         fileOf({with(entry(105, "", "E0 E0"), "\"Height\": 9", "\"Height\": -4294967287"), back})},
    };
    // The tables do hold 105 and 100 at 600 dpi, so a result of 0 also shows that a malformed file
    // is not quietly replaced by them.
    for (const Case& c : cases) {
        setFile(c.text);
        EXPECT_EQ(cells(), 0) << c.what;
        EXPECT_EQ(info_.fore.bitmap, nullptr) << c.what;
        EXPECT_EQ(info_.back.bitmap, nullptr) << c.what;
    }
}

}  // namespace
