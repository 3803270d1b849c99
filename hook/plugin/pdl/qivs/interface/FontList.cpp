/*
 * Lists and queries TrueType faces with GDI font enumeration, in two separate paths. listFontFaces
 * gathers records from a caller's DC into a local vector, then filters, deduplicates and sorts
 * them. FontEnumerator instead takes the screen DC in enumerate, fills its members from two
 * callback passes and keeps the DC until it is destroyed. Its lookups read those members, so
 * enumerate has to succeed first; until then they answer false.
 */
#include "hook/plugin/pdl/qivs/interface/FontList.h"

#include <algorithm>

#include "common/foundation/Utf16.h"

namespace {

constexpr LANGID kJapanese = 1041;
const wchar_t kDialogFontName[] = L"MS Shell Dlg";

std::wstring faceNameOf(const LOGFONTW& font) {
    return Utf16::toWideZ(font.lfFaceName, LF_FACESIZE);
}

// Valid only for a pointer that an enumeration callback received: GDI passes an ENUMLOGFONTEXW
// there, with the LOGFONTW as its first member. A plain LOGFONTW would be read past its end.
std::wstring fullNameOf(const LOGFONTW* font) {
    const auto* extended = reinterpret_cast<const ENUMLOGFONTEXW*>(font);
    return Utf16::toWideZ(extended->elfFullName, LF_FULLFACESIZE);
}

int CALLBACK collectTrueTypeFace(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD type,
                                 LPARAM out) {
    // A skipped font answers 1 as well, because 0 would end the enumeration.
    if (!font || !metrics || type != TRUETYPE_FONTTYPE)
        return 1;
    reinterpret_cast<std::vector<FontFaceRecord>*>(out)->push_back(
        FontFaceRecord{faceNameOf(*font), fullNameOf(font), font->lfCharSet});
    return 1;
}

std::vector<FontFaceRecord> collectTrueTypeFaces(HDC dc) {
    std::vector<FontFaceRecord> records;
    // The callbacks run before this call returns, so the address of the local vector stays valid
    // for all of them.
    EnumFontFamiliesExW(dc, nullptr, collectTrueTypeFace, reinterpret_cast<LPARAM>(&records), 0);
    return records;
}

}  // namespace

std::vector<std::wstring> listFontFaces(HDC dc) {
    const std::vector<FontFaceRecord> records = collectTrueTypeFaces(dc);
    const int32_t charset = GetTextCharset(dc);
    std::vector<std::wstring> faces;
    for (const FontFaceRecord& record : records) {
        // GDI reports a face once per charset. On a DC with charset 128, records with 128 or 0
        // (ANSI_CHARSET) pass and one with 204 is dropped.
        if (record.charset != charset && record.charset != ANSI_CHARSET)
            continue;
        if (record.faceName.find(L'@') != std::wstring::npos)
            continue;
        // A face can pass the filter twice, once for the DC's charset and once for ANSI_CHARSET;
        // only its first record is kept.
        if (std::find(faces.begin(), faces.end(), record.faceName) == faces.end())
            faces.push_back(record.faceName);
    }
    std::sort(faces.begin(), faces.end(), [](const std::wstring& a, const std::wstring& b) {
        return Utf16::compare(a, b) < 0;
    });
    return faces;
}

std::wstring languageDefaultFace() {
    if (GetUserDefaultUILanguage() == kJapanese)
        return L"\xFF2D\xFF33 \xFF30\x30B4\x30B7\x30C3\x30AF";
    return L"Arial";
}

std::wstring defaultDialogFace() {
    FontEnumerator enumerator;
    return enumerator.enumerate() ? enumerator.dialogFace() : L"";
}

std::vector<std::wstring> screenFontFaces() {
    HDC screen = GetDC(nullptr);
    if (!screen)
        return {};
    SetGraphicsMode(screen, GM_ADVANCED);
    // Needs the DC for both the enumeration and the charset, so the release comes after it.
    std::vector<std::wstring> faces = listFontFaces(screen);
    ReleaseDC(nullptr, screen);
    return faces;
}

FontEnumerator::~FontEnumerator() {
    ReleaseDC(nullptr, screen_);
}

bool FontEnumerator::enumerate() {
    try {
        screen_ = GetDC(nullptr);
        screenCharset_ = static_cast<uint8_t>(GetTextCharset(screen_));
        if (!screen_)
            return false;
        LOGFONTW dialog{};
        dialog.lfCharSet = static_cast<BYTE>(GetTextCharset(screen_));
        Utf16::copyTo(dialog.lfFaceName, LF_FACESIZE, kDialogFontName);
        EnumFontFamiliesExW(screen_, &dialog, takeDialogFace, reinterpret_cast<LPARAM>(this), 0);
        LOGFONTW all{};
        // DEFAULT_CHARSET with an empty face name asks for every face in every charset, so one
        // full name can be stored several times. supportsCharset relies on these repeated entries.
        all.lfCharSet = DEFAULT_CHARSET;
        EnumFontFamiliesExW(screen_, &all, takeFace, reinterpret_cast<LPARAM>(this), 0);
        // Set after both passes: when an exception cuts a first run short, hasFace,
        // supportsCharset and isUsable still answer false.
        enumerated_ = true;
        return true;
    } catch (...) {
        return false;
    }
}

int CALLBACK FontEnumerator::takeDialogFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD type,
                                            LPARAM self) {
    // Each match overwrites the one before, so the last TrueType face reported wins; without a
    // match dialogFace_ keeps its value.
    if (font && type == TRUETYPE_FONTTYPE)
        reinterpret_cast<FontEnumerator*>(self)->dialogFace_ = fullNameOf(font);
    return 1;
}

int CALLBACK FontEnumerator::takeFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD type,
                                      LPARAM self) {
    if (font && type == TRUETYPE_FONTTYPE)
        reinterpret_cast<FontEnumerator*>(self)->faces_.push_back(
            Face{fullNameOf(font), font->lfCharSet});
    return 1;
}

bool FontEnumerator::hasFace(const std::wstring& fullName) const {
    if (!enumerated_)
        return false;
    return std::any_of(faces_.begin(), faces_.end(),
                       [&](const Face& face) { return face.fullName == fullName; });
}

bool FontEnumerator::isAsciiText(const std::wstring& text) {
    // Code units up to 0x7F pass. An empty text passes too, since all_of is true for an empty
    // range.
    return std::all_of(text.begin(), text.end(), [](wchar_t c) { return c < 0x80; });
}

bool FontEnumerator::supportsCharset(const std::wstring& fullName, uint8_t charset) const {
    if (!enumerated_)
        return false;
    return std::any_of(faces_.begin(), faces_.end(), [&](const Face& face) {
        return face.fullName == fullName && face.charset == charset;
    });
}

bool FontEnumerator::isUsable(const std::wstring& fullName, const std::wstring& text) const {
    if (!enumerated_)
        return false;
    // For ASCII text the name is not looked up, so "Draft" is usable with a face that is not
    // installed. A text with U+00E9 needs an entry with this full name and the screen's charset.
    return isAsciiText(text) || supportsCharset(fullName, screenCharset_);
}
