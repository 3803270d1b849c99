/*
 * Checks conversion between wide text and code pages through WideCharToMultiByte,
 * MultiByteToWideChar and CharToOemA, and the ANSI and OEM pages the machine settings select. The
 * helpers narrow and widen each make one API call and hand back its count, last error and output
 * together, so that table rows can be compared field by field. Two tests change machine settings,
 * one of them from a forked child, and read the page again. The last test takes iconv's output as
 * the expected answer for plain ASCII. Tests that use the default pages expect to begin on 1252
 * and 437.
 */
#include <gtest/gtest.h>
#include <iconv.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <windows.h>

#include "platform/core/root.h"
#include "platform/testing/TempRoot.h"
#include "platform/text/codepage.h"

namespace {

// One call's outcome. usedDefault starts at -1, which is neither TRUE nor FALSE, so a flag the
// call did not write can be told from an answer.
struct Narrowed {
    INT result;
    DWORD error;
    std::string bytes;
    BOOL usedDefault;
};

Narrowed narrow(UINT cp, DWORD flags, const std::wstring& text, INT length, INT size,
                const char* defaultChar = nullptr, bool askUsed = true) {
    std::vector<char> buf(static_cast<size_t>(size) + 1, '#');
    Narrowed r{0, 0, "", -1};
    // A call that succeeds may leave the last error alone, so it is cleared first; otherwise an
    // earlier failure would be read as this call's.
    SetLastError(0);
    // A size of 0 goes with a null buffer, the form that only asks how much room is needed.
    r.result = WideCharToMultiByte(cp, flags, text.c_str(), length, size ? buf.data() : nullptr,
                                   size, defaultChar, askUsed ? &r.usedDefault : nullptr);
    r.error = GetLastError();
    // In the counting form result is positive although nothing was written, so bytes must stay
    // empty.
    if (r.result > 0 && size > 0)
        r.bytes.assign(buf.data(), static_cast<size_t>(r.result));
    return r;
}

struct Widened {
    INT result;
    DWORD error;
    std::wstring text;
};

// The counterpart of narrow. A length of -1 relies on c_str() ending in a NUL.
Widened widen(UINT cp, DWORD flags, const std::string& bytes, INT length, INT size) {
    // One table row passes a size of -1: the cast wraps it to the largest size_t and adding 1
    // gives 0, so the vector is empty instead of impossibly large.
    std::vector<wchar_t> buf(static_cast<size_t>(size) + 1, L'#');
    Widened r{0, 0, L""};
    SetLastError(0);
    r.result =
        MultiByteToWideChar(cp, flags, bytes.c_str(), length, size ? buf.data() : nullptr, size);
    r.error = GetLastError();
    if (r.result > 0 && size > 0)
        r.text.assign(buf.data(), static_cast<size_t>(r.result));
    return r;
}

}  // namespace

