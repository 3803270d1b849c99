// The font-id tables: one entry and id per distinct font of DefineFont and DefineFontEx objects,
// growth past the first block, the shared id counter, and deleting a resident font.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/font.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/CommandFixture.h"

namespace {

using CommandTesting::Bytes;

// The defaults describe one plain font, and each test changes just the field it is about. In
// flags, 0x0100 makes the font resident and 0x0040 marks a UTF-16 name.
struct FontFields {
    uint16_t flags = 0x0008, weight = 400, angle = 0, width = 20, height = 40;
};

// Low byte first: a weight of 400 (0x0190) is stored as 90 01.
void put16(Bytes& b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Bytes not set here stay zero, which later gives the names their terminators. The object's whole
// length goes in at +14, and it has to match the buffer because it bounds a name that has no
// terminator.
Bytes fontHead(uint8_t id, size_t length, const FontFields& f) {
    Bytes b(length, 0);
    b[0] = id;
    put16(b, 4, f.flags);
    put16(b, 6, f.weight);
    put16(b, 8, f.angle);
    put16(b, 10, f.width);
    put16(b, 12, f.height);
    put16(b, 14, static_cast<uint16_t>(length));
    return b;
}

// A DefineFont object as the reader stores it: the name from +36.
Bytes defineFont(const FontFields& f) {
    // The four name bytes stay zero; the tests pass the face name to regist separately.
    return fontHead(0x50, 36 + 4, f);
}

// A DefineFontEx object: the face name from +44, ANSI or (flag 0x40) UTF-16.
Bytes defineFontEx(const FontFields& f, const std::string& ansi) {
    // The extra byte is the terminator, already zero from fontHead.
    Bytes b = fontHead(0x56, 44 + ansi.size() + 1, f);
    std::memcpy(&b[44], ansi.data(), ansi.size());
    return b;
}
// f is taken by value, so setting the UTF-16 flag does not touch the caller's fields.
Bytes defineFontEx16(FontFields f, const std::u16string& name) {
    f.flags |= 0x0040;
    // Leaves room for a terminating unit: "Gothic" gives 44 + 2 * 7 = 58 bytes.
    Bytes b = fontHead(0x56, 44 + 2 * (name.size() + 1), f);
    for (size_t i = 0; i < name.size(); ++i)
        put16(b, 44 + 2 * i, name[i]);
    return b;
}

// Sets up both id tables of one device, so that the tests can look at each alone and at the
// counters they share.
class FontIdCacheTest : public CommandTesting::CommandTest {
  protected:
    void SetUp() override {
        CommandTest::SetUp();
        ASSERT_EQ(FontIDCacheInit(&ctx, dev.get(), &dev->charobj.font_ids), 1);
        ASSERT_EQ(FontIDCacheInit(&ctx, dev.get(), &dev->charobj.fontex_ids), 1);
    }
    // Each table's font ids are ended before the table itself, and both before the base fixture is
    // torn down, because these calls still use dev and ctx.
    void TearDown() override {
        for (CACHETABLE* t : {&dev->charobj.font_ids, &dev->charobj.fontex_ids}) {
            fontidControlEnd(dev.get(), &ctx, t);
            cacheEnd(dev.get(), &ctx, t);
        }
        CommandTest::TearDown();
    }

    // The entry a DefineFont object gets under a face name; null when refused.
    FONTIDKEY* regist(Bytes& font, const char* face) {
        dev->define_font = font.data();
        if (!fontIdRegist(&ctx, dev.get(), face))
            return nullptr;
        return FontObjectEntry(font.data(), DEFINEFONT_FONTID_ENTRY);
    }
    // Unlike regist this takes no face name, as a DefineFontEx object carries its own.
    FONTIDKEY* registEx(Bytes& font) {
        if (!RegistFontToTable(&ctx, dev.get(), font.data()))
            return nullptr;
        return FontObjectEntry(font.data(), DEFINEFONTEX_FONTID_ENTRY);
    }
};

TEST_F(FontIdCacheTest, TheSameFontTwiceIsOneEntryAndTheCounterMovesOnce) {
    Bytes a = defineFont({}), b = defineFont({});
    FONTIDKEY* first = regist(a, "Arial");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->font_id, 1u);
    // Comparing pointers shows that the second object shares the entry itself and not just an
    // equal id.
    EXPECT_EQ(regist(b, "Arial"), first);
    EXPECT_EQ(dev->font_id_counter, 1);
    EXPECT_EQ(dev->other_font_count, 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(first->face_name), first->key.name_length),
              "Arial");
}

