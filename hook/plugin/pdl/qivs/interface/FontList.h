// The font faces of the screen for the plug-in's font features and the text watermark store:
// the pick list of TrueType faces, the default face of the user's interface language, and an
// enumerator that tells whether a face is installed, can show a text, and which face the
// system's dialog font stands for. Nothing is cached: every task enumerates again.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// One enumerated face of the pick list.
struct FontFaceRecord {
    std::wstring faceName;
    std::wstring fullName;
    int32_t charset = 0;
};

// The face names to offer, sorted by UTF-16 code units: the TrueType faces in the DC's text
// charset or in ANSI_CHARSET, each once, without the vertical "@" faces.
std::vector<std::wstring> listFontFaces(HDC dc);
// "ＭＳ Ｐゴシック" for a Japanese interface (1041), "Arial" otherwise, installed or not.
std::wstring languageDefaultFace();
// The face "MS Shell Dlg" stands for; empty when the screen has no device context.
std::wstring defaultDialogFace();
// The choices of a font feature: listFontFaces on the screen DC in GM_ADVANCED; none without
// a screen DC.
std::vector<std::wstring> screenFontFaces();

class FontEnumerator {
  public:
    FontEnumerator() = default;
    // Gives the screen DC back.
    virtual ~FontEnumerator();
    FontEnumerator(const FontEnumerator&) = delete;
    FontEnumerator& operator=(const FontEnumerator&) = delete;

    // Takes the screen DC and enumerates its faces; false without a DC or on a failure.
    bool enumerate();
    // By exact full name, in any charset.
    bool hasFace(const std::wstring& fullName) const;
    // An ASCII text is shown by any face; another needs the face in the screen's charset.
    bool isUsable(const std::wstring& fullName, const std::wstring& text) const;
    static bool isAsciiText(const std::wstring& text);
    bool supportsCharset(const std::wstring& fullName, uint8_t charset) const;

    const std::wstring& dialogFace() const { return dialogFace_; }
    uint8_t screenCharset() const { return screenCharset_; }

  private:
    struct Face {
        std::wstring fullName;
        uint8_t charset = 0;
    };
    static int CALLBACK takeDialogFace(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD type,
                                       LPARAM self);
    static int CALLBACK takeFace(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD type,
                                 LPARAM self);

    bool enumerated_ = false;
    std::vector<Face> faces_;
    uint8_t screenCharset_ = 0;
    std::wstring dialogFace_;
    HDC screen_ = nullptr;
};
