// The glyph rasteriser's first half: the face, size, box, emboldening mode and drawing origin of
// one character, the fonts both halves draw with, and the two helpers the readers call.
#include "driver/gr/mono/qivs/post/postprocessor/rastermainv2.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/charcache.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/font.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/recfield.h"
#include "driver/gr/mono/qivs/post/qijllib/qijl_records.h"

namespace {

constexpr DWORD kGdiFailure = 6;
constexpr double kPi = 3.1415927;

// TTFONTMODE values.
constexpr BYTE kModeAuto = 1;
constexpr BYTE kModeImage = 2;
constexpr BYTE kModeDeviceFont = 5;

// The PutChar record.
constexpr size_t kPutCharHead = 36;
constexpr BYTE kPutCharAbsoluteAngle = 0x40;

// The printer's face names and the Windows faces they stand for; the Japanese names are bytes
// of code page 932, compared exactly.
struct DeviceFace {
    const char* device;
    const char* windows;
};
const DeviceFace kDeviceFaces[] = {
    {"P\x96\xbe\x92\xa9", "\x82\x6c\x82\x72\x20\x82\x6f\x96\xbe\x92\xa9"},
    {"P\x83\x53\x83\x56\x83\x62\x83\x4e",
     "\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e"},
    {"\x83\x53\x83\x56\x83\x62\x83\x4e", "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e"},
    {"\x96\xbe\x92\xa9", "\x82\x6c\x82\x72\x20\x96\xbe\x92\xa9"},
    {"Times New Roman", "Times New Roman"},
    {"Arial", "Arial"},
    {"Courier", "Courier New"},
    {"Symbol", "Symbol"},
    {"Century", "Century"},
    {"Wingdings-not-supported", "Wingdings"},
};
// The proportional gothic face in code page 932, with its terminator.
const BYTE kFaceMsPGothic[16] = {0x82, 0x6c, 0x82, 0x72, 0x20, 0x82, 0x6f, 0x83,
                                 0x53, 0x83, 0x56, 0x83, 0x62, 0x83, 0x4e, 0x00};

// The DefineFont record as the reader keeps it.
struct FontRecord {
    // A view of the record, not a copy: each accessor reads the bytes anew, so a later flags()
    // call sees what setFontFlags has written. The name starts at byte 36 and may fill the record
    // to its end without a terminator, which is why nameRoom limits every read of it.
    const BYTE* p;
    BYTE charset() const { return p[2]; }
    BYTE pitchFamily() const { return p[3]; }
    WORD flags() const { return u16At(p + 4); }
    WORD weight() const { return u16At(p + 6); }
    WORD angle() const { return u16At(p + 8); }
    WORD width() const { return u16At(p + 10); }
    WORD height() const { return u16At(p + 12); }
    WORD length() const { return u16At(p + 14); }
    int16_t extraHeight() const { return i16At(p + 20); }
    WORD pageRotation() const { return u16At(p + 24); }
    const BYTE* name() const { return p + 36; }
    size_t nameRoom() const { return length() > 36 ? length() - 36u : 0; }
};

// Writes into the DefineFont record itself, so the change holds for the later characters of the
// font too.
void setFontFlags(BYTE* font, WORD flags) {
    putU16(font + 4, flags);
}

// ---- device context and face names ----

HDC dcOf(const TTRVALUES* r) {
    return r->context ? r->context->memory_dc : nullptr;
}

// Answers 0 when there is no context or no resolution; SetWidthAndHeight then takes the smaller
// margin and no EUDC reduction.
WORD resolutionOf(const TTRVALUES* r) {
    return r->context && r->context->resolution ? *r->context->resolution : 0;
}

// The record's face as the UTF-16 units it holds, for CreateFontW.
std::wstring wideFace(const BYTE* name, size_t bytes) {
    // Stops at a zero unit or when fewer than two bytes are left, so a name without a terminator
    // ends with its field and an odd last byte is ignored.
    std::wstring face;
    for (size_t i = 0; i + 1 < bytes; i += 2) {
        const wchar_t c = u16At(name + i);
        if (c == 0)
            break;
        face.push_back(c);
    }
    return face;
}

// 0x40 is the at sign, with which Windows marks the vertical variant of a face.
// GetFontMaxWidthAndBox widens the box for such faces.
bool faceStartsWithAt(const TTRVALUES* r) {
    return (r->flags & TTR_UTF16_NAME) ? u16At(r->face_name) == 0x40 : r->face_name[0] == 0x40;
}

// The face that gets 384 pixels where 385 are asked for.
bool isProportionalGothic(const TTRVALUES* r) {
    if (r->flags & TTR_UTF16_NAME) {
        static const wchar_t kFace[] = {0xFF2D, 0xFF33, 0x3000, 0xFF30, 0x30B4,
                                        0x30B7, 0x30C3, 0x30AF, 0};
        // All nine units are compared, the closing zero included, so a longer name with the same
        // beginning does not match. The byte comparison below covers its terminator for the same
        // reason.
        for (size_t i = 0; i < 9; ++i)
            if (u16At(r->face_name + 2 * i) != WORD(kFace[i]))
                return false;
        return true;
    }
    return std::memcmp(r->face_name, kFaceMsPGothic, sizeof kFaceMsPGothic) == 0;
}

// The one angle serves as both escapement and orientation, so the glyphs turn together with their
// baseline. The caller owns the returned font.
HFONT createFont(const TTRVALUES* r, int height, int width, int escapement, int weight,
                 DWORD italic, const BYTE* face, size_t faceBytes, bool utf16) {
    if (utf16) {
        const std::wstring w = wideFace(face, faceBytes);
        return CreateFontW(height, width, escapement, escapement, weight, italic, 0, 0, r->charset,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY, r->pitch_family,
                           w.c_str());
    }
    std::string a(reinterpret_cast<const char*>(face),
                  strnlen(reinterpret_cast<const char*>(face), faceBytes));
    return CreateFontA(height, width, escapement, escapement, weight, italic, 0, 0, r->charset,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY, r->pitch_family,
                       a.c_str());
}

HFONT recordFont(TTRVALUES* r, int width, int escapement) {
    // A negative height asks GDI for the character height without internal leading, where a
    // positive one would mean the cell height. A width of 0 lets GDI pick the face's natural
    // width.
    int height = -int(r->font_height);
    if (r->font_height == 385 && isProportionalGothic(r))
        height = -384;
    HFONT f = createFont(r, height, width > 0 ? width : 0, escapement, int(r->weight),
                         r->flags & TTR_ITALIC, r->face_name, sizeof r->face_name,
                         (r->flags & TTR_UTF16_NAME) != 0);
    if (!f)
        POSTLOG_Exception("CreateFoundationFont", __FILE__, __LINE__, POSTLOG_NULL_EXCEPTION);
    return f;
}

// The outline text metrics of the font selected in dc, in a buffer of their own size.
bool outlineMetrics(HDC dc, std::vector<BYTE>* buffer) {
    // The first call only asks for the size, because the metrics are followed by name strings of
    // varying length; a buffer of just the structure's size would not hold them.
    const UINT size = GetOutlineTextMetricsA(dc, 0, nullptr);
    if (size < sizeof(OUTLINETEXTMETRICA))
        return false;
    buffer->assign(size, 0);
    return GetOutlineTextMetricsA(dc, size,
                                  reinterpret_cast<OUTLINETEXTMETRICA*>(buffer->data())) != 0;
}

// The result refers into the buffer, so the buffer must stay alive and unchanged while it is used.
const OUTLINETEXTMETRICA& metricsIn(const std::vector<BYTE>& buffer) {
    return *reinterpret_cast<const OUTLINETEXTMETRICA*>(buffer.data());
}

// Fonts made for one measurement, deselected and deleted on every path.
class SelectedFonts {
  public:
    explicit SelectedFonts(HDC dc) : dc_(dc) {}
    ~SelectedFonts() {
        // The earlier font goes back first, because GDI fonts must not be deleted while they are
        // selected in a device context.
        if (previous_)
            SelectObject(dc_, previous_);
        for (HFONT f : fonts_)
            DeleteObject(f);
    }
    SelectedFonts(const SelectedFonts&) = delete;
    SelectedFonts& operator=(const SelectedFonts&) = delete;