// The first font has id 1, and each case differs from it in one property, so the ids run from 2 to
// 7. "Arian" has the length of "Arial", so only the letters can tell those two apart.
TEST_F(FontIdCacheTest, AnotherAngleSizeStyleOrFaceIsAnotherFont) {
    Bytes base = defineFont({});
    ASSERT_NE(regist(base, "Arial"), nullptr);
    struct Case {
        const char* what;
        FontFields fields;
        const char* face;
    };
    FontFields angle, width, height, style, weight;
    angle.angle = 90, width.width = 21, height.height = 41, style.flags = 0x0009,
    weight.weight = 700;
    const Case cases[] = {{"angle", angle, "Arial"},   {"width", width, "Arial"},
                          {"height", height, "Arial"}, {"style", style, "Arial"},
                          {"weight", weight, "Arial"}, {"face", FontFields{}, "Arian"}};
    uint32_t id = 1;
    for (const Case& c : cases) {
        Bytes font = defineFont(c.fields);
        const FONTIDKEY* entry = regist(font, c.face);
        ASSERT_NE(entry, nullptr) << c.what;
        EXPECT_EQ(entry->font_id, ++id) << c.what;
    }
}

TEST_F(FontIdCacheTest, AFaceNameOf32BytesRegistersAndOneOf33Fails) {
    Bytes font = defineFont({});
    EXPECT_NE(regist(font, std::string(32, 'x').c_str()), nullptr);
    EXPECT_EQ(regist(font, std::string(33, 'y').c_str()), nullptr);
    // The refused name used up no id.
    EXPECT_EQ(dev->font_id_counter, 1);
}

// The two names differ only in a seventh byte, the odd one out when a name is summed in pairs. It
// must add nothing, so the sums may differ only by the 1 from the name length.
TEST_F(FontIdCacheTest, AnOddLastByteOfTheNameLeavesTheChecksum) {
    Bytes font = defineFont({});
    // calcHash is given no font object, so the device has to point at one first.
    dev->define_font = font.data();
    FONTIDKEY odd{}, even{};
    WORD oddSum = 0, evenSum = 0;
    ASSERT_EQ(calcHash(&ctx, dev.get(), &odd, &oddSum, "Courier"), 1);
    ASSERT_EQ(calcHash(&ctx, dev.get(), &even, &evenSum, "Courie"), 1);
    // The key's length differs by one; take that out of the sum.
    EXPECT_EQ((oddSum - 1) & 0xFF, evenSum);
    EXPECT_LT(oddSum, 256);
    // calcHash allocates the name for the key. No table takes these two keys over, so the test
    // frees the names itself.
    HeapFree(heap_, 0, odd.face_name);
    HeapFree(heap_, 0, even.face_name);
}

TEST_F(FontIdCacheTest, AFullTableGrowsAndKeepsEveryFontsId) {
    std::vector<Bytes> fonts;
    for (uint16_t i = 0; i < 600; ++i) {
        FontFields f;
        // Heights run from 10 to 609 with no repeat, so all 600 fonts are distinct.
        f.height = static_cast<uint16_t>(10 + i);
        fonts.push_back(defineFont(f));
    }
    for (size_t i = 0; i < fonts.size(); ++i) {
        const FONTIDKEY* entry = regist(fonts[i], "Mincho");
        ASSERT_NE(entry, nullptr) << "font " << i;
        EXPECT_EQ(entry->font_id, i + 1);
    }
    // Looks every font up again once the table has grown. Ids are compared here instead of entry
    // pointers, so the test does not depend on entries staying in place.
    for (size_t i = 0; i < fonts.size(); ++i) {
        Bytes again = fonts[i];
        const FONTIDKEY* entry = regist(again, "Mincho");
        ASSERT_NE(entry, nullptr) << "font " << i;
        EXPECT_EQ(entry->font_id, i + 1) << "font " << i;
    }
    // Still 600 after 1200 registrations: finding a known font takes no new id.
    EXPECT_EQ(dev->font_id_counter, 600);
}

TEST_F(FontIdCacheTest, APageOutOfFontIdsRefusesANewFontButFindsItsOwn) {
    Bytes known = defineFont({});
    ASSERT_NE(regist(known, "Arial"), nullptr);
    // Moves the counter straight to its limit instead of registering that many fonts.
    dev->font_id_counter = FONTID_MAX;
    FontFields other;
    other.height = 99;
    Bytes fresh = defineFont(other);
    EXPECT_EQ(regist(fresh, "Arial"), nullptr);
    EXPECT_NE(regist(known, "Arial"), nullptr);
}

// One font is resident but not defined, the other defined but not resident. Deletion needs both at
// once, so it finds nothing to do, and that counts as success.
TEST_F(FontIdCacheTest, DeletingWithNoResidentFontDefinedWritesNothing) {
    FontFields resident;
    resident.flags = 0x0100;
    Bytes a = defineFont(resident), b = defineFont({});
    regist(a, "Helvetica");
    regist(b, "Arial")->defined = 1;  // defined, but not resident
    EXPECT_EQ(fontIdDelete(&ctx, dev.get()), 1);
    EXPECT_TRUE(out().empty());
}

