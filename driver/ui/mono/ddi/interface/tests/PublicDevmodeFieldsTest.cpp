// The eighteen public DEVMODE fields as texts: where each is read from, how each is written
// back, and where a bad text stops the writing.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "driver/ui/mono/ddi/interface/PublicDevmodeFields.h"

namespace interface_test {
namespace {

// The expected place of one field, in bytes from the start of the DEVMODE. Spelling the numbers
// out here keeps the tests independent of the table under test.
struct FieldCase {
    const char* name;
    size_t offset;
    size_t width;
};

// Thirteen 2-byte fields lie back to back from 76 to 101, then come five 4-byte ones from 180 with
// a gap after dmNup. The loops below number the fields by their position here, so a reordering
// changes the expected values.
const FieldCase kFields[] = {
    {"dmOrientation", 76, 2},   {"dmPaperSize", 78, 2},    {"dmPaperLength", 80, 2},
    {"dmPaperWidth", 82, 2},    {"dmScale", 84, 2},        {"dmCopies", 86, 2},
    {"dmDefaultSource", 88, 2}, {"dmPrintQuality", 90, 2}, {"dmColor", 92, 2},
    {"dmDuplex", 94, 2},        {"dmYResolution", 96, 2},  {"dmTTOption", 98, 2},
    {"dmCollate", 100, 2},      {"dmNup", 180, 4},         {"dmICMMethod", 188, 4},
    {"dmICMIntent", 192, 4},    {"dmMediaType", 196, 4},   {"dmDitherType", 200, 4},
};

// Stores the low byte first and drops what exceeds the width: 0x0102 in two bytes becomes 02 01.
void put(std::vector<unsigned char>& bytes, size_t offset, size_t width, uint32_t value) {
    for (size_t i = 0; i < width; ++i)
        bytes[offset + i] = static_cast<unsigned char>(value >> (8 * i));
}

// The inverse of put, without sign extension: a 2-byte field holding -2 comes back as 0xFFFE, not
// as 0xFFFFFFFE.
uint32_t at(const std::vector<unsigned char>& bytes, size_t offset, size_t width) {
    uint32_t value = 0;
    for (size_t i = 0; i < width; ++i)
        value |= static_cast<uint32_t>(bytes[offset + i]) << (8 * i);
    return value;
}

TEST(PublicDevmodeFieldsTest, ReadsEachFieldAtItsOffsetAsDecimalText) {
    std::vector<unsigned char> devmode(kPublicDevmodeSize, 0);
    uint32_t value = 1;
    // Gives the fields 11, 22 and so on up to 198, all different, so a swapped offset shows up as
    // another field's number. dmCopies, the sixth, holds 66.
    for (const FieldCase& field : kFields)
        put(devmode, field.offset, field.width, value++ * 11);
    DevmodeFieldTexts texts;
    ASSERT_TRUE(readPublicDevmodeFields(devmode.data(), texts));
    EXPECT_EQ(texts.size(), 18u);
    value = 1;
    for (const FieldCase& field : kFields)
        EXPECT_EQ(texts[field.name], std::to_string(value++ * 11)) << field.name;
}

// The same bits separate the two kinds of field: the 2-byte dmCopies is read as signed, the 4-byte
// dmNup as unsigned.
TEST(PublicDevmodeFieldsTest, AllBitsSetReadAsMinusOneOrAsTheLargestUnsigned) {
    std::vector<unsigned char> devmode(kPublicDevmodeSize, 0xFF);
    DevmodeFieldTexts texts;
    ASSERT_TRUE(readPublicDevmodeFields(devmode.data(), texts));
    EXPECT_EQ(texts["dmCopies"], "-1");
    EXPECT_EQ(texts["dmNup"], "4294967295");
}

// Reading must fail without clearing the entry already in the map. The class built on a null
// DEVMODE starts with no values and answers an empty text.
TEST(PublicDevmodeFieldsTest, NullDevmodeLeavesTheMapAndWritesNothing) {
    DevmodeFieldTexts texts{{"kept", "1"}};
    EXPECT_FALSE(readPublicDevmodeFields(nullptr, texts));
    EXPECT_EQ(texts.size(), 1u);
    EXPECT_FALSE(writePublicDevmodeFields(nullptr, {{"dmCopies", "3"}}));
    PublicDevmodeFields fields(nullptr);
    EXPECT_TRUE(fields.currentValues().empty());
    EXPECT_EQ(fields.get("dmCopies"), "");
}

TEST(PublicDevmodeFieldsTest, WritesEveryFieldOfTheMapInItsWidth) {
    std::vector<unsigned char> devmode(kPublicDevmodeSize, 0);
    put(devmode, 40, 4, 0x00ABCDEF);  // dmFields
    DevmodeFieldTexts texts;
    uint32_t value = 1;
    for (const FieldCase& field : kFields)
        texts[field.name] = std::to_string(value++ * 7);
    // Replaces the 42 that the loop gave dmCopies, to cover a negative number.
    texts["dmCopies"] = "-2";
    texts["custom"] = "9";
    // The answer is false although each field is written, as the checks below show: "custom" is a
    // name in the map that is no field.
    EXPECT_FALSE(writePublicDevmodeFields(devmode.data(), texts));
    value = 1;
    for (const FieldCase& field : kFields) {
        // Offset 86 is dmCopies, where -2 is 0xFFFE in 16 bits. The counter still advances past
        // it, so dmDefaultSource is expected to be 49.
        const uint32_t expected = field.offset == 86 ? 0xFFFEu : value * 7;
        EXPECT_EQ(at(devmode, field.offset, field.width), expected) << field.name;
        ++value;
    }
    // Bytes outside the listed fields must survive the writing.
    EXPECT_EQ(at(devmode, 40, 4), 0x00ABCDEFu);
}

// The first text that is not a number in range stops the writing there.
TEST(PublicDevmodeFieldsTest, BadTextStopsTheWritingAtItsField) {
    // The texts cover letters, spaces on either side, a fraction, an empty text and a hex prefix.
    // The numbers lie just outside a width: -32769 is one below the smallest 16-bit value,
    // 4294967296 one above the largest 32-bit value, and 70000 does not fit 16 bits at all.
    struct Case {
        const char* field;
        const char* text;
    } cases[] = {{"dmCopies", "abc"},   {"dmCopies", " 3"},      {"dmCopies", "3 "},
                 {"dmCopies", "3.0"},   {"dmCopies", ""},        {"dmScale", "70000"},
                 {"dmScale", "-32769"}, {"dmNup", "4294967296"}, {"dmNup", "0x2"}};
    for (const Case& c : cases) {
        std::vector<unsigned char> devmode(kPublicDevmodeSize, 0);
        DevmodeFieldTexts texts{{"dmOrientation", "2"}, {c.field, c.text}, {"dmDitherType", "5"}};
        // Gives dmNup a good value unless it is the bad field itself, so a zero there means the
        // writing stopped before or at it.
        if (std::string(c.field) != "dmNup")
            texts["dmNup"] = "2";
        writePublicDevmodeFields(devmode.data(), texts);
        // dmOrientation is written although dmCopies and dmNup sort before it by name, so the
        // order is that of the fields and not of the map. What was written before the bad text
        // stays; nothing is rolled back.
        EXPECT_EQ(at(devmode, 76, 2), 2u) << c.field << "=" << c.text;
        EXPECT_EQ(at(devmode, 180, 4), 0u) << c.field << "=" << c.text;
        EXPECT_EQ(at(devmode, 200, 4), 0u) << c.field << "=" << c.text;
    }
}

TEST(PublicDevmodeFieldsTest, SetChangesBothMapsAndKeepsNamesThatAreNoFields) {
    std::vector<unsigned char> devmode(kPublicDevmodeSize, 0);
    put(devmode, 86, 2, 4);
    PublicDevmodeFields fields(devmode.data());
    EXPECT_EQ(fields.get("dmCopies"), "4");
    // A name outside the eighteen fields gives an empty text, not an error.
    EXPECT_EQ(fields.get("dmFormName"), "");
    fields.set("dmCopies", "3");
    fields.set("custom", "x");
    EXPECT_EQ(fields.get("dmCopies"), "3");
    // The eighteen fields plus "custom"; setting dmCopies replaces its entry and adds none.
    EXPECT_EQ(fields.currentValues().size(), 19u);
    // The changes hold just the two names that were set, so a field merely read from the DEVMODE
    // does not count as changed.
    EXPECT_EQ(fields.changedValues(), (DevmodeFieldTexts{{"custom", "x"}, {"dmCopies", "3"}}));
}

}  // namespace
}  // namespace interface_test