    // Takes ownership of the font, even when selecting it fails. A null font is refused, so the
    // result of a create call can be passed directly.
    bool select(HFONT f) {
        if (!f)
            return false;
        // Recorded before SelectObject, so that the destructor also deletes a font that could not
        // be selected.
        fonts_.push_back(f);
        HGDIOBJ old = SelectObject(dc_, f);
        if (!old)
            return false;
        // Only the first replaced object belongs to the context; later ones are fonts from this
        // list, and restoring one of them would keep it selected while it is deleted.
        if (!previous_)
            previous_ = old;
        return true;
    }

  private:
    HDC dc_;
    HGDIOBJ previous_ = nullptr;
    std::vector<HFONT> fonts_;
};

// True when width and height differ by more than a fiftieth of the height, in whole numbers. At
// height 400 the limit is 8: a width of 392 needs no second font, 391 does.
bool needsVariationFont(const TTRVALUES* r) {
    return std::abs(int(r->font_height) - int(r->font_width)) > int(r->font_height) / 50;
}

// ---- face lookup ----

// The face-name table of the printer's own faces.
const char* windowsFaceOf(const std::string& face) {
    for (const DeviceFace& row : kDeviceFaces)
        if (face == row.device)
            return row.windows;
    return nullptr;
}

// The requested face in the ANSI code page, at most 126 bytes.
std::string requestedFace(const FontRecord& f) {
    std::string name;
    if (f.flags() & TTR_UTF16_NAME) {
        const std::wstring w = wideFace(f.name(), f.nameRoom());
        char buffer[127] = {};
        // The conversion answers 0 when the result does not fit in 126 bytes, and the name is then
        // empty. An ANSI name is cut to 126 bytes instead.
        const int n = WideCharToMultiByte(GetACP(), 0, w.c_str(), int(w.size()), buffer, 126,
                                          nullptr, nullptr);
        name.assign(buffer, n > 0 ? size_t(n) : 0);
    } else {
        const char* s = reinterpret_cast<const char*>(f.name());
        name.assign(s, strnlen(s, f.nameRoom()));
    }
    if (name.size() > 126)
        name.resize(126);
    return name;
}

// Which style bits a pair's name with a suffix gives, or -1 when the pair does not match.
int styleOfMatch(const std::string& requested, const char* pairName) {
    // The comparison is exact, including case. For a pair named Arial, the request "Arial" gives
    // 0, "Arial Bold" gives TTR_BOLD, and "Arial Black" gives -1 unless a pair of its own matches.
    if (!pairName)
        return -1;
    if (requested == pairName)
        return 0;
    static const struct {
        const char* format;
        WORD style;
    } kSuffixes[] = {{"%s Italic", WORD(TTR_ITALIC)},
                     {"%s Bold", WORD(TTR_BOLD)},
                     {"%s Bold Italic", WORD(TTR_ITALIC | TTR_BOLD)}};
    for (const auto& s : kSuffixes) {
        char formed[128] = {};
        std::snprintf(formed, sizeof formed, s.format, pairName);
        if (requested == formed)
            return s.style;
    }
    return -1;
}

// The substitute of the current font's face, or empty; a suffixed match marks the font's style.
std::string lookupFace(DEVSTATE* dev, BYTE* font) {
    // Walks the device's substitution list and stops at the first match. The style found is
    // written into the DefineFont record even when the pair has no substitute name and the answer
    // is empty.
    const FontRecord f{font};
    const std::string requested = requestedFace(f);
    for (const SUBFONTTABLE* pair = dev->font_substitutes; pair; pair = pair->next) {
        const int style = styleOfMatch(requested, pair->fontName);
        if (style < 0)
            continue;
        setFontFlags(font, WORD(f.flags() | style));
        if (!pair->substituteName)
            return {};
        // Cut to 31 bytes, what a Windows face name of 32 holds beside its terminator. The cut
        // name is then looked up among the printer's own faces, which may turn it into a Windows
        // name.
        std::string result(pair->substituteName, strnlen(pair->substituteName, 31));
        if (const char* windows = windowsFaceOf(result))
            result = windows;
        return result;
    }
    return {};
}

// The face the font is registered under in the font-id cache (bytes and length).
const FONTIDKEY* registeredFace(const BYTE* font) {
    // Answers null both for a font without a cache entry and for an entry without a face, so
    // callers need one test only.
    const FONTIDKEY* key = FontObjectEntry(font, DEFINEFONT_FONTID_ENTRY);
    return key && key->face_name ? key : nullptr;
}

bool registeredAsEudc(const BYTE* font) {
    const FONTIDKEY* key = registeredFace(font);
    if (!key)
        return false;
    static const BYTE kAnsi[] = {'E', 'U', 'D', 'C'};
    static const BYTE kWide[] = {'E', 0, 'U', 0, 'D', 0, 'C', 0};
    // The name may be registered in single bytes or in UTF-16, 4 or 8 bytes long. The length is
    // tested first, so memcmp reads no further than the registered name.
    const size_t n = key->key.name_length;
    return (n == sizeof kAnsi && std::memcmp(key->face_name, kAnsi, n) == 0) ||
           (n == sizeof kWide && std::memcmp(key->face_name, kWide, n) == 0);
}

// ---- the steps of SetTTrValues ----

BYTE boldModeOf(const DEVSTATE* dev, const TTRVALUES* r) {
    // Picks the emboldening mode: 0 for none, otherwise 1 or 2. It reads r->flags and r->context,
    // so both must be set before. Hollow fonts, fonts that are not bold and those not marked as
    // needing it get 0.
    const DWORD f = r->flags;
    if ((f & TTR_HOLLOW) || !(f & TTR_BOLD) || !(f & TTR_NEED_BOLD))
        return 0;
    // These settings of the device state win over the code page and the font mode tested below.
    if (dev->enhance_bold == 1 || dev->enhance_bold == 2)
        return 2;
    switch (r->context->ansi_code_page) {
        case 936:
        case 950:
        case 949:
            return 1;
        // Japanese is the one code page here where the font mode decides; the Chinese and Korean
        // ones above embolden in every mode.
        case 932: {
            const BYTE mode = r->context->tt_font_mode ? *r->context->tt_font_mode : kModeAuto;
            return mode == kModeAuto || mode == kModeDeviceFont ? 1 : 0;
        }
        default:
            return 0;
    }
}

void setOutline(TTRVALUES* r, const FontRecord& f, const BYTE* putChar) {
    // The length covers the 36-byte head: a record of 100 bytes carries 64 bytes of outline, and
    // one of exactly 36 has none. The pointer leads into the PutChar record, which must stay alive
    // while r is used.
    const uint32_t length = u32At(putChar + 4);
    if ((f.flags() & TTR_OUTLINE) && length > kPutCharHead) {
        r->outline = putChar + kPutCharHead;
        r->outline_length = int32_t(length - kPutCharHead);
    } else {
        r->outline = nullptr;
        r->outline_length = 0;
    }
}

// Returns whether a substitute name was stored.
bool SetFontName(DEVSTATE* dev, TTRVALUES* r, BYTE* font) {
    const BYTE mode = r->context->tt_font_mode ? *r->context->tt_font_mode : kModeAuto;
    // Clearing the whole field first gives both copies below their terminator.
    std::memset(r->face_name, 0, sizeof r->face_name);
    // In this mode the substitution list is not consulted, so the font's style bits stay as they
    // are too.
    if (mode != kModeImage) {
        const std::string face = lookupFace(dev, font);
        if (!face.empty()) {
            std::memcpy(r->face_name, face.data(), std::min<size_t>(face.size(), 31));
            // The substitute is a single-byte name, so r must no longer be read as UTF-16. The
            // font record keeps its flag, which is why SetTTrValues masks it out each time it
            // reloads the flags.
            r->flags &= ~TTR_UTF16_NAME;
            return true;
        }
    }
    // Without a substitute the registered bytes are copied unchanged, in whichever encoding the
    // flags name. Two bytes are kept back so that a UTF-16 name ends with a zero unit.
    if (const FONTIDKEY* key = registeredFace(font))
        std::memcpy(r->face_name, key->face_name,
                    std::min<size_t>(key->key.name_length, sizeof r->face_name - 2));
    return false;
}

// The font's ascent, widest character, leading and box; 0, 6 or 8.
DWORD GetFontMaxWidthAndBox(TTRVALUES* r) {
    // Selects the font at its natural width, adds a stretched one if the proportions call for it,
    // and copies the metrics of the last one selected. The fonts are gone when the inner block
    // ends; only the buffer is read afterwards.
    HDC dc = dcOf(r);
    std::vector<BYTE> buffer;
    {
        SelectedFonts fonts(dc);
        if (!dc || !fonts.select(CreateFoundationFont(r, 0))) {
            POSTLOG_Exception(__func__, __FILE__, __LINE__, POSTLOG_NULL_EXCEPTION);
            return kGdiFailure;
        }
        // The order matters: CreateVariationFont measures the font selected in the context, which
        // must be the foundation font at this point.
        if (needsVariationFont(r) && !fonts.select(CreateVariationFont(r))) {
            POSTLOG_Exception(__func__, __FILE__, __LINE__, POSTLOG_NULL_EXCEPTION);
            return kGdiFailure;
        }
        if (!outlineMetrics(dc, &buffer)) {
            POSTLOG_Exception(__func__, __FILE__, __LINE__, POSTLOG_FALSE_EXCEPTION);
            return kGdiFailure;
        }
    }
    const OUTLINETEXTMETRICA& m = metricsIn(buffer);
    r->ascent = int16_t(m.otmAscent);
    // The width only grows, to hold the widest character of the face; the height gains the
    // internal leading that the negative font height left out.
    r->width = WORD(std::max<LONG>(r->width, m.otmTextMetrics.tmMaxCharWidth));
    r->height = WORD(r->height + m.otmTextMetrics.tmInternalLeading + 2);
    if (faceStartsWithAt(r))
        r->width = WORD(r->width + std::abs(m.otmDescent));
    r->box_left = m.otmrcFontBox.left;
    r->box_top = m.otmrcFontBox.top;
    r->box_right = m.otmrcFontBox.right;
    r->box_bottom = m.otmrcFontBox.bottom;
    return 0;
}

void rotateBox(TTRVALUES* r) {
    // The bounding box of the turned cell, rounded to whole dots: 30 by 40 turned by 90 gives 40
    // by 30, turned by 30 gives 46 by 50. It starts from the unrotated size, so that size must be
    // stored before.
    const double t = r->angle * kPi / 180;
    const double w = r->unrotated_width, h = r->unrotated_height;
    r->width = WORD(int32_t(std::fabs(w * std::cos(t)) + std::fabs(h * std::sin(t)) + 0.5));
    r->height = WORD(int32_t(std::fabs(h * std::cos(t)) + std::fabs(w * std::sin(t)) + 0.5));
}

// Builds the size in stages: the plain cell or outline box, room for the face's metrics, the
// slant, the rotation, then the emboldening. Each stage starts from the previous result, so the
// order changes the numbers.
DWORD SetWidthAndHeight(DEVSTATE* dev, TTRVALUES* r, const BYTE* font, const BYTE* putChar) {
    const FontRecord f{font};
    const bool outline = (r->flags & TTR_OUTLINE) != 0;
    const WORD resolution = resolutionOf(r);
    WORD w, h;
    if (outline) {
        const WORD margin = resolution <= 600 ? 5 : 10;
        // An outline's box comes from the corners in the PutChar record, in either order, with a
        // margin for the resolution.
        w = WORD(std::abs(i32At(putChar + 16) - i32At(putChar + 8)) + margin);
        h = WORD(std::abs(i32At(putChar + 20) - i32At(putChar + 12)) + margin);
    } else {
        w = f.width();
        h = f.height();
        // Whole multiples of 600 count: 2 at 600, 4 at 1200 and 0 below 600. A EUDC cell 100 wide
        // becomes 96 at 1200; the size test keeps the subtraction from reaching zero or wrapping.
        const WORD s = WORD(2 * (resolution / 600));
        if (w > s && h > s && registeredAsEudc(font)) {
            w = WORD(w - s);
            h = WORD(h - s);
        }
    }
    w = w ? w : 1;
    h = h ? h : 1;
    // font_width and font_height keep this first size, because the fonts are created from them.
    // The stages below enlarge only the cell, which would otherwise enlarge the glyph as well.
    r->width = r->unrotated_width = r->font_width = w;
    r->height = r->unrotated_height = r->font_height = h;
    if (!outline) {
        r->height = WORD(r->height + r->extra_height);
        GetFontMaxWidthAndBox(r);  // a failure keeps the box as it is
    }
    if (r->flags & TTR_ITALIC) {
        // An italic glyph leans out of its cell by about a third of the height: 60 wide and 100
        // high gives 60 + 34.43, rounded to 94.
        const float slanted = float(r->height) * 0.3443f + float(r->width);
        r->width = WORD(int32_t(slanted + 0.5f));
    }
    r->unrotated_width = r->width;
    r->unrotated_height = r->height;
    r->dib_width = WORD((r->width + 7) & ~7);
    if (!outline && r->angle != 0)
        rotateBox(r);
    if (r->bold_mode == 2) {
        // Emboldening adds one dot and about 1.9 percent of the font size, rounded down: a font
        // width of 200 gives 1 + 3 = 4 more dots.
        r->width = WORD(r->width + 1 + int32_t(r->font_width * 0.0189393));
        r->height = WORD(r->height + 1 + int32_t(r->font_height * 0.0189393));
    }
    r->target_width = r->width;
    r->target_height = r->height;
    (void)dev;
    return 0;
}

// The ascent of the upright font against the record's: moves the reference point.
void correctAscent(TTRVALUES* r, double t) {
    HDC dc = dcOf(r);
    std::vector<BYTE> buffer;
    {
        // Measures the same face without rotation; on failure the reference point stays at the
        // origin that SetCDCRasFontOrg gave it.
        SelectedFonts fonts(dc);
        if (!dc || !fonts.select(CreateNoRotateFont(r)) || !outlineMetrics(dc, &buffer)) {
            POSTLOG_Exception("SetCDCRasFontOrg", __FILE__, __LINE__, POSTLOG_FALSE_EXCEPTION);
            return;
        }
    }
    // The difference of the ascents lies along the glyph's upright axis, so it is split by the
    // angle: at 0 degrees a difference of 5 moves only ref_y, by 5.
    const double d = r->ascent - metricsIn(buffer).otmAscent;
    r->ref_x += int32_t(d * std::sin(t) + 0.5);
    r->ref_y += int32_t(d * std::cos(t) + 0.5);
}

DWORD SetCDCRasFontOrg(TTRVALUES* r) {
    r->origin_x = r->origin_y = 0;
    // Outline data is not drawn with a GDI font, so it needs neither an origin nor an ascent
    // correction.
    if (r->flags & TTR_OUTLINE) {
        r->ref_x = r->ref_y = 0;
        return 0;
    }
    double o[2];
    // Uses the unrotated size and the box that SetWidthAndHeight stored, so that step must have
    // run before.
    GetRotatedOrigin(o, r->unrotated_width, r->unrotated_height, r->angle);
    const double t = r->angle * kPi / 180;
    const double left = r->box_left;
    // The font box's left edge is taken off along the baseline. With no rotation and a left edge
    // of -3 the origin moves to x = 3, so that the overhang still falls inside the cell.
    r->origin_x = int32_t(o[0] + 0.5) - int32_t(left * std::cos(t) - 0.5);
    r->origin_y = int32_t(o[1] + 0.5) - int32_t(-left * std::sin(t) - 0.5);
    r->ref_x = r->origin_x;
    r->ref_y = r->origin_y;
    correctAscent(r, t);
    return 0;
}

}  // namespace