// Both fonts are resident and defined, so the one registered first has to go, and a single call
// deletes just that one.
TEST_F(FontIdCacheTest, DeletingTakesTheOldestDefinedResidentFont) {
    FontFields resident, second;
    resident.flags = second.flags = 0x0100;
    second.height = 80;
    Bytes a = defineFont(resident), b = defineFont(second);
    FONTIDKEY* first = regist(a, "Helvetica");
    FONTIDKEY* later = regist(b, "Helvetica");
    ASSERT_TRUE(first && later);
    EXPECT_EQ(dev->device_font_count, 2);
    first->defined = later->defined = 1;
    dev->char_bytes_used = 10000;
    // Any value other than -1 would do; it makes the reset below visible.
    dev->selected_font = 2;
    EXPECT_EQ(fontIdDelete(&ctx, dev.get()), 1);
    EXPECT_EQ(out(), (Bytes{0x41, 0x01, 0x00, 0x01}));
    EXPECT_EQ(first->defined, 0);
    EXPECT_EQ(later->defined, 1);
    // The deletion gives back 2076 bytes, leaving 7924 in use.
    EXPECT_EQ(dev->char_bytes_used, 10000u - 2076u);
    EXPECT_EQ(dev->selected_font, -1);
}

TEST_F(FontIdCacheTest, DefineFontExObjectsOfOneFontShareAnEntry) {
    Bytes a = defineFontEx16({}, u"Gothic"), b = defineFontEx16({}, u"Gothic");
    FONTIDKEY* first = registEx(a);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(registEx(b), first);
    EXPECT_EQ(first->font_id, 1u);
    EXPECT_EQ(first->device_font_no, 0);
    // The length is in bytes without the terminator: six UTF-16 units make 12.
    EXPECT_EQ(first->key.name_length, 12);
    EXPECT_EQ(dev->font_id_counter, 1);
    // The device points at the object registered last, even though its entry came from the first.
    EXPECT_EQ(dev->define_fontex, b.data());
}

// Once the ANSI name is widened both names are the same 12 bytes, yet the entries stay apart: the
// objects still differ in flag 0x0040.
TEST_F(FontIdCacheTest, AnAnsiAndAUtf16NameOfOneFaceAreTwoFonts) {
    Bytes ansi = defineFontEx({}, "Gothic"), wide = defineFontEx16({}, u"Gothic");
    const FONTIDKEY* a = registEx(ansi);
    const FONTIDKEY* w = registEx(wide);
    ASSERT_TRUE(a && w);
    EXPECT_NE(a, w);
    EXPECT_EQ(a->key.name_length, 12) << "the ANSI name is keyed in UTF-16";
    EXPECT_EQ(std::memcmp(a->face_name, w->face_name, 12), 0);
    EXPECT_EQ(w->font_id, 2u);
}

// The refused ANSI object is left without an entry and takes no id, so the UTF-16 font after it
// still gets id 1.
TEST_F(FontIdCacheTest, AnEmptyAnsiNameFailsAndAnEmptyUtf16NameRegisters) {
    Bytes ansi = defineFontEx({}, ""), wide = defineFontEx16({}, u"");
    EXPECT_EQ(registEx(ansi), nullptr);
    EXPECT_EQ(FontObjectEntry(ansi.data(), DEFINEFONTEX_FONTID_ENTRY), nullptr);
    const FONTIDKEY* entry = registEx(wide);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->key.name_length, 0);
    EXPECT_EQ(entry->font_id, 1u);
}

// The fonts go into different tables but get ids 1 and 2, so an id is unique across both. Each
// font is counted once, as resident or as other.
TEST_F(FontIdCacheTest, BothTablesDrawOnOneCounterAndCountResidentFonts) {
    Bytes plain = defineFont({});
    FontFields resident;
    resident.flags = 0x0100;
    Bytes ex = defineFontEx16(resident, u"Mincho");
    EXPECT_EQ(regist(plain, "Arial")->font_id, 1u);
    const FONTIDKEY* entry = registEx(ex);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->font_id, 2u);
    EXPECT_EQ(entry->device_font, 1);
    EXPECT_EQ(dev->device_font_count, 1);
    EXPECT_EQ(dev->other_font_count, 1);
}

TEST_F(FontIdCacheTest, ANameWithoutTerminatorEndsWithItsObject) {
    Bytes font = defineFontEx16({}, u"Gothic");
    font.resize(font.size() - 2);  // no terminating unit
    // The length field must follow the cut, as it is now all that ends the name: 56 - 44 leaves 12
    // bytes.
    put16(font, 14, static_cast<uint16_t>(font.size()));
    const FONTIDKEY* entry = registEx(font);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->key.name_length, 12);
}

TEST_F(FontIdCacheTest, AFullDefineFontExTableGrows) {
    std::vector<Bytes> fonts;
    for (uint16_t i = 0; i < 300; ++i) {
        FontFields f;
        // Widths run from 1 to 300, which keeps the fonts distinct while all share one name.
        f.width = static_cast<uint16_t>(1 + i);
        fonts.push_back(defineFontEx16(f, u"Gothic"));
    }
    for (size_t i = 0; i < fonts.size(); ++i) {
        const FONTIDKEY* entry = registEx(fonts[i]);
        ASSERT_NE(entry, nullptr) << "font " << i;
        EXPECT_EQ(entry->font_id, i + 1);
    }
    // A copy of the sixth font must lead back to id 6 after the growth.
    Bytes again = fonts[5];
    EXPECT_EQ(registEx(again)->font_id, 6u);
}

}  // namespace
