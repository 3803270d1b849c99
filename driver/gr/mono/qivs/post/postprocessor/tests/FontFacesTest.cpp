// Font faces over FreeType: the styled candidates of a face name, the size and transforms of a
// context, and faces found by the name tables of the fonts folder's files, collections and
// substitutes included; broken face files hold no face and never crash.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/ftfont.h"
#include "driver/gr/mono/qivs/post/postprocessor/ftgdi.h"
#include "platform/testing/TempRoot.h"

namespace {

using platform::testing::TempRoot;

// Any character from 0x80 up becomes '?', so two different Japanese names of one length come out
// alike; narrowed text can tell only ASCII names and paths apart.
std::string narrow(const std::wstring& w) {
    std::string s;
    for (wchar_t c : w)
        s.push_back(c < 0x80 ? char(c) : '?');
    return s;
}

// A file that cannot be opened gives an empty string and no error, so a caller that depends on the
// contents has to check the size itself.
std::string readHost(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

const std::string kLiberation = "/usr/share/fonts/truetype/liberation2/";

// A test machine whose fonts folder was filled by asking for it.
class FontFolder : public ::testing::Test {
  protected:
    // folder_ and host_ name the same folder, once as a Windows path for the calls under test and
    // once as a host path for writing and unlinking files.
    void SetUp() override {
        WCHAR folder[MAX_PATH];
        ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_FONTS, nullptr, SHGFP_TYPE_CURRENT, folder),
                  S_OK);
        folder_ = folder;
        host_ = root_.hostPath("Windows/Fonts");
    }
    // Writes a file into the fonts folder; returns its Windows path.
    std::wstring addFont(const std::string& name, const std::string& bytes) {
        // Tests call this again and again with one name and count on the new bytes replacing the
        // old ones.
        platform::testing::writeFile(host_ + "/" + name, bytes);
        // Each char of the name is widened by itself, which is right only for ASCII file names.
        return folder_ + L"\\" + std::wstring(name.begin(), name.end());
    }

    TempRoot root_;
    std::wstring folder_;
    std::string host_;
};

// The candidates in expected stand in the order they are to be tried, since the test compares them
// position by position.
struct CandidateCase {
    const wchar_t* face;
    int weight;
    int italic;
    int size;
    std::vector<FONTCANDIDATE> expected;
};

TEST(FontCandidates, StyledFaceFirstThenSyntheticStyles) {
    // Synthetic weight is size * 0.0189393 * (wanted weight - 400) / 300. At size 100, weight 700
    // gives 1.89393, weight 450 gives about 0.316, and weight 300 gives about -0.631, which thins
    // the face.
    const double bold100 = 100 * 0.0189393 * 300 / 300;
    // The first candidate is the fully styled face with nothing synthetic. Each later one drops a
    // style from the name and makes up for it with embolden, a shear of 19 degrees, or both. A
    // style in the face name counts like one asked for: "Foo Italic" at weight 700 with italic 0
    // still gets all four candidates.
    const std::vector<CandidateCase> cases = {
        {L"Arial", 400, 0, 100, {{0, 0, L"Arial"}}},
        {L"Arial", 700, 0, 100, {{0, 0, L"Arial Bold"}, {bold100, 0, L"Arial"}}},
        {L"Arial Bold", 400, 0, 100, {{0, 0, L"Arial Bold"}, {bold100, 0, L"Arial"}}},
        {L"Arial",
         700,
         1,
         100,
         {{0, 0, L"Arial Bold Italic"},
          {bold100, 0, L"Arial Italic"},
          {0, 19.0, L"Arial Bold"},
          {bold100, 19.0, L"Arial"}}},
        {L"Foo Italic",
         700,
         0,
         100,
         {{0, 0, L"Foo Bold Italic"},
          {bold100, 0, L"Foo Italic"},
          {0, 19.0, L"Foo Bold"},
          {bold100, 19.0, L"Foo"}}},
        {L"Foo", 300, 0, 100, {{0, 0, L"Foo Light"}, {-100 * 0.0189393 * 100 / 300, 0, L"Foo"}}},
        {L"Foo", 450, 0, 100, {{0, 0, L"Foo"}, {100 * 0.0189393 * 50 / 300, 0, L"Foo"}}},
        // The last suffix of the table that occurs wins.
        {L"Foo Semi Bold",
         400,
         0,
         60,
         {{0, 0, L"Foo Semi Bold"}, {60 * 0.0189393, 0, L"Foo Semi"}}},
        {L"Foo Extra Light",
         400,
         0,
         60,
         {{0, 0, L"Foo Extra Light"}, {-60 * 0.0189393 * 100 / 300, 0, L"Foo Extra"}}},
    };
    for (const CandidateCase& c : cases) {
        const std::string what = narrow(c.face) + " weight " + std::to_string(c.weight) +
                                 " italic " + std::to_string(c.italic);
        const auto got = FTGDI_ResolveFaceName(c.face, c.weight, c.italic, c.size);
        // Fatal, because the loop below steps e once for each result and would run past the end of
        // a shorter expected list.
        ASSERT_EQ(got.size(), c.expected.size()) << what;
        auto e = c.expected.begin();
        for (const FONTCANDIDATE& g : got) {
            EXPECT_EQ(narrow(g.name), narrow(e->name)) << what;
            EXPECT_DOUBLE_EQ(g.embolden, e->embolden) << what << " " << narrow(g.name);
            EXPECT_DOUBLE_EQ(g.shearAngle, e->shearAngle) << what << " " << narrow(g.name);
            ++e;
        }
    }
}