// ---- fonts ----

HFONT CreateFoundationFont(TTRVALUES* record, int width) {
    // GDI counts angles in tenths of a degree, the record in whole degrees.
    return recordFont(record, width, record->angle * 10);
}

HFONT CreateVariationFont(TTRVALUES* record) {
    TEXTMETRICA tm{};
    // Reads the metrics of whichever font is selected in the memory context, so the foundation
    // font must be selected before the call.
    if (!GetTextMetricsA(dcOf(record), &tm)) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return nullptr;
    }
    // The average width is stretched by the wanted ratio of width to height: width 60, height 50
    // and an average of 25 give 30. A height of 0 counts as 1 to avoid dividing by zero.
    const int height = record->font_height ? record->font_height : 1;
    return CreateFoundationFont(record, int(record->font_width) * tm.tmAveCharWidth / height);
}

HFONT CreateNoRotateFont(TTRVALUES* record) {
    return recordFont(record, 0, 0);
}

// ---- the record ----

DWORD SetTTrValues(DRIVERCTX*, DEVSTATE* dev, TTRVALUES* r, const BYTE* putChar) {
    // Fills r for one character. The order of the steps is fixed: context and flags come before
    // the bold mode and the face name, the face before the size, because the metrics need a font,
    // and the size before the origin.
    if (!dev || !r || !putChar || !dev->define_font) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return kGdiFailure;
    }
    BYTE* font = dev->define_font;
    const FontRecord f{font};
    r->box_left = r->box_top = r->box_right = r->box_bottom = 0;
    r->bits = nullptr;
    r->scale = 0;
    r->context = CHAROBJ_GetCharInfoPtr(&dev->charobj);
    r->pitch_family = f.pitchFamily();
    r->charset = f.charset();
    r->extra_height = f.extraHeight();
    r->flags = f.flags();
    r->char_code = u16At(putChar + 32);
    // Mode 2 adds the page's rotation to the font's own angle below; in mode 1 the font's angle
    // stands alone.
    r->rotation_mode = (putChar[2] & kPutCharAbsoluteAngle) ? 2 : 1;
    setOutline(r, f, putChar);
    r->bold_mode = boldModeOf(dev, r);
    r->angle = f.angle();
    if (r->rotation_mode == 2) {
        r->angle = int32_t(f.pageRotation()) + f.angle();
        // One subtraction is enough while both angles are below 360: 270 + 180 = 450 becomes 90.
        if (r->angle >= 360)
            r->angle -= 360;
    }
    const bool substituted = SetFontName(dev, r, font);
    // The style a suffixed substitution gave the font counts for this character's box too.
    r->flags = f.flags() & ~(substituted ? TTR_UTF16_NAME : 0);
    r->weight = f.weight();
    DWORD code = SetWidthAndHeight(dev, r, font, putChar);
    if (code == 0)
        code = SetCDCRasFontOrg(r);
    if (code != 0) {
        POSTLOG_ERRORCODE(code);
        return code;
    }
    r->flags = f.flags() & ~(substituted ? TTR_UTF16_NAME : 0);
    // Computed again, since rotation and emboldening have changed the width after it was first
    // rounded. A width of 61 gives rows of 64 pixels, or 8 bytes, and 10 rows take 80 bytes.
    r->dib_width = WORD((r->width + 7) & ~7);
    r->buffer_size = DWORD((r->width + 7) / 8) * r->height;
    return 0;
}

