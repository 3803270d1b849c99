/*
 * Checks GDI calls against results worked out by hand: the screen's character set, font
 * enumeration, bitmaps made from memory or a file, and tabbed text widths. Each test sets up its
 * own TempRoot before touching GDI, so machine settings and files are in place when a device
 * context or image is asked for. The enumeration test gathers its results through a callback into
 * a multimap, and the bitmap tests read theirs back with GetPixel from a memory device context.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <set>
#include <string>

#include <windows.h>

#include "platform/core/text.h"
#include "platform/testing/Machine.h"
#include "platform/testing/TempRoot.h"

namespace {

TEST(GdiAdditionsTest, TheScreensCharsetFollowsTheCodePage) {
    const struct {
        const wchar_t* codePage;
        int charset;
    } cases[] = {{L"1252", ANSI_CHARSET}, {L"932", SHIFTJIS_CHARSET}};
    for (const auto& c : cases) {
        // A fresh root for each case keeps one code page from carrying over to the next. The
        // setting is made before GetDC, so the device context is obtained under it.
        platform::testing::TempRoot root;
        platform::setMachineSetting(L"AnsiCodePage", c.codePage);
        HDC screen = GetDC(nullptr);
        EXPECT_EQ(GetTextCharset(screen), c.charset) << c.codePage;
        ReleaseDC(nullptr, screen);
    }
}

using Listing = std::multimap<std::wstring, int>;  // face, character set

// Receives one font per call and adds it to the Listing whose address travels in out. The checks
// on type, height and full name therefore run for each font listed.
int CALLBACK collect(const LOGFONTW* lf, const TEXTMETRICW* tm, DWORD type, LPARAM out) {
    // The cast works because the LOGFONTW is the first member of the ENUMLOGFONTEXW that the
    // enumeration passes.
    const auto* elf = reinterpret_cast<const ENUMLOGFONTEXW*>(lf);
    EXPECT_EQ(type, TRUETYPE_FONTTYPE);
    EXPECT_GT(tm->tmHeight, 0);
    EXPECT_EQ(platform::fromUtf16z(elf->elfFullName, LF_FULLFACESIZE),
              platform::fromUtf16z(lf->lfFaceName, LF_FACESIZE));
    reinterpret_cast<Listing*>(out)->emplace(platform::fromUtf16z(lf->lfFaceName, LF_FACESIZE),
                                             lf->lfCharSet);
    // Non-zero asks for the next font. EnumFontFamiliesExW returns the last callback's value,
    // which is why the test below expects 1 from it.
    return 1;
}

TEST(GdiAdditionsTest, EnumFontFamiliesListsEachFaceOncePerCharset) {
    platform::testing::TempRoot root;
    HDC screen = GetDC(nullptr);
    LOGFONTW all{};
    // DEFAULT_CHARSET with an empty face name asks for all faces in all their character sets.
    all.lfCharSet = DEFAULT_CHARSET;
    Listing listed;
    EXPECT_EQ(EnumFontFamiliesExW(screen, &all, collect, reinterpret_cast<LPARAM>(&listed), 0), 1);
    EXPECT_EQ(listed.count(L"Arial"), 1u);
    const std::wstring gothic = L"\xFF2D\xFF33 \x30B4\x30B7\x30C3\x30AF";
    // With two entries under one name, these are the first and the last of them. Putting both in a
    // set makes the order of enumeration irrelevant.
    const std::set<int> sets = {listed.lower_bound(gothic)->second,
                                std::prev(listed.upper_bound(gothic))->second};
    EXPECT_EQ(listed.count(gothic), 2u);
    EXPECT_EQ(sets, (std::set<int>{ANSI_CHARSET, SHIFTJIS_CHARSET}));
    // A leading @ names the face turned for vertical writing. It is expected for the Japanese face
    // in both character sets, and not for Arial.
    EXPECT_EQ(listed.count(L"@" + gothic), 2u);
    EXPECT_EQ(listed.count(L"@Arial"), 0u);
    LOGFONTW dialogFace{};
    dialogFace.lfCharSet = ANSI_CHARSET;
    platform::copyToUtf16(dialogFace.lfFaceName, LF_FACESIZE, L"MS Shell Dlg");
    Listing found;
    EnumFontFamiliesExW(screen, &dialogFace, collect, reinterpret_cast<LPARAM>(&found), 0);
    // The face is listed under the name asked for, not under that of a font standing behind it,
    // and once because a single character set was requested.
    EXPECT_EQ(found, (Listing{{L"MS Shell Dlg", ANSI_CHARSET}}));
    ReleaseDC(nullptr, screen);
}

TEST(GdiAdditionsTest, CreateDIBitmapTakesTheDibsPixels) {
    platform::testing::TempRoot root;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 2;
    info.bmiHeader.biHeight = 2;  // bottom-up
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    const DWORD bits[4] = {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF};  // blue green / red white
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateDIBitmap(screen, &info.bmiHeader, CBM_INIT, bits, &info, DIB_RGB_COLORS);
    ASSERT_NE(bitmap, nullptr);
    HDC memory = CreateCompatibleDC(screen);
    SelectObject(memory, bitmap);
    // A positive height stores the bottom row first, so the top-left pixel is bits[2]. Its
    // 0xFF0000 is red, as a DIB pixel reads 0xRRGGBB, while a COLORREF keeps red in the low byte.
    EXPECT_EQ(GetPixel(memory, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(memory, 1, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(memory, 0, 1), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(memory, 1, 1), RGB(0, 255, 0));
    // The device context goes first: a bitmap cannot be deleted while it is selected into one.
    DeleteDC(memory);
    DeleteObject(bitmap);
    // CBM_INIT promises pixels, so a null pointer for them makes the call fail.
    EXPECT_EQ(CreateDIBitmap(screen, &info.bmiHeader, CBM_INIT, nullptr, &info, DIB_RGB_COLORS),
              nullptr);
    ReleaseDC(nullptr, screen);
}

TEST(GdiAdditionsTest, TabbedExtentsGoToTheStops) {
    platform::testing::TempRoot root;
    HDC hdc = CreateCompatibleDC(nullptr);
    SIZE a{}, ab{};
    GetTextExtentPoint32W(hdc, L"a", 1, &a);
    GetTextExtentPoint32W(hdc, L"ab", 2, &ab);
    const INT stops[] = {100, 200};
    // Without a tab the width must equal the plain extent. The low word holds the width, the high
    // word the height.
    const DWORD plain = GetTabbedTextExtentW(hdc, L"ab", 2, 0, nullptr);
    EXPECT_EQ(LOWORD(plain), ab.cx);
    // The first tab moves from the end of "a" to 100, the second from the end of "b" to 200, and
    // the last "b" is added after that.
    const DWORD tabbed = GetTabbedTextExtentW(hdc, L"a\tb\tb", 5, 2, stops);
    SIZE b{};
    GetTextExtentPoint32W(hdc, L"b", 1, &b);
    EXPECT_EQ(LOWORD(tabbed), 200 + b.cx);
    // A single stop repeats at its own distance: the two tabs reach 50 and then 100.
    const INT every[] = {50};
    EXPECT_EQ(LOWORD(GetTabbedTextExtentW(hdc, L"a\t\tb", 4, 1, every)), 100 + b.cx);
    DeleteDC(hdc);
}

TEST(GdiAdditionsTest, ABitmapFileShorterThanItsHeadersLoadsNothing) {
    platform::testing::TempRoot root;
    // A 1 x 1 24-bit picture: file header, info header, one padded row.
    std::string file = {'B', 'M'};
    // Writes the lowest byte first, as the file format wants, whatever the host's byte order.
    auto put32 = [&file](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file.push_back(char((v >> (8 * i)) & 0xFF));
    };
    auto put16 = [&file](uint16_t v) {
        file.push_back(char(v & 0xFF));
        file.push_back(char(v >> 8));
    };
    // The whole file is 58 bytes: 14 of file header, 40 of info header and 4 of pixels. The pixels
    // therefore start at 54, the third value written.
    put32(58);
    put32(0);
    put32(54);
    put32(40);
    put32(1);
    put32(1);
    put16(1);
    put16(24);
    // The six remaining fields of the info header stay zero, which means no compression and no
    // palette.
    for (int i = 0; i < 6; ++i)
        put32(0);
    // The length is given because the text starts with a zero byte and would otherwise come out
    // empty. The bytes run blue, green, red, and the fourth pads the row to a multiple of 4.
    file += std::string("\x00\x00\xFF\x00", 4);  // red, then padding
    const struct {
        size_t length;
        bool loads;
    } cases[] = {{file.size(), true}, {file.size() - 1, false}, {40, false}, {10, false}};
    for (const auto& c : cases) {
        platform::testing::writeFile(root.hostPath("picture.bmp"), file.substr(0, c.length));
        HANDLE image = LoadImageW(nullptr, L"C:\\picture.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
        EXPECT_EQ(image != nullptr, c.loads) << c.length;
        if (!image) {
            EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA)) << c.length;
            continue;
        }
        HDC memory = CreateCompatibleDC(nullptr);
        SelectObject(memory, image);
        EXPECT_EQ(GetPixel(memory, 0, 0), RGB(255, 0, 0));
        DeleteDC(memory);
        DeleteObject(image);
    }
}

}  // namespace
