/*
 * Gathers what the engine tells about a text call's font into a FontDescriptor, and writes that
 * descriptor as a DefineFontEx record. describeFont only reads its inputs and copies the names out
 * of the metrics, so it writes nothing to the page. writeDefineFontEx then turns the booleans into
 * flag bits and appends the face name to a fixed head. The family name, average width, generation
 * and uniq stay in the descriptor and do not reach the record.
 */
#include "driver/gr/mono/qivs/pre/records/FontDescriptor.h"

#include <algorithm>
#include <cstring>

#include "common/foundation/Utf16.h"
#include "driver/gr/mono/qivs/pre/records/EscapementTable.h"
#include "driver/gr/mono/qivs/pre/records/RecordWriting.h"

using namespace DisplayList;

namespace {

// The end-user-defined character font: drawn without registering its glyphs.
const std::u16string kEudc = u"EUDC";

// A name inside the metrics record (offset from its start), NUL-terminated before the
// record's end; empty when it does not lie inside.
std::u16string metricsName(const IFIMETRICS& metrics, LONG_PTR offset) {
    // An offset into the fixed part of the structure, a negative one included, counts as no name.
    // The negative case has to go first, since the cast to unsigned below would turn it into a
    // huge number.
    if (offset < static_cast<LONG_PTR>(sizeof(IFIMETRICS)) ||
        static_cast<ULONG_PTR>(offset) >= metrics.cjThis)
        return {};
    const BYTE* text = reinterpret_cast<const BYTE*>(&metrics) + offset;
    // Whole units only: an odd last byte is left out. A name without a 0 unit ends with the
    // record.
    const size_t room = (metrics.cjThis - static_cast<size_t>(offset)) / sizeof(WCHAR);
    std::wstring name;
    for (size_t i = 0; i < room; ++i) {
        WCHAR unit;
        // Copied bytewise because the offset need not be aligned for a WCHAR.
        std::memcpy(&unit, text + i * sizeof(WCHAR), sizeof(WCHAR));
        if (!unit)
            break;
        name.push_back(unit);
    }
    return Utf16::fromWide(name);
}

// Zero has no sign here, so a pair with a 0 in it is never opposite.
bool opposite(int64_t a, int64_t b) {
    return (a > 0 && b < 0) || (a < 0 && b > 0);
}

// Limits instead of wrapping: 70000 becomes 65535 and -5 becomes 0.
uint16_t clampU16(LONG v) {
    return static_cast<uint16_t>(std::clamp<LONG>(v, 0, 0xFFFF));
}

uint16_t fontFlags(const FontDescriptor& f) {
    uint16_t flags = FontExFlags::kAlways0040 | FontExFlags::kAlways4000;
    if (f.simulatedItalic)
        flags |= FontExFlags::kSimulatedItalic;
    if (f.simulatedBold)
        flags |= FontExFlags::kSimulatedBold | FontExFlags::kSimulatedBoldRepeated;
    // Exactly one of the two code flags is set; any kind other than glyph indexes counts as
    // character codes.
    flags |= f.codeKind == CodeKind::kGlyphIndexes ? FontExFlags::kGlyphIndexes
                                                   : FontExFlags::kCharCodes;
    if (f.vertical)
        flags |= FontExFlags::kVertical;
    if (f.capturesOutlines())
        flags |= FontExFlags::kOutlines;
    if (f.drawUncached)
        flags |= FontExFlags::kUnregistered;
    return flags;
}

// The record's u16 length holds the head, the name and its 0 unit.
constexpr size_t kMaxNameUnits = (0xFFFC - sizeof(IdlDefineFontExHead)) / 2 - 1;

}  // namespace

uint8_t codeKindOf(const STROBJ& string) {
    return (string.flAccel & SO_GLYPHINDEX_TEXTOUT) ? CodeKind::kGlyphIndexes
                                                    : CodeKind::kCharacterCodes;
}

FontDescriptor describeFont(const STROBJ& string, const FONTOBJ& font, const IFIMETRICS& metrics,
                            const FLOATOBJ_XFORM& transform, const FontSizes& sizes,
                            bool captureOutlines, uint16_t generation) {
    FontDescriptor f;
    f.simulatedItalic = (font.flFontType & FO_SIM_ITALIC) != 0;
    f.simulatedBold = (font.flFontType & FO_SIM_BOLD) != 0;
    f.vertical = (string.flAccel & SO_VERTICAL) != 0;
    f.codeKind = codeKindOf(string);
    f.captureFlags = CaptureFlags::kBitmaps | (captureOutlines ? CaptureFlags::kOutlines : 0);
    f.weight = metrics.usWinWeight;
    f.escapement = EscapementTable::escapementOf(transform.eM11, transform.eM12);
    f.emX = clampU16(sizes.emWidth);
    f.emY = clampU16(sizes.emHeight);
    f.internalLeading = sizes.internalLeading;
    // The average width is laid along the baseline, so its length is taken from both parts of the
    // first row and survives a rotation.
    f.averageWidth = vectorLength(scaleFontUnits(transform.eM11, metrics.fwdAveCharWidth),
                                  scaleFontUnits(transform.eM12, metrics.fwdAveCharWidth));
    f.familyName = metricsName(metrics, metrics.dpwszFamilyName);
    f.faceName = metricsName(metrics, metrics.dpwszFaceName);
    f.charSet = metrics.jWinCharSet;
    f.pitchAndFamily = metrics.jWinPitchAndFamily;
    f.defaultChar = static_cast<uint16_t>(metrics.wcDefaultChar);
    f.generation = generation;
    f.uniq = font.iUniq;
    // Factors 1 and -1 scale to 5000 and -5000 and count as mirrored. A quarter turn, with both
    // factors 0, does not, and neither does a factor below 1/5000 in size, which truncates to 0.
    const bool mirrored = opposite(EscapementTable::scaledRowFactor(transform.eM11),
                                   EscapementTable::scaledRowFactor(transform.eM22));
    f.drawUncached = f.familyName == kEudc || f.faceName == kEudc || mirrored;
    return f;
}

bool writeDefineFontEx(RecordBuffer& buffer, const FontDescriptor& f) {
    // A longer name is cut, which keeps the padded length within 0xFFFC and so within the head's
    // 16-bit field.
    const size_t units = std::min(f.faceName.size(), kMaxNameUnits);
    const size_t used = sizeof(IdlDefineFontExHead) + (units + 1) * 2;
    // Rounds up to a multiple of 4: 30 bytes used make a record of 32.
    const size_t length = (used + 3) / 4 * 4;
    uint8_t* at = buffer.allocateRecord(length);
    if (!at)
        return false;
    // The name's closing 0 unit and the padding come from this clearing; the loop below writes
    // only the name's own units.
    std::memset(at, 0, length);
    IdlDefineFontExHead head{};
    head.id = idOf(RecordId::DefineFontEx);
    head.charSet = f.charSet;
    head.pitchAndFamily = f.pitchAndFamily;
    head.flags = fontFlags(f);
    head.weight = f.weight;
    head.escapement = f.escapement;
    head.emX = f.emX;
    head.emY = f.emY;
    head.length = static_cast<uint16_t>(length);
    head.internalLeading = f.internalLeading;
    head.defaultChar = f.defaultChar;
    store(head, at);
    uint8_t* name = at + sizeof(IdlDefineFontExHead);
    for (size_t i = 0; i < units; ++i)
        store(static_cast<uint16_t>(f.faceName[i]), name + 2 * i);
    return true;
}