// ---- helpers of the readers ----

void GetRotatedOrigin(double* result, double w, double h, double angle) {
    // Finds where the corner from which a w by h cell is turned lands inside its rotated bounding
    // box. For 30 by 40 it is (0, 0) at 0 degrees, (0, 30) at 90, (30, 40) at 180 and (40, 0) at
    // 270.
    result[0] = result[1] = 0;
    if (angle < 0)
        angle += 360;
    else if (angle >= 360)
        angle -= 360;
    const double whole = std::floor(angle);
    // Reduces the angle to its quadrant and keeps the fraction: 100.5 becomes 10.5. The branches
    // below then need only sines and cosines of angles under 90 degrees.
    const double r = std::fmod(whole, 90.0) + (angle - whole);
    const double t = r * M_PI / 180;
    if (angle < 90) {
        result[1] = w * std::sin(t);
    } else if (angle < 180) {
        result[0] = w * std::sin(t);
        result[1] = w * std::cos(t) + h * std::sin(t);
    } else if (angle < 270) {
        result[0] = h * std::sin(t) + w * std::cos(t);
        result[1] = h * std::cos(t);
    } else {
        result[0] = h * std::cos(t);
    }
}

namespace {

// PANOSE weight of a face of the family at a weight; 255 when the fetch fails, -1 when there are
// no metrics at all.
int panoseWeight(HDC dc, HFONT font) {
    // Takes over the font, which is deselected and deleted on return, whatever the answer.
    SelectedFonts fonts(dc);
    if (!fonts.select(font))
        return -1;
    const UINT size = GetOutlineTextMetricsA(dc, 0, nullptr);
    if (size == 0)
        return -1;
    std::vector<BYTE> buffer(2048, 0);
    if (size > buffer.size() ||
        !GetOutlineTextMetricsA(dc, UINT(buffer.size()),
                                reinterpret_cast<OUTLINETEXTMETRICA*>(buffer.data())))
        return 255;
    return metricsIn(buffer).otmPanoseNumber.bWeight;
}

struct MemoryDc {
    HDC dc = CreateCompatibleDC(nullptr);
    ~MemoryDc() {
        if (dc)
            DeleteDC(dc);
    }
};

}  // namespace

