/*
 * Checks how a font's metrics, transform and string flags become a FontDescriptor, and how that
 * becomes a DefineFontEx record. Metrics builds the engine's variable-length block, describe runs
 * describeFont on it with fixed sizes, and the tests look at the descriptor, the parsed record or
 * the raw bytes. The last two tests cover a record that gets no memory and a name too long for the
 * length field.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/gr/mono/qivs/pre/records/FontDescriptor.h"
#include "driver/gr/mono/qivs/pre/records/tests/RecordTestSupport.h"

namespace {

using namespace DisplayList;

// Metrics as the engine hands them out: the record, then the names it points at.
class Metrics {
  public:
    Metrics(const std::wstring& family, const std::wstring& face) {
        IFIMETRICS m{};
        m.fwdUnitsPerEm = 2048;
        m.fwdAveCharWidth = 1000;
        m.usWinWeight = 700;
        m.jWinCharSet = 128;
        m.jWinPitchAndFamily = 0x22;
        m.wcDefaultChar = 0x30FB;
        // The names go behind the fixed part, and each append may move the vector's memory. So the
        // record is filled in a local and copied in last, once both offsets and the total size are
        // known.
        bytes_.resize(sizeof(IFIMETRICS));
        m.dpwszFamilyName = append(family);
        m.dpwszFaceName = append(face);
        m.cjThis = static_cast<ULONG>(bytes_.size());
        std::memcpy(bytes_.data(), &m, sizeof m);
    }
    // The reference leads into bytes_ and lasts no longer than this object.
    const IFIMETRICS& get() const { return *reinterpret_cast<const IFIMETRICS*>(bytes_.data()); }

  private:
    LONG_PTR append(const std::wstring& name) {
        // The offset is taken before the vector grows, in bytes from the start of the record. With
        // two-byte characters the family Arial takes 12 bytes with its 0, so the face name starts
        // 12 bytes after it.
        const auto at = static_cast<LONG_PTR>(bytes_.size());
        const std::wstring z = name + L'\0';
        bytes_.resize(bytes_.size() + z.size() * sizeof(WCHAR));
        std::memcpy(bytes_.data() + at, z.data(), z.size() * sizeof(WCHAR));
        return at;
    }
    std::vector<BYTE> bytes_;
};

constexpr FLOATOBJ_XFORM kUpright{0.01f, 0, 0, 0.01f, 0, 0};

// The defaults describe a plain upright font, so a test case names just what it changes.
FontDescriptor describe(const Metrics& metrics, FLONG accel = 0, FLONG fontType = 0,
                        const FLOATOBJ_XFORM& transform = kUpright, bool outlines = false) {
    STROBJ string{};
    string.flAccel = accel;
    FONTOBJ font{};
    font.iUniq = 41;
    font.flFontType = FO_TYPE_TRUETYPE | fontType;
    FontSizes sizes;
    sizes.emWidth = 20;
    sizes.emHeight = 21;
    sizes.internalLeading = 3;
    // The last argument is the registration generation, which the descriptor must carry unchanged.
    return describeFont(string, font, metrics.get(), transform, sizes, outlines, 6);
}

TEST(FontDescriptor, DescribesTheFontFromItsMetricsAndTransform) {
    const FontDescriptor f = describe(Metrics(L"Arial", L"Arial Bold"));
    EXPECT_EQ(f.uniq, 41u);
    EXPECT_EQ(f.generation, 6);
    EXPECT_EQ(f.weight, 700);
    EXPECT_EQ(f.emX, 20);
    EXPECT_EQ(f.emY, 21);
    EXPECT_EQ(f.internalLeading, 3);
    // The average width is scaled by the transform: 1000 font units times 0.01 give 10.
    EXPECT_EQ(f.averageWidth, 10);
    EXPECT_EQ(f.charSet, 128);
    EXPECT_EQ(f.pitchAndFamily, 0x22);
    EXPECT_EQ(f.defaultChar, 0x30FB);
    EXPECT_EQ(f.familyName, u"Arial");
    EXPECT_EQ(f.faceName, u"Arial Bold");
    EXPECT_EQ(f.escapement, 0);
}

TEST(FontDescriptor, FlagsOfTheDefineFontExRecord) {
    struct Case {
        const char* what;
        FontDescriptor font;
        uint16_t flags;
    };
    const Metrics arial(L"Arial", L"Arial");
    // Read the flags against 0x4048 of the first row. Glyph indexes replace 0x08 by 0x10, vertical
    // adds 0x80, bold with italic adds 0x23, outlines add 0x200, and an EUDC name or a mirrored
    // transform adds 0x2000.
    const Case cases[] = {
        {"plain character codes", describe(arial), 0x4048},
        {"glyph indexes", describe(arial, SO_GLYPHINDEX_TEXTOUT), 0x4050},
        {"vertical", describe(arial, SO_VERTICAL), 0x40C8},
        {"simulated bold and italic", describe(arial, 0, FO_SIM_BOLD | FO_SIM_ITALIC), 0x406B},
        {"outlines captured", describe(arial, 0, 0, kUpright, true), 0x4248},
        {"the EUDC family", describe(Metrics(L"EUDC", L"EUDC Regular")), 0x6048},
        {"the EUDC face", describe(Metrics(L"Gaiji", L"EUDC")), 0x6048},
        {"mirrored along x", describe(arial, 0, 0, {-0.01f, 0, 0, 0.01f, 0, 0}), 0x6048},
        {"turned by 180 degrees mirrors nothing",
         describe(arial, 0, 0, {-0.01f, 0, 0, -0.01f, 0, 0}), 0x4048},
        {"a mirror below a 5000th does not count",
         describe(arial, 0, 0, {-0.0001f, 0, 0, 0.01f, 0, 0}), 0x4048},
    };
    for (const Case& c : cases) {
        // A new buffer for each case keeps the flushed list at exactly one record.
        TestRecordHost host;
        RecordBuffer buffer(host);
        ASSERT_TRUE(writeDefineFontEx(buffer, c.font)) << c.what;
        const auto records = flushedRecords(buffer);
        ASSERT_EQ(records.size(), 1u) << c.what;
        EXPECT_EQ(records[0].as<DefineFontExRecord>()->head.flags, c.flags) << c.what;
    }
}

TEST(FontDescriptor, DefineFontExBytes) {
    // The first row 0, -0.01 runs up the page, which gives the escapement of 90 in the bytes
    // below.
    FontDescriptor f = describe(Metrics(L"Arial", L"Arial"), 0, 0, {0, -0.01f, 0.01f, 0, 0, 0});
    f.internalLeading = -2;  // written as it stands: the sizes never give a negative one
    TestRecordHost host;
    RecordBuffer buffer(host);
    PostProcessorSink sink;
    sink.bindTo(buffer);
    ASSERT_TRUE(writeDefineFontEx(buffer, f));
    ASSERT_TRUE(buffer.flush());
    // Numbers are stored low byte first: weight 700 is 0x02BC and appears as 0xBC, 0x02, and -2
    // appears as 0xFE, 0xFF. Both lengths are 44: 32 fixed bytes and six two-byte characters, the
    // closing 0 included. The item header's own 8 bytes are not counted.
    const std::vector<uint8_t> expected = {
        0xF5, 0,   0,    0, 44,   0,    0,    0,     // drawing-data item
        0x56, 128, 0x22, 0, 0x48, 0x40, 0xBC, 0x02,  // id, charset, pitch, flags, weight
        90,   0,   20,   0, 21,   0,    44,   0,     // escapement, em x, em y, length
        0,    0,   0,    0, 0xFE, 0xFF, 0xFB, 0x30,  // 0, internal leading, default char
        0,    0,   0,    0, 0,    0,    0,    0,     // reserved
        'A',  0,   'r',  0, 'i',  0,    'a',  0,    'l', 0, 0, 0,  // face name and its 0
    };
    EXPECT_EQ(sink.bytes, expected);
}

TEST(FontDescriptor, ARecordTheBufferRefusesIsNotWritten) {
    TestRecordHost host;
    RecordBuffer buffer(host);
    host.failAllocations = true;
    // A face name too long for the first chunk needs a heap chunk.
    FontDescriptor f;
    // The name alone takes 16000 bytes, so the write needs the allocation that the host now
    // refuses.
    f.faceName.assign(8000, u'x');
    EXPECT_FALSE(writeDefineFontEx(buffer, f));
    // A refused record must not be counted, or the buffer would claim one it does not hold.
    EXPECT_EQ(buffer.recordCount(), 0u);
}

TEST(FontDescriptor, AnOverlongFaceNameIsCutToTheRecordsLength) {
    TestRecordHost host;
    RecordBuffer buffer(host);
    FontDescriptor f;
    // This name would need 80002 bytes with its 0, more than a 16-bit length can express.
    f.faceName.assign(40000, u'x');
    ASSERT_TRUE(writeDefineFontEx(buffer, f));
    std::string error;
    const auto records = flushedRecords(buffer, &error);
    EXPECT_EQ(error, "");
    ASSERT_EQ(records.size(), 1u);
    const auto* r = records[0].as<DefineFontExRecord>();
    // 0xFFFC is the largest multiple of four that fits in 16 bits.
    EXPECT_EQ(r->head.length, 0xFFFC);
    // Of 65532 bytes 32 are fixed; the other 65500 hold 32750 characters, and one of them is the
    // closing 0, which leaves 32749.
    EXPECT_EQ(r->faceName.size(), (0xFFFCu - 32) / 2 - 1);
}

}  // namespace