// strength is the embolden value in 1/64 pixel, without its fraction: 1.89393 * 64 = 121.2 gives
// 121, and -0.63131 * 64 = -40.4 gives -40. The matrices are 16.16 fixed point, where 0x10000 is
// 1.0. An angle of 90 maps (x, y) to (-y, x), a quarter turn counter-clockwise with y upwards. A
// shear of 19 degrees gives 21336, which is sin(19) * 65536, not the tangent.
TEST_F(FontFolder, ContextTransformsFromSizeAngleWeightAndSlant) {
    struct Case {
        int size;
        double angle, embolden, shear;
        FT_Matrix rotation;
        int32_t strength;
        FT_Fixed shearXy;
    };
    const Case cases[] = {
        {100, 0, 100 * 0.0189393, 0, {0x10000, 0, 0, 0x10000}, 121, 0},
        {53, 0, 53 * 0.0189393, 0, {0x10000, 0, 0, 0x10000}, 64, 0},
        {100, 0, -100 * 0.0189393 / 3, 0, {0x10000, 0, 0, 0x10000}, -40, 0},
        {40, 90, 0, 0, {0, -65536, 65536, 0}, 0, 0},
        {40, 0, 0, 19.0, {0x10000, 0, 0, 0x10000}, 0, 21336},
    };
    for (const Case& c : cases) {
        FTFONTCTX* ctx =
            FTGDI_OpenFontByName(c.size, c.angle, c.embolden, c.shear, L"Liberation Sans");
        ASSERT_NE(ctx, nullptr);
        const std::string what =
            "size " + std::to_string(c.size) + " angle " + std::to_string(c.angle);
        // The size is taken as pixels per em, not as points at some resolution.
        EXPECT_EQ(ctx->face->size->metrics.y_ppem, c.size) << what;
        EXPECT_EQ(ctx->rotation.xx, c.rotation.xx) << what;
        EXPECT_EQ(ctx->rotation.xy, c.rotation.xy) << what;
        EXPECT_EQ(ctx->rotation.yx, c.rotation.yx) << what;
        EXPECT_EQ(ctx->rotation.yy, c.rotation.yy) << what;
        EXPECT_EQ(ctx->strength, c.strength) << what;
        EXPECT_EQ(ctx->shear.xy, c.shearXy) << what;
        EXPECT_EQ(ctx->shear.xx, 0x10000) << what;
        EXPECT_EQ(ctx->shear.yy, 0x10000) << what;
        // The checks above are non-fatal, so a context that was opened is destroyed even when one
        // of them fails.
        FTGDI_DestroyFontContext(ctx);
    }
}

