// The glyphs of an engine string, read once: each glyph's handle, position and code.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <winddi.h>
#include <windows.h>

struct RunGlyph {
    HGLYPH handle;
    POINTL position;  // of the glyph origin on the page
    uint16_t code;    // the string's character code or glyph index
};

// Leaves the glyphs a run grows by unset: each is written whole as the string is read, which
// clearing them first only doubled.
template <typename T>
struct UnsetGlyphAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UnsetGlyphAllocator<U>;
    };
    UnsetGlyphAllocator() = default;
    template <typename U>
    UnsetGlyphAllocator(const UnsetGlyphAllocator<U>&) noexcept {}
    template <typename U>
    void construct(U* at) noexcept {
        ::new (static_cast<void*>(at)) U;
    }
    template <typename U, typename... Args>
    void construct(U* at, Args&&... args) {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};
using GlyphRunList = std::vector<RunGlyph, UnsetGlyphAllocator<RunGlyph>>;

// Enumerates the string with STROBJ_vEnumStart and STROBJ_bEnum. With default placement the
// glyphs after the first are placed by the string's character increment.
GlyphRunList glyphRunOf(STROBJ* string);

// The glyph's bitmap from the engine (FO_GLYPHBITS), or null when it has none.
GLYPHBITS* glyphBitsOf(FONTOBJ* font, HGLYPH glyph);
