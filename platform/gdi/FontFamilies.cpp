// Font enumeration over the engine's face list, and the character set of a DC's font.
#include <cstring>

#include "platform/core/export.h"
#include "platform/core/text.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/Font.h"

namespace platform::gdi {

namespace {

BYTE codePageCharset(UINT codePage) {
    switch (codePage) {
        case 932:
            return SHIFTJIS_CHARSET;
        case 936:
            return GB2312_CHARSET;
        case 949:
            return HANGUL_CHARSET;
        case 950:
            return CHINESEBIG5_CHARSET;
        default:
            return ANSI_CHARSET;
    }
}

const char16_t* scriptName(BYTE charset) {
    return charset == SHIFTJIS_CHARSET ? u"Japanese" : u"Western";
}

void copyName(char16_t* out, size_t capacity, const std::wstring& name) {
    copyToUtf16(out, capacity, name);
}

// The enumeration record of one face in one character set, with the metrics a DC would give
// for it at the size the filter asks (16 pixels without one).
int report(const std::wstring& face, BYTE charset, const LOGFONTW* filter, FONTENUMPROCW proc,
           LPARAM lParam) {
    ENUMLOGFONTEXW elf{};
    elf.elfLogFont.lfHeight = filter && filter->lfHeight ? filter->lfHeight : -16;
    elf.elfLogFont.lfWeight = FW_NORMAL;
    elf.elfLogFont.lfCharSet = charset;
    elf.elfLogFont.lfOutPrecision = OUT_TT_PRECIS;
    elf.elfLogFont.lfQuality = DEFAULT_QUALITY;
    elf.elfLogFont.lfPitchAndFamily = VARIABLE_PITCH;
    copyName(elf.elfLogFont.lfFaceName, LF_FACESIZE, face);
    copyName(elf.elfFullName, LF_FULLFACESIZE, face);
    copyName(elf.elfStyle, LF_FACESIZE, L"Regular");
    std::memcpy(elf.elfScript, scriptName(charset),
                (std::char_traits<char16_t>::length(scriptName(charset)) + 1) * sizeof(char16_t));
    NEWTEXTMETRICEXW tm{};
    textMetricsFor(elf.elfLogFont, tm.ntmTm.tm);
    tm.ntmTm.tm.tmCharSet = charset;
    tm.ntmTm.ntmSizeEM = 2048;
    return proc(&elf.elfLogFont, &tm.ntmTm.tm, TRUETYPE_FONTTYPE, lParam);
}

// The character sets a face is listed under: Latin faces in ANSI_CHARSET, Japanese faces in
// SHIFTJIS_CHARSET and ANSI_CHARSET.
std::vector<BYTE> charsetsOf(const EngineFace& face) {
    if (face.japanese)
        return {SHIFTJIS_CHARSET, ANSI_CHARSET};
    return {ANSI_CHARSET};
}

// A face in one set, and a Japanese face also in its vertical "@" form; 0 stops.
int reportFace(const EngineFace& face, BYTE charset, const LOGFONTW* filter, FONTENUMPROCW proc,
               LPARAM lParam, bool& stopped) {
    int last = report(face.name, charset, filter, proc, lParam);
    if (last && face.japanese)
        last = report(L"@" + face.name, charset, filter, proc, lParam);
    stopped = last == 0;
    return last;
}

}  // namespace

}  // namespace platform::gdi

using namespace platform::gdi;

extern "C" {

QIVS_PLATFORM_API int GetTextCharset(HDC hdc) {
    Dc* dc = dcOf(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return DEFAULT_CHARSET;
    }
    if (!dc->font || dc->font->stock || dc->font->logFont.lfCharSet == DEFAULT_CHARSET)
        return codePageCharset(GetACP());
    return dc->font->logFont.lfCharSet;
}

QIVS_PLATFORM_API int EnumFontFamiliesExW(HDC, LPLOGFONTW filter, FONTENUMPROCW proc, LPARAM lParam,
                                          DWORD) {
    if (!proc)
        return 0;
    const BYTE wanted = filter ? filter->lfCharSet : DEFAULT_CHARSET;
    const std::wstring name = filter ? platform::fromUtf16z(filter->lfFaceName, LF_FACESIZE) : L"";
    std::vector<EngineFace> faces;
    if (name.empty()) {
        faces = engineFaces();
    } else {
        EngineFace face;
        const bool vertical = name[0] == L'@';
        if (!findEngineFace(vertical ? name.substr(1) : name, face))
            return 1;
        faces.push_back(face);
    }
    int last = 1;
    for (const EngineFace& face : faces)
        for (BYTE charset : charsetsOf(face)) {
            if (wanted != DEFAULT_CHARSET && wanted != charset)
                continue;
            bool stopped = false;
            last = reportFace(face, charset, filter, proc, lParam, stopped);
            if (stopped)
                return last;
        }
    return last;
}

}  // extern "C"