TEST(CodePages, NarrowToWideSizesAndErrors) {
    struct Case {
        UINT cp;
        DWORD flags;
        std::string bytes;
        INT length;
        INT size;
        INT result;
        DWORD error;
        std::wstring text;
    };
    // Rows with size 0 expect a count and no text. With length -1, "caf\xE9" needs 5 places, four
    // characters and the NUL, so a size of 4 is one short and fails. The expected string is built
    // with an explicit 5 to keep that NUL. The four UTF-8 bytes of U+1F600 give a count of 1, as
    // one wchar_t holds the whole character here.
    const Case cases[] = {
        // Counting first, then converting; -1 takes the NUL along.
        {CP_ACP, 0, "caf\xE9", 4, 0, 4, 0, L""},
        {CP_ACP, 0, "caf\xE9", 4, 4, 4, 0, L"caf\u00e9"},
        {CP_ACP, 0, "caf\xE9", -1, 0, 5, 0, L""},
        {CP_ACP, 0, "caf\xE9", -1, 5, 5, 0, std::wstring(L"caf\u00e9", 5)},
        {CP_ACP, 0, "caf\xE9", -1, 4, 0, ERROR_INSUFFICIENT_BUFFER, L""},
        // 1252's euro sign, and the bytes it leaves to the C1 controls.
        {1252, 0, "\x80\x81\x9D", 3, 3, 3, 0, L"\u20ac\u0081\u009d"},
        {1252, MB_ERR_INVALID_CHARS, "\x81", 1, 1, 1, 0, L"\u0081"},
        // The OEM page of a 1252 machine is 437.
        {CP_OEMCP, 0, "\x82", 1, 1, 1, 0, L"\u00e9"},
        {CP_UTF8, 0, "\xF0\x9F\x98\x80", 4, 1, 1, 0, L"\U0001F600"},
        {CP_UTF8, 0, "a\xFF", 2, 2, 2, 0, L"a\ufffd"},
        {CP_UTF8, MB_ERR_INVALID_CHARS, "a\xFF", 2, 2, 0, ERROR_NO_UNICODE_TRANSLATION, L""},
        {CP_ACP, 0, "x", 0, 4, 0, ERROR_INVALID_PARAMETER, L""},
        {CP_ACP, 0, "x", -2, 4, 0, ERROR_INVALID_PARAMETER, L""},
        {CP_ACP, 0, "x", 1, -1, 0, ERROR_INVALID_PARAMETER, L""},
        {CP_ACP, 0x100, "x", 1, 4, 0, ERROR_INVALID_FLAGS, L""},
        {CP_UTF8, MB_PRECOMPOSED, "x", 1, 4, 0, ERROR_INVALID_FLAGS, L""},
        {12345, 0, "x", 1, 4, 0, ERROR_INVALID_PARAMETER, L""},
    };
    // Names the failing row in the messages, counted from 0.
    int i = 0;
    for (const auto& c : cases) {
        Widened r = widen(c.cp, c.flags, c.bytes, c.length, c.size);
        EXPECT_EQ(r.result, c.result) << "case " << i;
        EXPECT_EQ(r.error, c.error) << "case " << i;
        EXPECT_EQ(r.text, c.text) << "case " << i;
        ++i;
    }
    SetLastError(0);
    // Called directly, since widen takes a std::string and cannot pass a null source.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, nullptr, 1, nullptr, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(CodePages, WideToNarrowDefaultCharacter) {
    struct Case {
        UINT cp;
        DWORD flags;
        std::wstring text;
        INT length;
        INT size;
        const char* defaultChar;
        bool askUsed;
        INT result;
        DWORD error;
        std::string bytes;
        BOOL usedDefault;
    };
    // Page 1252 has no U+4E00, so that character becomes "?" or the caller's "#" and the flag
    // turns TRUE, while U+20AC has its own byte 0x80. UTF-8 refuses both a default character and a
    // flag pointer, so its other rows pass neither. A lone 0xD800 becomes EF BF BD, the UTF-8 form
    // of U+FFFD, unless WC_ERR_INVALID_CHARS makes it an error; it is built by a cast because a
    // literal may not name a surrogate.
    const Case cases[] = {
        {CP_ACP, 0, L"caf\u00e9", -1, 0, nullptr, true, 5, 0, "", FALSE},
        {CP_ACP, 0, L"caf\u00e9", -1, 5, nullptr, true, 5, 0, std::string("caf\xE9", 5), FALSE},
        {CP_ACP, 0, L"caf\u00e9", -1, 4, nullptr, true, 0, ERROR_INSUFFICIENT_BUFFER, "", FALSE},
        {CP_ACP, 0, L"a\u4e00\u20ac", 3, 3, nullptr, true, 3, 0, "a?\x80", TRUE},
        {CP_ACP, 0, L"a\u4e00", 2, 2, "#", true, 2, 0, "a#", TRUE},
        {CP_ACP, 0, L"a\U0001F600", 2, 2, nullptr, true, 2, 0, "a?", TRUE},
        {CP_ACP, 0, L"\u0081", 1, 1, nullptr, true, 1, 0, "\x81", FALSE},
        {CP_UTF8, 0, L"\U0001F600", 1, 4, nullptr, false, 4, 0, "\xF0\x9F\x98\x80", -1},
        {CP_UTF8, 0, std::wstring(1, static_cast<wchar_t>(0xD800)), 1, 3, nullptr, false, 3, 0,
         "\xEF\xBF\xBD", -1},
        {CP_UTF8, WC_ERR_INVALID_CHARS, std::wstring(1, static_cast<wchar_t>(0xD800)), 1, 3,
         nullptr, false, 0, ERROR_NO_UNICODE_TRANSLATION, "", -1},
        {CP_UTF8, 0, L"a", 1, 1, "?", false, 0, ERROR_INVALID_PARAMETER, "", -1},
        {CP_UTF8, 0, L"a", 1, 1, nullptr, true, 0, ERROR_INVALID_PARAMETER, "", -1},
        {CP_ACP, WC_ERR_INVALID_CHARS, L"a", 1, 1, nullptr, true, 0, ERROR_INVALID_FLAGS, "", -1},
    };
    int i = 0;
    for (const auto& c : cases) {
        Narrowed r = narrow(c.cp, c.flags, c.text, c.length, c.size, c.defaultChar, c.askUsed);
        EXPECT_EQ(r.result, c.result) << "case " << i;
        EXPECT_EQ(r.error, c.error) << "case " << i;
        EXPECT_EQ(r.bytes, c.bytes) << "case " << i;
        // The flag is compared only where the call succeeded and was given a place to write it; in
        // the other rows the table's value is not checked.
        if (c.result > 0 && c.askUsed) {
            EXPECT_EQ(r.usedDefault, c.usedDefault) << "case " << i;
        }
        ++i;
    }
}

