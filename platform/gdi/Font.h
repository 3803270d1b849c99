// Fonts of the engine: the machine's font list (Windows face names over TrueType files of
// Debian's font packages), faces opened with FreeType, realised fonts (FONTOBJ with their
// metrics and glyphs) and strings (STROBJ).
#pragma once

#include <array>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/gdi/Engine.h"

namespace platform::gdi {

struct GlyphEntry {
    GLYPHDATA gd{};
    std::vector<BYTE> bits;  // GLYPHBITS with its rows
    std::unique_ptr<EngPath> path;
    bool haveBits = false, havePath = false;
    GLYPHDEF def{};
    LONG advance = 0;  // device pixels along the baseline, once loaded
};

// The glyphs of one face at one size, transform and simulation, shared by every realisation
// of it as the engine's font cache keeps them: a document that makes its fonts anew for each
// page has each glyph hinted and rendered once, not once a page. Indexed by glyph; entries
// stay where they are (GLYPHPOS and GLYPHDATA point into them); guarded by the engine lock.
struct GlyphStore {
    std::vector<std::unique_ptr<GlyphEntry>> glyphs;
};

// A face's glyph index of each character code, looked up in its character map once: directly
// below 0x10000, by map above.
struct CodeTable {
    static constexpr HGLYPH kUnknown = ~HGLYPH(0);
    std::vector<HGLYPH> low;
    std::unordered_map<ULONG, HGLYPH> high;
};

// The glyphs strings were laid out with, by code and by glyph index, kept with a realisation
// from string to string: a page's lines use the same few glyphs, and each lookup walks the
// face's tables. The entries are the store's, which stay where they are; under the engine lock.
struct LaidGlyphs {
    struct Slot {
        ULONG code = 0;
        HGLYPH glyph = 0;
        GlyphEntry* entry = nullptr;
    };
    // Enough that the printable codes of one byte each have their own slot.
    static constexpr size_t kSlots = 256;
    std::array<Slot, kSlots> byCode{}, byIndex{};
};

struct FontMetrics {
    LONG emPixels = 0;
    LONG ascent = 0, descent = 0, height = 0, internalLeading = 0;
    LONG aveCharWidth = 0, maxCharWidth = 0;
    LONG weight = FW_NORMAL;
    bool italic = false;
};

struct EngFont {
    FONTOBJ fo{};
    uint32_t magic = 0x544E4F46;  // 'FONT'
    LOGFONTW logFont{};
    std::wstring faceName;  // the registered face name it was found under
    std::string file;
    void* face = nullptr;  // FT_Face, owned by the face cache
    double emPixels = 0;
    double angle = 0;  // radians, counter-clockwise
    EngXform xform;    // font units to device pixels
    std::vector<BYTE> ifi;
    FontMetrics metrics;
    std::shared_ptr<GlyphStore> store;
    CodeTable* codes = nullptr;  // the face's, kept with the face
    ULONG glyphMode = FO_GLYPHBITS;
    std::unique_ptr<LaidGlyphs> laid;  // made by the first layout

    IFIMETRICS* ifiMetrics() { return reinterpret_cast<IFIMETRICS*>(ifi.data()); }
    HGLYPH glyphOf(ULONG code) const;
    GlyphEntry* glyph(HGLYPH hg, ULONG mode);
    LONG advance(HGLYPH hg);  // device pixels along the baseline
    // The run's advances summed, codes being characters or glyph indexes; dx given go first.
    int64_t runAdvance(const std::vector<ULONG>& codes, bool glyphIndexes,
                       const std::vector<INT>& dx);

    // The same, the caller holding the engine lock: a string's glyphs take it once.
    HGLYPH glyphOfLocked(ULONG code) const;
    GlyphEntry* glyphLocked(HGLYPH hg, ULONG mode);
};

// The faces of the machine's font list, by their first names; Japanese faces cover Shift-JIS
// as well as the Latin set.
struct EngineFace {
    std::wstring name;
    bool japanese = false;
};
std::vector<EngineFace> engineFaces();
// The face a name finds in the list, under the name it was found by.
bool findEngineFace(const std::wstring& name, EngineFace& face);

// A realised font for a logical font; null when no face can be opened.
std::shared_ptr<EngFont> realizeFont(const LOGFONTW& lf);

// The text metrics of a DC with the logical font selected: what GetTextMetricsW reports for
// the font realised, computed from its face's tables without realising it (an enumeration of
// the faces reports them for each). False when the face cannot be read.
bool textMetricsFor(const LOGFONTW& lf, TEXTMETRICW& tm);
// The text metrics of a font's metrics, logical font and IFIMETRICS.
void textMetricsOf(const FontMetrics& m, const LOGFONTW& lf, const IFIMETRICS& ifi,
                   TEXTMETRICW& tm);

struct EngString {
    STROBJ so{};
    uint32_t magic = 0x52545353;  // 'SSTR'
    std::vector<GLYPHPOS> glyphs;
    std::wstring text;
    size_t next = 0;
};

// Lays out a string at the origin of its first glyph on the baseline (device pixels); dx are
// the advances the caller gave, or empty.
std::unique_ptr<EngString> layoutString(EngFont& font, const std::vector<ULONG>& codes,
                                        bool glyphIndexes, POINTL baseline,
                                        const std::vector<INT>& dx);
// The same layout made in s, whose lists keep their room: a page lays out a string a line.
void layoutStringInto(EngString& s, EngFont& font, const std::vector<ULONG>& codes,
                      bool glyphIndexes, POINTL baseline, const std::vector<INT>& dx);

}  // namespace platform::gdi
