// The graphic state last written in the page. Each group has its written flag, which the page
// start clears, so the first drawing call of a page writes every state it needs.
#pragma once

#include <cstdint>

#include <windows.h>

enum class ColourKind : uint8_t { Stroke, Fill, Text, FillAndStroke };

// What a drawing call asks of the current colour. Colours are device values, blue in the low
// byte.
struct ColourRequest {
    ColourKind kind = ColourKind::Fill;
    uint8_t backgroundMode = 1;  // 1 transparent, 2 opaque
    ULONG foreground = 0;
    ULONG background = 0xFFFFFF;
    bool hasPen = false;
    ULONG pen = 0;
    bool colourMatched = false;
};

struct GraphicStateCache {
    struct {
        bool written;
        uint16_t width;
        uint32_t pattern;
        uint8_t unit;
        uint8_t phase;
        uint8_t cap;
        uint8_t join;
        uint32_t miterLimit;
    } pen{};
    struct {
        bool written;
        uint32_t value;  // as asked, before 0xF0 becomes 0xCC
    } rop{};
    struct {
        bool written;
        uint8_t mode;
    } background{};
    struct {
        bool written;
        uint8_t kind;
        uint8_t originX;
        uint8_t originY;
    } brush{};
    struct {
        bool written;
        ColourRequest last;
    } colour{};

    void clearWritten() {
        pen.written = rop.written = background.written = brush.written = colour.written = false;
    }
};