TEST(CodePages, JapaneseMachine) {
    EXPECT_EQ(GetACP(), 1252u);
    EXPECT_EQ(GetOEMCP(), 437u);
    // This one setting moves both pages: the OEM page follows to 932 without a setting of its own.
    platform::setMachineSetting(L"AnsiCodePage", L"932");
    EXPECT_EQ(GetACP(), 932u);
    EXPECT_EQ(GetOEMCP(), 932u);

    const std::string nihon = "\x93\xFA\x96\x7B";  // two double-byte characters
    // The second trail byte, 0x7B, is "{" in ASCII, so a converter that took bytes singly would
    // not arrive at 2.
    Widened w = widen(CP_ACP, 0, nihon, 4, 0);
    EXPECT_EQ(w.result, 2);
    // Six bytes make four characters: two pairs, then "A" and 0xB1 as single bytes.
    w = widen(CP_ACP, 0, nihon + "A\xB1", 6, 8);  // with a half-width katakana
    EXPECT_EQ(w.text, L"\u65e5\u672cA\uff71");
    // No page is passed here, so getting the same bytes back shows that the helper uses the page
    // now in force.
    EXPECT_EQ(platform::wideToMultiByte(L"\u65e5\u672cA\uff71"), nihon + "A\xB1");

    // A lead byte without its trail byte.
    w = widen(CP_ACP, MB_ERR_INVALID_CHARS, "a\x93", 2, 4);
    EXPECT_EQ(w.result, 0);
    EXPECT_EQ(w.error, ERROR_NO_UNICODE_TRANSLATION);
    // Without the flag, the lone lead byte turns into U+30FB on this page instead of failing the
    // call.
    w = widen(CP_ACP, 0, "a\x93", 2, 4);
    EXPECT_EQ(w.text, L"a\u30fb");

    // A setting the machine cannot convert falls back to 1252.
    platform::setMachineSetting(L"AnsiCodePage", L"77777");
    EXPECT_EQ(GetACP(), 1252u);
    // Validity does not depend on the page in force: 932 is still convertible while the ANSI page
    // is 1252.
    EXPECT_TRUE(IsValidCodePage(932));
    EXPECT_FALSE(IsValidCodePage(77777));
}

