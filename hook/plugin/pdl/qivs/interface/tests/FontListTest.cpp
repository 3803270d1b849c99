/*
 * Checks which font faces are offered, which are the defaults and which can show a given text, on
 * a test machine whose settings and failures the tests control. Free functions answer in one call,
 * while a FontEnumerator has to enumerate first and then answers from what it gathered. Code page
 * and interface language are set before the call that depends on them. The last test makes GetDC
 * fail to show the empty answers.
 */
#include "hook/plugin/pdl/qivs/interface/FontList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/foundation/Utf16.h"
#include "platform/testing/Faults.h"
#include "platform/testing/Machine.h"

namespace {

// The two names differ only by the unit \xFF30, so nothing short of a full match tells them apart.
// Escapes keep them independent of the encoding of the source.
const std::wstring kGothic = L"\xFF2D\xFF33 \x30B4\x30B7\x30C3\x30AF";
const std::wstring kPGothic = L"\xFF2D\xFF33 \xFF30\x30B4\x30B7\x30C3\x30AF";
const std::wstring kJapaneseText = L"\x79D8";

TEST(FontListTest, ThePickListHoldsEachFaceOnceSortedByCodeUnits) {
    // The Japanese face must be listed under both code pages, so the pick list is not narrowed to
    // the charset of the screen.
    for (const wchar_t* codePage : {L"1252", L"932"}) {
        platform::setMachineSetting(L"AnsiCodePage", codePage);
        const std::vector<std::wstring> faces = screenFontFaces();
        ASSERT_FALSE(faces.empty()) << codePage;
        EXPECT_EQ(std::count(faces.begin(), faces.end(), kGothic), 1) << codePage;
        EXPECT_EQ(std::count(faces.begin(), faces.end(), L"Arial"), 1) << codePage;
        // GDI marks the vertical-writing variant of a face with a leading @.
        EXPECT_TRUE(std::none_of(faces.begin(), faces.end(), [](const std::wstring& face) {
            return face.find(L'@') != std::wstring::npos;
        }));
        // The order is by code unit and not by locale: 0xFF2D, which starts the Japanese name,
        // lies far above the T of Times New Roman at 0x54.
        EXPECT_TRUE(std::is_sorted(
            faces.begin(), faces.end(),
            [](const std::wstring& a, const std::wstring& b) { return Utf16::compare(a, b) < 0; }));
        // Japanese names come after the Latin ones.
        EXPECT_GT(std::find(faces.begin(), faces.end(), kGothic) - faces.begin(),
                  std::find(faces.begin(), faces.end(), L"Times New Roman") - faces.begin());
    }
}

TEST(FontListTest, TheDefaultFaceFollowsTheInterfaceLanguage) {
    const struct {
        const wchar_t* language;
        std::wstring face;
    } cases[] = {{L"1041", kPGothic}, {L"1033", L"Arial"}, {L"1031", L"Arial"}};
    // 1041 is the Windows language number for Japanese, 1033 for US English and 1031 for German.
    for (const auto& c : cases) {
        platform::setMachineSetting(L"UiLanguage", c.language);
        EXPECT_EQ(languageDefaultFace(), c.face) << c.language;
    }
}

TEST(FontListTest, TheEnumeratorAnswersByExactFullName) {
    FontEnumerator fonts;
    ASSERT_TRUE(fonts.enumerate());
    EXPECT_TRUE(fonts.hasFace(L"Arial"));
    EXPECT_FALSE(fonts.hasFace(L"arial"));
    EXPECT_FALSE(fonts.hasFace(L"Nowhere Sans"));
    EXPECT_TRUE(fonts.hasFace(L"@" + kGothic));  // the pick list leaves it out
    EXPECT_TRUE(fonts.supportsCharset(kGothic, SHIFTJIS_CHARSET));
    EXPECT_FALSE(fonts.supportsCharset(L"Arial", SHIFTJIS_CHARSET));
    EXPECT_EQ(fonts.dialogFace(), L"MS Shell Dlg");
    EXPECT_EQ(defaultDialogFace(), L"MS Shell Dlg");
    EXPECT_TRUE(FontEnumerator::isAsciiText(L""));
    // 0x80 is the first value past ASCII, and the empty text above counts as ASCII.
    EXPECT_FALSE(FontEnumerator::isAsciiText(L"a\x80"));
}

TEST(FontListTest, AJapaneseTextNeedsItsFaceInTheScreensCharset) {
    platform::setMachineSetting(L"AnsiCodePage", L"932");
    FontEnumerator fonts;
    ASSERT_TRUE(fonts.enumerate());
    EXPECT_EQ(fonts.screenCharset(), SHIFTJIS_CHARSET);
    // Plain ASCII text passes even with a face that is not installed. Other text needs a face that
    // supports the screen charset, which Arial does not under code page 932.
    EXPECT_TRUE(fonts.isUsable(L"Nowhere Sans", L"Draft"));
    EXPECT_FALSE(fonts.isUsable(L"Arial", kJapaneseText));
    EXPECT_TRUE(fonts.isUsable(kGothic, kJapaneseText));
}

TEST(FontListTest, WithoutAScreenDeviceContextThereAreNoFaces) {
    platform::faults::Fault fault;
    // The fault has to outlast one call, because screenFontFaces, enumerate and defaultDialogFace
    // are all expected to fail.
    fault.count = 0;
    platform::faults::arm("GetDC", fault);
    EXPECT_TRUE(screenFontFaces().empty());
    FontEnumerator fonts;
    EXPECT_FALSE(fonts.enumerate());
    EXPECT_FALSE(fonts.hasFace(L"Arial"));
    // "Draft" is ASCII, so this false comes from the failed enumeration and not from the text.
    EXPECT_FALSE(fonts.isUsable(L"Arial", L"Draft"));
    EXPECT_FALSE(fonts.supportsCharset(L"Arial", ANSI_CHARSET));
    EXPECT_EQ(defaultDialogFace(), L"");
    // An armed fault would reach later tests. The checks above are not fatal ones, so this line
    // runs even when they fail.
    platform::faults::disarmAll();
}

}  // namespace