// The lower-case name and "Arialx" must both fail, which shows that neither case folding nor a
// prefix match is at work. The Arial and Times names come out as Liberation files, so there a
// substitute has replaced the name before the files are matched.
TEST_F(FontFolder, FullNamesMatchExactlyAndSubstitutesLeadToTheirFaces) {
    struct Case {
        const wchar_t* name;
        const char* file;  // null: not found
    };
    const Case cases[] = {
        {L"Liberation Sans", "LiberationSans-Regular.ttf"},
        {L"Liberation Sans Bold Italic", "LiberationSans-BoldItalic.ttf"},
        {L"liberation sans", nullptr},
        {L"Arial", "LiberationSans-Regular.ttf"},
        {L"Arial Bold", "LiberationSans-Bold.ttf"},
        {L"Times New Roman Italic", "LiberationSerif-Italic.ttf"},
        {L"\xFF2D\xFF33 \x30B4\x30B7\x30C3\x30AF", "ipag.ttf"},
        // The Japanese full name of the face is in its name table too.
        {L"IPA\x30B4\x30B7\x30C3\x30AF", "ipag.ttf"},
        {L"Arialx", nullptr},
        {L"No Such Face", nullptr},
    };
    for (const Case& c : cases) {
        WCHAR path[MAX_PATH] = {};
        // Starts at -1 so that the check for 0 below proves the call wrote the index.
        int index = -1;
        const int found = FTGDI_FindFontFile(c.name, path, &index);
        if (!c.file) {
            EXPECT_EQ(found, 0) << narrow(c.name);
            continue;
        }
        ASSERT_EQ(found, 1) << narrow(c.name);
        EXPECT_EQ(narrow(path), narrow(folder_) + "\\" + c.file) << narrow(c.name);
        EXPECT_EQ(index, 0) << narrow(c.name);
    }
    // Opening by weight and italic ends in null too when none of the candidate names leads to a
    // file.
    EXPECT_EQ(FTGDI_InitFont(40, 0, 400, 0, L"No Such Face"), nullptr);
}

