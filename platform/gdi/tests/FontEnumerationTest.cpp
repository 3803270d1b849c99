// The faces an enumeration reports carry the metrics a DC gives for the same logical font.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <windows.h>

#include "platform/core/text.h"
#include "platform/testing/TempRoot.h"

namespace {

// Checks that font enumeration and a selected font agree on the same metrics. Each case fills a
// filter, the enumeration callback copies what it is handed into a vector, and each reported
// logical font is then realized again in a memory DC. Both sets of metrics are flattened to one
// string, so a single comparison covers all the listed fields and a mismatch prints them in full.
std::string describe(const TEXTMETRICW& tm) {
    std::ostringstream out;
    out << tm.tmHeight << ' ' << tm.tmAscent << ' ' << tm.tmDescent << ' ' << tm.tmInternalLeading
        << ' ' << tm.tmExternalLeading << ' ' << tm.tmAveCharWidth << ' ' << tm.tmMaxCharWidth
        << ' ' << tm.tmWeight << ' ' << tm.tmOverhang << ' ' << tm.tmDigitizedAspectX << ' '
        << tm.tmDigitizedAspectY << ' ' << tm.tmFirstChar << ' ' << tm.tmLastChar << ' '
        << tm.tmDefaultChar << ' ' << tm.tmBreakChar << ' ' << int(tm.tmItalic) << ' '
        << int(tm.tmUnderlined) << ' ' << int(tm.tmStruckOut) << ' ' << int(tm.tmPitchAndFamily)
        << ' ' << int(tm.tmCharSet);
    return out.str();
}

struct Report {
    LOGFONTW lf;
    TEXTMETRICW tm;
};

// Both structures are copied because the pointers are only good during the callback. Returning
// nonzero keeps the enumeration going; a zero would stop it at the first face.
int CALLBACK collect(const LOGFONTW* lf, const TEXTMETRICW* tm, DWORD, LPARAM out) {
    reinterpret_cast<std::vector<Report>*>(out)->push_back(Report{*lf, *tm});
    return 1;
}

std::vector<Report> enumerate(LONG height, BYTE charset, const std::wstring& face) {
    LOGFONTW filter{};
    filter.lfHeight = height;
    filter.lfCharSet = charset;
    platform::copyToUtf16(filter.lfFaceName, LF_FACESIZE, face);
    std::vector<Report> reports;
    HDC screen = GetDC(nullptr);
    EnumFontFamiliesExW(screen, &filter, collect, reinterpret_cast<LPARAM>(&reports), 0);
    ReleaseDC(nullptr, screen);
    return reports;
}

std::string metricsOfDc(const LOGFONTW& lf) {
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW tm{};
    EXPECT_TRUE(GetTextMetricsW(dc, &tm));
    // The font has to leave the DC before it is deleted, as a selected object must not be.
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
    return describe(tm);
}

TEST(FontEnumeration, ReportsTheMetricsADcGivesForTheFace) {
    platform::testing::TempRoot root;
    const std::wstring gothic = L"\xFF2D\xFF33 \x30B4\x30B7\x30C3\x30AF";
    struct Case {
        LONG height;
        BYTE charset;
        std::wstring face;
    };
    // The heights cover the three readings of lfHeight: zero takes the default size, a negative
    // value is the em height and a positive one the cell height.
    const Case cases[] = {
        {0, DEFAULT_CHARSET, L""},
        {-9, DEFAULT_CHARSET, L""},
        {40, DEFAULT_CHARSET, L""},
        {-16, ANSI_CHARSET, L"Arial"},
        {13, ANSI_CHARSET, L"Courier New"},
        {-24, SHIFTJIS_CHARSET, gothic},
        {31, SHIFTJIS_CHARSET, L"MS Mincho"},
        {-12, ANSI_CHARSET, L"@" + gothic},
    };
    std::set<std::wstring> seen;
    for (const Case& c : cases) {
        const std::vector<Report> reports = enumerate(c.height, c.charset, c.face);
        EXPECT_FALSE(reports.empty()) << c.height;
        // The comparison uses the reported logical font, not the filter, so an empty face name is
        // checked against the face that was really reported.
        for (const Report& r : reports) {
            const std::wstring name = platform::fromUtf16z(r.lf.lfFaceName, LF_FACESIZE);
            seen.insert(name);
            EXPECT_GT(r.tm.tmHeight, 0) << name;
            EXPECT_EQ(describe(r.tm), metricsOfDc(r.lf)) << name << " at " << c.height;
        }
    }
    // No case names Times New Roman, so it can only come from the enumerations with an empty face
    // name.
    const std::wstring faces[] = {L"Arial", L"Courier New", L"Times New Roman", gothic};
    for (const std::wstring& face : faces)
        EXPECT_EQ(seen.count(face), 1u) << face;
}

}  // namespace