// The code page is fixed while the process runs, as Windows fixes it at start: another
// process's change is seen after a change of this process's own or a fresh machine.
TEST(CodePages, AnotherProcessesChangeIsSeenAfterOneOfThisProcess) {
    // This must come before the fork: it makes the parent read its page, so the later 1252 is a
    // value already held.
    EXPECT_EQ(GetACP(), 1252u);
    pid_t pid = ::fork();
    // The child leaves through _exit, so it runs neither the rest of the test nor the exit
    // handlers it inherited.
    if (pid == 0) {
        platform::setMachineSetting(L"AnsiCodePage", L"932");
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_EQ(GetACP(), 1252u) << "read once";
    // The setting has nothing to do with code pages. Changing it is enough to make this process
    // read the page again and find the child's 932.
    platform::setMachineSetting(L"UiLanguage", L"1041");
    EXPECT_EQ(GetACP(), 932u) << "read again after this process changed a setting";
}

namespace {

// Code pages Windows offers; the test takes those the machine converts.
std::vector<UINT> windowsCodePages() {
    std::vector<UINT> pages = {
        37,    437,   500,   708,   720,   737,   775,   850,   852,   855,   857,   858,  860,
        861,   862,   863,   864,   865,   866,   869,   870,   874,   875,   932,   936,  949,
        950,   1026,  1047,  1250,  1251,  1252,  1253,  1254,  1255,  1256,  1257,  1258, 1361,
        10000, 10004, 10006, 10007, 10029, 10079, 10081, 20127, 20866, 20932, 21866, 65001};
    for (UINT cp = 1140; cp <= 1149; ++cp)
        pages.push_back(cp);
    for (UINT cp = 28591; cp <= 28606; ++cp)
        pages.push_back(cp);
    return pages;
}

}  // namespace

TEST(CodePages, CountedTextsKeepTheirLastCharacter) {
    // Converters that hold a character back for a combining mark (1255, 1258) must hand it out
    // at the end of a counted text, and before a byte they refuse.
    const std::string text = "Hello, world abc";
    const INT n = static_cast<INT>(text.size());
    int tried = 0;
    for (UINT cp : windowsCodePages()) {
        if (!IsValidCodePage(cp))
            continue;
        ++tried;
        SCOPED_TRACE(testing::Message() << "code page " << cp);
        // The text has 16 characters, so the counted call gives 16 and the one that takes the NUL
        // gives 17. A converter that kept the final "c" back would give 15.
        Widened counted = widen(cp, 0, text, n, 64);
        Widened whole = widen(cp, 0, text, -1, 64);
        EXPECT_EQ(counted.result, n);
        EXPECT_EQ(whole.result, n + 1);
        EXPECT_EQ(widen(cp, 0, text, n, 0).result, n);  // the size asked first agrees
        // The cut drops the NUL that only the second call converted.
        EXPECT_EQ(counted.text, whole.text.substr(0, static_cast<size_t>(counted.result)));
        // ASCII-based pages give the text itself, and it goes back unchanged.
        if (counted.text == L"Hello, world abc") {
            // An EBCDIC page such as 37 reads these bytes as other characters and does not get
            // here. The flag is not asked for because UTF-8 is among the pages and refuses it.
            EXPECT_EQ(narrow(cp, 0, counted.text, n, 64, nullptr, false).bytes, text);
        }
    }
    // Without this the test would pass with nothing checked if IsValidCodePage turned the pages
    // down.
    EXPECT_GE(tried, 30);

    // A vowel then a refused byte: the vowel is not lost with the converter's state.
    for (UINT cp : {1255u, 1258u}) {
        SCOPED_TRACE(testing::Message() << "code page " << cp);
        // Only the count and the first two characters are checked, so what 0xFF itself becomes is
        // left open.
        Widened w = widen(cp, 0, "ab\xFF", 3, 8);
        if (w.result == 3) {
            EXPECT_EQ(w.text.substr(0, 2), L"ab");
        } else {
            ADD_FAILURE() << "result " << w.result;
        }
        // A fresh call must give just "a", with nothing carried over from the call before.
        EXPECT_EQ(widen(cp, 0, "a", 1, 4).text, L"a");
    }
    // Letters of the page's own script too.
    EXPECT_EQ(widen(1255, 0, "\xE0\xE1", 2, 4).text, L"\u05d0\u05d1");
    // U+0102 can take a tone mark, so a converter may wait for one; it must come out though no
    // byte follows.
    EXPECT_EQ(widen(1258, 0, "\xC3", 1, 4).text, L"\u0102");
}

namespace {

TEST(CodePages, CharToOemConvertsInPlaceOrIntoAnotherBuffer) {
    char text[] = "C:\\Prot\xE9g\xE9";  // "Protégé" in code page 1252
    char other[sizeof text] = {};
    ASSERT_TRUE(CharToOemA(text, other));
    EXPECT_STREQ(other, "C:\\Prot\x82g\x82");  // code page 437
    // Converting in place works because both pages use one byte per character here: 0xE9 becomes
    // 0x82 and the length stays the same.
    ASSERT_TRUE(CharToOemA(text, text));
    EXPECT_STREQ(text, "C:\\Prot\x82g\x82");
    EXPECT_FALSE(CharToOemA(nullptr, other));
}

}  // namespace

namespace {

// What iconv itself makes of bytes, for the pages converted without it.
std::string iconvBytes(const char* to, const char* from, const std::string& in) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return "<no converter>";
    // Four bytes of output for each byte of input, and four spare. Widening 127 ASCII bytes to a
    // four-byte wchar_t fills 508 of the 512.
    std::string out(in.size() * 4 + 4, '\0');
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    if (r != static_cast<size_t>(-1))  // hands out what a converter holds back for a mark
        r = iconv(cd, nullptr, nullptr, &dst, &dstLeft);
    // Closed before the result is looked at, so the refused path releases the converter too.
    iconv_close(cd);
    // A failure comes back as text, so the caller's comparison fails and prints the reason.
    if (r == static_cast<size_t>(-1))
        return "<refused>";
    // iconv lowers dstLeft as it writes, so the difference is the number of bytes produced: 512 -
    // 4 = 508 in the case above.
    out.resize(out.size() - dstLeft);
    return out;
}

}  // namespace

