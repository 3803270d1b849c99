// Font ids of DefineFontEx fonts: every distinct font (key fields and UTF-16 face name) gets one
// entry of the DefineFontEx font-id table, however many objects name it.
#include <cstring>
#include <string>

#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_idl_font.h"
#include "driver/gr/mono/qivs/post/postprocessor/font.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"

namespace {

constexpr WORD kUtf16Name = 0x0040;

WORD u16At(const BYTE* p) {
    return static_cast<WORD>(p[0] | p[1] << 8);
}

// The object's face name from +44 up to its terminator, never past the object's length.
std::string ansiName(const BYTE* font) {
    const size_t length = u16At(font + 14);
    const size_t room = length > DEFINEFONTEXV2OBJ_NAME ? length - DEFINEFONTEXV2OBJ_NAME : 0;
    const char* name = reinterpret_cast<const char*>(font + DEFINEFONTEXV2OBJ_NAME);
    return std::string(name, strnlen(name, room));
}

std::u16string utf16Name(const BYTE* font) {
    const size_t length = u16At(font + 14);
    std::u16string name;
    for (size_t at = DEFINEFONTEXV2OBJ_NAME; at + 1 < length; at += 2) {
        const char16_t unit = u16At(font + at);
        if (unit == 0)
            break;
        name.push_back(unit);
    }
    return name;
}

// The ANSI name in UTF-16, as the system code page reads it; empty with ok false when it does
// not convert (an empty name converts to nothing).
std::u16string convertedName(const std::string& ansi, bool* ok) {
    *ok = false;
    const int n = static_cast<int>(ansi.size());
    const int m = MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, ansi.data(), n, nullptr, 0);
    if (m < 1)
        return {};
    std::wstring wide(static_cast<size_t>(m), L'\0');
    if (MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, ansi.data(), n, &wide[0], m) < 1)
        return {};
    std::u16string units;
    for (wchar_t c : wide) {
        const auto cp = static_cast<uint32_t>(c);
        if (cp > 0xFFFF) {
            units.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(cp));
        }
    }
    *ok = true;
    return units;
}

}  // namespace

int RegistFontToTable(DRIVERCTX* ctx, DEVSTATE* dev, BYTE* font) {
    if (!ctx || !dev || !font) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    std::u16string name;
    if (u16At(font + 4) & kUtf16Name) {
        name = utf16Name(font);
    } else {
        bool ok = false;
        name = convertedName(ansiName(font), &ok);
        if (!ok) {
            POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
            return 0;
        }
    }
    dev->define_fontex = font;
    if (!FontIdRegistExt(ctx, dev, name.c_str())) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    FontObjectEntry(font, DEFINEFONTEX_FONTID_ENTRY)->device_font_no = 0;
    return 1;
}

int FontIdRegistExt(DRIVERCTX* ctx, DEVSTATE* dev, const char16_t* faceName) {
    if (!ctx || !dev || !faceName || !dev->define_fontex) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    FONTIDKEY probe{};
    WORD checksum = 0;
    if (!MakeFontIdKey(ctx, dev, &probe, &checksum, faceName)) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    FONTIDKEY* entry = FontIdTableRegist(dev, &dev->charobj.fontex_ids, &probe, checksum);
    if (!entry) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    SetFontObjectEntry(dev->define_fontex, DEFINEFONTEX_FONTID_ENTRY, entry);
    return 1;
}