// A collection of two fonts made from two face files: the tables of each are moved behind the
// collection header, their offsets with them.
std::string makeCollection(const std::string& a, const std::string& b) {
    auto be32 = [](uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    // The collection header takes 20 bytes: tag, version and font count at 4 bytes each, then two
    // 4-byte font offsets.
    const uint32_t base0 = 20;
    // The second font starts on a multiple of 4: a first font of 1001 bytes is rounded up to 1004,
    // so base1 is 1024.
    const uint32_t base1 = base0 + uint32_t((a.size() + 3) & ~size_t(3));
    std::string out = "ttcf" + be32(0x00010000) + be32(2) + be32(base0) + be32(base1);
    for (auto [font, base] : {std::pair{&a, base0}, std::pair{&b, base1}}) {
        std::string moved = *font;
        // The casts to uint8_t matter where char is signed: a byte above 0x7F would otherwise
        // extend its sign into the higher bits. The font must hold at least its 12-byte header and
        // its whole table directory.
        const uint16_t numTables = uint16_t((uint8_t(moved[4]) << 8) | uint8_t(moved[5]));
        for (uint16_t i = 0; i < numTables; ++i) {
            // Table records of 16 bytes follow the 12-byte header, and the offset field is 8 bytes
            // into each: for the third table 12 + 32 + 8 = 52.
            const size_t at = 12 + i * 16 + 8;
            uint32_t offset = (uint32_t(uint8_t(moved[at])) << 24) |
                              (uint32_t(uint8_t(moved[at + 1])) << 16) |
                              (uint32_t(uint8_t(moved[at + 2])) << 8) | uint8_t(moved[at + 3]);
            // Offsets in a collection count from the start of the file, not of the font. A table
            // at 300 in the second font with base1 1024 therefore moves to 1324. The replacement
            // is 4 bytes for 4, so nothing else shifts.
            moved.replace(at, 4, be32(offset + base));
        }
        // Pads with zeros up to the font's base. This does nothing for the first font, as the
        // header already ends at 20, and adds at most 3 bytes before the second.
        out.resize(base, '\0');
        out += moved;
    }
    return out;
}

// The bold face goes in second, so finding it needs index 1; code that looked only at the first
// font of a collection would miss it.
TEST_F(FontFolder, FaceInCollectionOpensWithItsIndex) {
    addFont("pair.ttc", makeCollection(readHost(kLiberation + "LiberationMono-Regular.ttf"),
                                       readHost(kLiberation + "LiberationMono-Bold.ttf")));
    WCHAR path[MAX_PATH] = {};
    int index = -1;
    // Collections are searched first, so the mono faces are found in the collection.
    ASSERT_EQ(FTGDI_FindFontFile(L"Liberation Mono Bold", path, &index), 1);
    EXPECT_EQ(narrow(path), narrow(folder_) + "\\pair.ttc");
    EXPECT_EQ(index, 1);
    FTFONTCTX* ctx = FTGDI_OpenFontByName(30, 0, 0, 0, L"Liberation Mono Bold");
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(ctx->face->face_index, 1);
    // The style name is read through the moved offsets, so it also shows that the index led to the
    // bold font's own tables.
    EXPECT_STREQ(ctx->face->style_name, "Bold");
    FTGDI_DestroyFontContext(ctx);
}

// A face file holding only a name table with the full name given.
std::string nameOnlyFont(const std::wstring& fullName) {
    auto be16 = [](uint32_t v) { return std::string{char(v >> 8), char(v)}; };
    auto be32 = [](uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    std::string str;
    for (wchar_t c : fullName)
        str += be16(uint32_t(c));
    // A name table with a single record: the strings start at 18, after 6 bytes of header and 12
    // of record, and the record gives platform 3, encoding 1, language 0x409 and name id 4, the
    // full name. The name itself comes last in the file.
    std::string table = be16(0) + be16(1) + be16(6 + 12) + be16(3) + be16(1) + be16(0x409) +
                        be16(4) + be16(uint32_t(str.size())) + be16(0) + str;
    // The one table starts at 28, behind the 12-byte header and one 16-byte record. "Cut Face"
    // makes a table of 18 + 16 = 34 bytes and a file of 62.
    return be32(0x00010000) + be16(1) + be16(16) + be16(0) + be16(0) + "name" + be32(0) + be32(28) +
           be32(uint32_t(table.size())) + table;
}

TEST_F(FontFolder, EveryTruncationOfANameTableIsReadSafely) {
    const std::string font = nameOnlyFont(L"Cut Face");
    const std::wstring path = addFont("cut.ttf", font);
    // Checks first that the whole file matches, so that each -1 below is owed to the cut alone.
    ASSERT_EQ(FTGDI_FindFaceInFile(path, L"Cut Face"), 0);
    // Runs from the empty file up to one byte short. As the name ends the file, even the longest
    // cut loses part of it and must not match.
    for (size_t n = 0; n < font.size(); ++n) {
        addFont("cut.ttf", font.substr(0, n));
        EXPECT_EQ(FTGDI_FindFaceInFile(path, L"Cut Face"), -1) << "length " << n;
    }
}

TEST_F(FontFolder, BrokenFaceFilesFailTheirFontCleanly) {
    // A name that matches over a file FreeType cannot open: no font, no crash.
    addFont("named.ttf", nameOnlyFont(L"Broken Face"));
    EXPECT_EQ(FTGDI_InitFont(40, 0, 400, 0, L"Broken Face"), nullptr);

    // Cut copies of a real face stand in for it: each is found by its name table or skipped,
    // opened or refused by FreeType, and a glyph drawn from it fails or draws, never crashes.
    ASSERT_EQ(::unlink((host_ + "/LiberationSerif-Regular.ttf").c_str()), 0);
    const std::string real = readHost(kLiberation + "LiberationSerif-Regular.ttf");
    ASSERT_GT(real.size(), 1000u);
    std::string random(4096, '\0');
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    uint32_t seed = 12345;
    for (char& c : random) {
        seed = seed * 1103515245 + 12345;
        // Takes bits 16 to 23, since the low bits of such a generator repeat after short periods.
        c = char(seed >> 16);
    }
    addFont("random.ttf", random);
    int opened = 0;
    // Keeps 0/16 to 16/16 of the face, so the first round writes an empty file and the last the
    // whole one.
    for (size_t i = 0; i <= 16; ++i) {
        const size_t keep = real.size() * i / 16;
        addFont("serif-cut.ttf", real.substr(0, keep));
        FTFONTCTX* ctx = FTGDI_InitFont(40, 0, 400, 0, L"Liberation Serif");
        if (!ctx)
            continue;
        ++opened;
        // One bit per pixel: 64 pixels make 8 bytes a row, for 60 rows. The size must agree with
        // the width and height passed to the drawing call.
        std::vector<BYTE> bits(8 * 60);
        const int drawn = FTGDI_DrawStringToBitmap(ctx, 0, 0, bits.data(), 64, 60, L"Hag");
        EXPECT_TRUE(drawn == 0 || drawn == 1) << "kept " << keep;
        FTGDI_DestroyFontContext(ctx);
    }
    EXPECT_GE(opened, 1);  // the whole file at least
    // The next font is made as usual.
    FTFONTCTX* good = FTGDI_InitFont(40, 0, 400, 0, L"Liberation Sans");
    // A sound face must still open after all the refused ones, so a failure may leave nothing
    // behind that spoils later fonts.
    EXPECT_NE(good, nullptr);
    FTGDI_DestroyFontContext(good);
    EXPECT_EQ(FTGDI_FindFaceInFile(folder_ + L"\\random.ttf", L"Liberation Serif"), -1);
}

}  // namespace
