// The resource source and the directory laid out from it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/resbuild/ResourceDirectory.h"
#include "tools/resbuild/ResourceSource.h"

namespace {

using resbuild::parseResources;

// Reads four bytes, low byte first, whatever the machine's own order. The caller must make sure
// that at + 3 lies inside the vector.
uint32_t get32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}

TEST(ResourceSource, FieldsAreWrittenLittleEndianInOrder) {
    const auto resources = parseResources(
        "resource RT_DIALOG Page language 1041  # a comment\n"
        "  word dlgVer 1\n"
        "  dword style WS_CHILD | DS_SETFONT | 0x4\n"
        "  short x -2\n"
        "  ordinal cls 0x80\n"
        "  sz title \"A\\\"\xc3\xa9\"\n"
        "  byte b 255\n"
        "  align 4\n"
        "end\n",
        "src");
    ASSERT_EQ(resources.size(), 1u);
    EXPECT_FALSE(resources[0].type.named);
    EXPECT_EQ(resources[0].type.id, 5);
    EXPECT_EQ(resources[0].name.name, u"PAGE");
    EXPECT_EQ(resources[0].language, 1041);
    // The dword is 0x40000000 | 0x40 | 0x4 = 0x40000044, stored as 44 00 00 40. The fields take 2
    // + 4 + 2 + 4 + 8 + 1 = 21 bytes, and the align adds the last three zeros.
    const std::vector<uint8_t> expected = {1,    0,    0x44, 0, 0,   0x40, 0xFE, 0xFF,
                                           0xFF, 0xFF, 0x80, 0, 'A', 0,    '"',  0,
                                           0xE9, 0,    0,    0, 255, 0,    0,    0};
    EXPECT_EQ(resources[0].data, expected);
}

// The values sit near the limits: 65536 is one too many for a word, and 40000 would fit a word but
// not a short. For the two unclosed blocks the expected line is the one that opens the block.
TEST(ResourceSource, FaultsNameTheirLine) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"word x 1\n", "src:1: \"resource\" expected"},
        {"resource 5 A\n  word x 65536\nend\n", "src:2: value out of range for word"},
        {"resource 5 A\n  short x 40000\nend\n", "src:2: value out of range for short"},
        {"resource 5 A\n  dword x WS_NOTHING\nend\n", "src:2: number expected: WS_NOTHING"},
        {"resource 5 A\n  sz t \"open\nend\n", "src:2: unterminated string"},
        {"resource 5 A\n  quad x 1\nend\n", "src:2: unknown field: quad"},
        {"resource 0 A\nend\n", "src:1: an id is 1 to 65535"},
        {"\nresource 5 A\n  word x 1\n", "src:2: resource without end"},
        {"resource 24 1\n  text\n  <a/>\nend\n", "src:2: text without endtext"},
        {"resource 5 A\n  sz t \"\xff\"\nend\n", "src:2: text is not UTF-8"},
    };
    for (const Case& c : cases) {
        try {
            parseResources(c.text, "src");
            // Reached when the text parses without a fault, which would otherwise let the case
            // pass unnoticed.
            ADD_FAILURE() << c.text;
        } catch (const resbuild::SourceError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(ResourceDirectory, PatchingAddsTheBaseOnceAndRefusesEntriesOutside) {
    const auto resources = parseResources(
        "resource 5 B\n word v 1\nend\nresource 5 a\n word v 2\nend\nresource 5 3\n word v "
        "3\nend\n",
        "src");
    std::vector<uint8_t> directory = resbuild::layOutDirectory(resources);
    // Type 5's directory follows the root: two named entries (A, then B), then id 3.
    ASSERT_EQ(get32(directory, 12), 1u << 16);
    // The top bit of an entry's offset marks a subdirectory and is masked off to get the position.
    const size_t names = get32(directory, 20) & 0x7FFFFFFF;
    // The low half counts named entries and the high half ids, so this is two names and one id.
    ASSERT_EQ(get32(directory, names + 12), 2u | (1u << 16));
    // The entries start 16 bytes in and take 8 bytes each, which puts the third one's id at 16 + 2
    // * 8 = 32.
    EXPECT_EQ(get32(directory, names + 32), 3u);

    std::vector<uint8_t> patched = directory;
    EXPECT_EQ(resbuild::patchDataEntries(patched, 0x3000), resbuild::Patch::Done);
    std::vector<uint8_t> again = patched;
    EXPECT_EQ(resbuild::patchDataEntries(again, 0x3000), resbuild::Patch::AlreadyDone);
    EXPECT_EQ(again, patched);
    EXPECT_NE(patched, directory);

    // The same type, name and language twice must be refused.
    EXPECT_THROW(resbuild::layOutDirectory({resources[0], resources[0]}), resbuild::LayoutError);
    // Forty bytes hold the root (16 + 8) and the 16-byte header of type 5's directory, so its
    // three entries lie past the end.
    std::vector<uint8_t> cut(directory.begin(), directory.begin() + 40);
    EXPECT_THROW(resbuild::patchDataEntries(cut, 0x3000), resbuild::LayoutError);
}

}  // namespace