// Answers whether bold must be made artificially. It is FALSE only when the family is shown to
// have a heavier face of its own; outline fonts, failed GDI calls and unknown weights answer TRUE.
BOOL bNeedBold(const BYTE* defineFont, const OSVERSIONINFOA*) {
    if (!defineFont)
        return TRUE;
    const FontRecord f{defineFont};
    if (f.flags() & TTR_OUTLINE)
        return TRUE;
    // Declared outside the block of SelectedFonts, so the context still exists when the fonts are
    // deselected.
    MemoryDc memory;
    if (!memory.dc)
        return TRUE;
    TTRVALUES r{};
    r.charset = f.charset();
    r.pitch_family = f.pitchFamily();
    auto make = [&](const BYTE* face, size_t bytes, bool utf16, int weight) {
        return createFont(&r, f.width(), f.height(), 0, weight, 0, face, bytes, utf16);
    };
    std::string family;
    bool made = false;
    {
        SelectedFonts fonts(memory.dc);
        // This first font is made only to learn which family GDI really selects for the requested
        // name; the two weights are then requested by that family name.
        HFONT face = make(f.name(), f.nameRoom(), (f.flags() & TTR_UTF16_NAME) != 0, FW_NORMAL);
        if (face) {
            made = true;
            if (!fonts.select(face))
                return TRUE;
            std::vector<BYTE> buffer(2048, 0);
            const UINT size = GetOutlineTextMetricsA(memory.dc, 0, nullptr);
            if (size == 0 || size > buffer.size() ||
                !GetOutlineTextMetricsA(memory.dc, UINT(buffer.size()),
                                        reinterpret_cast<OUTLINETEXTMETRICA*>(buffer.data())))
                return TRUE;
            // GDI stores a byte offset from the start of the structure in this pointer field. An
            // offset beyond the buffer leaves the family name empty.
            const size_t at = reinterpret_cast<size_t>(metricsIn(buffer).otmpFamilyName);
            if (at < buffer.size())
                family.assign(
                    reinterpret_cast<const char*>(buffer.data() + at),
                    strnlen(reinterpret_cast<const char*>(buffer.data() + at), buffer.size() - at));
        }
    }
    if (!made)
        return TRUE;
    const BYTE* name = reinterpret_cast<const BYTE*>(family.c_str());
    HFONT normal = make(name, family.size() + 1, false, FW_NORMAL);
    HFONT bold = make(name, family.size() + 1, false, FW_BOLD);
    // No SelectedFonts holds these two yet, so whichever was created is deleted here; after this
    // point panoseWeight deletes them.
    if (!normal || !bold) {
        if (normal)
            DeleteObject(normal);
        if (bold)
            DeleteObject(bold);
        return TRUE;
    }
    const int normalWeight = panoseWeight(memory.dc, normal);
    const int boldWeight = panoseWeight(memory.dc, bold);
    if (normalWeight < 0 || boldWeight < 0)
        return TRUE;
    // Weights of 5 and 8 mean that the family has a real bold face, so the answer is FALSE; 5 and
    // 5 mean that GDI returned nothing heavier, so it is TRUE.
    return !(normalWeight != 255 && boldWeight != 255 && normalWeight < boldWeight);
}