TEST(CodePages, AsciiTextConvertsAsThePagesConverterDoes) {
    std::string ascii;
    // Starts at 1 to leave the NUL out, which gives 127 characters up to 0x7F.
    for (int c = 1; c < 0x80; ++c)
        ascii.push_back(static_cast<char>(c));
    const std::wstring wide(ascii.begin(), ascii.end());
    // iconv's WCHAR_T means wchar_t as it lies in memory, so the wide text is passed as its raw
    // bytes.
    const std::string wideBytes(reinterpret_cast<const char*>(wide.data()),
                                wide.size() * sizeof(wchar_t));
    // Pairs the number the API takes with iconv's name for the same page.
    const struct {
        UINT cp;
        const char* name;
    } pages[] = {{CP_UTF8, "UTF-8"},     {20127, "ASCII"},      {1250, "CP1250"},
                 {1251, "CP1251"},       {1252, "CP1252"},      {1253, "CP1253"},
                 {1254, "CP1254"},       {1255, "CP1255"},      {1256, "CP1256"},
                 {1257, "CP1257"},       {1258, "CP1258"},      {28591, "ISO-8859-1"},
                 {28592, "ISO-8859-2"},  {28595, "ISO-8859-5"}, {28599, "ISO-8859-9"},
                 {28605, "ISO-8859-15"}, {874, "CP874"},        {932, "CP932"},
                 {936, "CP936"},         {949, "CP949"},        {950, "CP950"}};
    for (const auto& page : pages) {
        const std::string narrowed = iconvBytes(page.name, "WCHAR_T", wideBytes);
        const bool utf8 = page.cp == CP_UTF8;  // which takes no "used default" flag
        const Narrowed n =
            narrow(page.cp, 0, wide, static_cast<INT>(wide.size()), 256, nullptr, !utf8);
        EXPECT_EQ(n.bytes, narrowed) << "narrowing on page " << page.cp;
        if (!utf8) {
            EXPECT_FALSE(n.usedDefault) << "page " << page.cp;
        }

        std::wstring widened(wide.size(), L'#');
        const std::string back = iconvBytes("WCHAR_T", page.name, ascii);
        const INT m = MultiByteToWideChar(page.cp, 0, ascii.data(), static_cast<INT>(ascii.size()),
                                          widened.data(), static_cast<INT>(widened.size()));
        // Stops the test on a wrong count, since the comparison below reads the whole buffer and
        // would otherwise include leftover "#".
        ASSERT_EQ(m, static_cast<INT>(wide.size())) << "page " << page.cp;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(widened.data()),
                              widened.size() * sizeof(wchar_t)),
                  back)
            << "widening on page " << page.cp;
    }
}
