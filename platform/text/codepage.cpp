/*
 * Converts between narrow text in a Windows code page and wide text through iconv, and answers
 * which code pages the machine uses. A conversion checks its arguments, turns pseudo pages such as
 * CP_ACP into a real number, confirms that iconv knows it, and builds the whole result in a
 * temporary string that copyCounted then measures or copies out. Page validity is remembered for
 * the process and the ANSI page for each thread. The string helpers at the end call the exported
 * functions twice, first for the size and then for the data.
 */
#include "platform/text/codepage.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <type_traits>
#include <vector>

#include <windows.h>

#include "platform/core/export.h"
#include "platform/core/root.h"
#include "platform/module/module.h"
#include "platform/text/counted.h"

namespace {

// The iconv name of a Windows code page; empty for one we cannot convert.
std::string iconvName(UINT cp) {
    switch (cp) {
        case CP_UTF8:
            return "UTF-8";
        case 20127:
            return "ASCII";
        case 20932:
            return "EUC-JP";
        case 10000:
            return "MACINTOSH";
        case 51936:
            return "EUC-CN";
        case 51949:
            return "EUC-KR";
        // An empty name makes isValid refuse these pages without opening a converter.
        case 1200:
        case 1201:
        case 12000:
        case 12001:
        case CP_UTF7:
            return std::string();  // not valid for these calls
        default:
            break;
    }
    // The ISO part number is the distance from 28590: 28591 gives ISO-8859-1 and 28605 gives
    // ISO-8859-15.
    if (cp >= 28591 && cp <= 28606)
        return "ISO-8859-" + std::to_string(cp - 28590);
    // Any other number is passed on as it is, so 1251 becomes "CP1251"; whether such a page exists
    // is left for iconv to say when isValid opens it.
    return "CP" + std::to_string(cp);
}

// Owns one iconv descriptor and closes it once, hence no copying. iconv_open reports failure as -1
// and not as null, so callers must see ok() before they use get() or reset().
class Converter {
  public:
    Converter(const std::string& to, const std::string& from)
        : cd_(iconv_open(to.c_str(), from.c_str())) {}
    ~Converter() {
        if (ok())
            iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }
    // With no output buffer iconv goes back to its initial state and drops whatever it was
    // holding.
    void reset() { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }

  private:
    iconv_t cd_;
};

// Whether iconv converts the page; asked once per page (the answer does not change while the
// process runs).
bool isValid(UINT cp) {
    static auto* mutex = new std::mutex;  // kept to the end: late users may still ask
    static auto* known = new std::map<UINT, bool>;
    {
        std::lock_guard<std::mutex> lock(*mutex);
        auto it = known->find(cp);
        if (it != known->end())
            return it->second;
    }
    // The probe runs without the lock, so two threads may both open a converter for a new page;
    // they store the same answer, and the second store changes nothing.
    std::string name = iconvName(cp);
    bool valid = !name.empty() && Converter("WCHAR_T", name).ok();
    std::lock_guard<std::mutex> lock(*mutex);
    (*known)[cp] = valid;
    return valid;
}

// Replaces the pseudo pages with the number they stand for on this machine. Other numbers pass
// through unchecked, so callers still need isValid afterwards.
UINT resolve(UINT cp) {
    switch (cp) {
        case CP_ACP:
        case CP_THREAD_ACP:
            return GetACP();
        case CP_OEMCP:
            return GetOEMCP();
        case CP_MACCP:
            return 10000;
        default:
            return cp;
    }
}

// The five bytes Windows' 1252 table maps onto the C1 controls of the same value; iconv
// leaves them undefined.
bool is1252Hole(uint32_t c) {
    return c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
}

// The character decode writes for each byte it cannot read: U+FFFD for UTF-8, the katakana middle
// dot for 932, a question mark elsewhere.
wchar_t wideDefault(UINT cp) {
    if (cp == CP_UTF8)
        return L'\xFFFD';
    if (cp == 932)
        return L'\x30FB';
    return L'?';
}

// Pages whose first 128 codes are ASCII's, both ways. Most strings a job converts are plain
// ASCII; on these pages they need no converter (opening one and converting a character at a
// time costs a few hundred instructions a character).
bool keepsAscii(UINT cp) {
    switch (cp) {
        case CP_UTF8:
        case 20127:
        case 874:
        case 932:
        case 936:
        case 949:
        case 950:
            return true;
        default:
            return (cp >= 1250 && cp <= 1258) || (cp >= 28591 && cp <= 28606);
    }
}

// Works for char and wchar_t alike. Going through the unsigned type makes a byte such as 0xE9
// count as 233 and not as a sign-extended number. An empty range passes.
template <typename Unit>
bool allAscii(const Unit* text, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (static_cast<uint32_t>(static_cast<std::make_unsigned_t<Unit>>(text[i])) >= 0x80)
            return false;
    }
    return true;
}

// Narrow to wide. False when strict and the input holds a byte sequence the page lacks.
bool decode(UINT cp, const char* src, size_t n, bool strict, std::wstring& out) {
    // ASCII codes are equal on both sides here, so widening each byte is the whole conversion, and
    // strict has nothing to refuse.
    if (keepsAscii(cp) && allAscii(src, n)) {
        out.assign(src, src + n);
        return true;
    }
    Converter c("WCHAR_T", iconvName(cp));
    if (!c.ok())
        return false;
    out.clear();
    out.reserve(n);
    // One wide character per input byte, with a few spare for characters the converter held back
    // from earlier input.
    std::vector<wchar_t> buf(n + 4);
    // Some converters (1255, 1258) hold back a character that a following combining mark could
    // still join; this hands it out at the end of the input and before a byte they refuse.
    auto flush = [&]() {
        char* o = reinterpret_cast<char*>(buf.data());
        size_t outSize = buf.size() * sizeof(wchar_t);
        size_t oLeft = outSize;
        iconv(c.get(), nullptr, nullptr, &o, &oLeft);
        out.append(buf.data(), (outSize - oLeft) / sizeof(wchar_t));
    };
    size_t pos = 0;
    // Each round converts as far as iconv gets, then deals with what stopped it. For UTF-8 input
    // "A", 0xFF, "B" the first round yields A and stops at offset 1, the bad byte adds U+FFFD, and
    // the second round starts at offset 2 and yields B.
    while (pos < n) {
        char* in = const_cast<char*>(src + pos);
        size_t inLeft = n - pos;
        char* o = reinterpret_cast<char*>(buf.data());
        size_t outSize = buf.size() * sizeof(wchar_t);
        size_t oLeft = outSize;
        size_t r = iconv(c.get(), &in, &inLeft, &o, &oLeft);
        out.append(buf.data(), (outSize - oLeft) / sizeof(wchar_t));
        // inLeft counts back from the end of the whole input, so this is an offset from src and
        // not from pos: with n 10, pos 4 and 3 bytes left, done is 7.
        size_t done = n - inLeft;
        if (r != static_cast<size_t>(-1))
            break;
        int e = errno;
        // A full output buffer only means another round, provided some input was consumed. Without
        // that condition the same call could repeat forever.
        if (e == E2BIG && done > pos) {
            pos = done;
            continue;
        }
        // Invalid bytes and a sequence cut off by the end of the input both arrive here. One byte
        // is skipped at a time, so a broken sequence can give several replacements.
        pos = done;
        unsigned char b = static_cast<unsigned char>(src[pos]);
        // Must come before the reset, which would discard a held character, and before the
        // replacement is appended, so that the output keeps the input's order.
        flush();
        c.reset();
        if (cp == 1252 && is1252Hole(b)) {
            out.push_back(static_cast<wchar_t>(b));
        } else {
            if (strict)
                return false;
            out.push_back(wideDefault(cp));
        }
        ++pos;
    }
    // A character held for a possible combining mark is still inside the converter when the input
    // ends; without this the last letter could be lost.
    flush();
    return true;
}

// Wide to narrow, one character at a time so that each unmappable one is replaced alone.
// False when strict and a character cannot be written.
bool encode(UINT cp, const wchar_t* src, size_t n, bool strict, const std::string& defaultBytes,
            std::string& out, bool& usedDefault) {
    if (keepsAscii(cp) && allAscii(src, n)) {
        out.assign(src, src + n);
        usedDefault = false;
        return true;
    }
    Converter c(iconvName(cp), "WCHAR_T");
    if (!c.ok())
        return false;
    out.clear();
    // Set before the loop, since it becomes true only when defaultBytes is really written.
    usedDefault = false;
    // Room for one character's bytes together with any sequence that shifts back to the initial
    // state.
    char bytes[16];
    for (size_t i = 0; i < n; ++i) {
        uint32_t wc = static_cast<uint32_t>(src[i]);
        if (cp == 1252 && is1252Hole(wc)) {
            out.push_back(static_cast<char>(wc));
            continue;
        }
        bool mapped = false;
        // Surrogates and values above U+10FFFF are no characters, so they go straight to the
        // replacement below without being offered to iconv.
        if (!(wc >= 0xD800 && wc <= 0xDFFF) && wc <= 0x10FFFF) {
            wchar_t one = src[i];
            char* in = reinterpret_cast<char*>(&one);
            size_t inLeft = sizeof one;
            char* o = bytes;
            size_t oLeft = sizeof bytes;
            if (iconv(c.get(), &in, &inLeft, &o, &oLeft) != static_cast<size_t>(-1)) {
                char* o2 = o;
                size_t left2 = oLeft;
                iconv(c.get(), nullptr, nullptr, &o2, &left2);  // shift back to the initial state
                out.append(bytes, static_cast<size_t>(o2 - bytes));
                mapped = true;
            } else {
                // A refused character may leave the converter in the middle of a state; the next
                // one must start afresh.
                c.reset();
            }
        }
        if (mapped)
            continue;
        // out may already hold part of the text here, so a caller must not use it after false.
        if (strict)
            return false;
        // UTF-8 gets the three bytes of U+FFFD and leaves usedDefault false: the default character
        // belongs to the other pages, and WideCharToMultiByte refuses one for UTF-8.
        if (cp == CP_UTF8) {
            out += "\xEF\xBF\xBD";
        } else {
            out += defaultBytes;
            usedDefault = true;
        }
    }
    return true;
}

}  // namespace

namespace {

// Reads the setting anew at each call. Zero, a number above 16 bits or a page iconv does not know
// falls back to 1252, so the result can be used without another check.
UINT ansiCodePageSetting() {
    unsigned long cp = platform::machineSettingNumber(L"AnsiCodePage", 1252);
    if (cp == 0 || cp > 0xFFFF || !isValid(static_cast<UINT>(cp)))
        return 1252;
    return static_cast<UINT>(cp);
}

// Windows fixes the ANSI code page when the system starts, and text conversions ask for it
// for every string (a look at the settings file each time was a good share of a job's
// system calls). A thread reads it again only when this process changed the machine's
// settings or moved to another machine: a change made by another process meanwhile is not
// seen, as on Windows until a restart.
struct KeptCodePage {
    bool known = false;
    unsigned long changes = 0;
    std::string root;
    UINT codePage = 0;
};

}  // namespace

// The copy is per thread and so needs no lock. It is replaced when the change count or the root
// folder differs from what was noted with it; the root matters because a test can move the process
// to another machine.
extern "C" QIVS_PLATFORM_API UINT GetACP() {
    thread_local KeptCodePage kept;
    const unsigned long changes = platform::machineSettingsChanges();
    const std::string& root = platform::rootDirectory();
    if (!kept.known || kept.changes != changes || kept.root != root)
        kept = KeptCodePage{true, changes, root, ansiCodePageSetting()};
    return kept.codePage;
}

extern "C" QIVS_PLATFORM_API BOOL IsDBCSLeadByte(BYTE testChar) {
    switch (GetACP()) {
        case 932:
            // The gap from 0xA0 to 0xDF holds single-byte characters, among them the half-width
            // katakana, so this page needs two ranges.
            return (testChar >= 0x81 && testChar <= 0x9F) || (testChar >= 0xE0 && testChar <= 0xFC);
        case 936:
        case 949:
        case 950:
            return testChar >= 0x81 && testChar <= 0xFE;
        default:
            return FALSE;
    }
}

// Steps over one character of the ANSI page. On page 932 the bytes 0x83 0x41 are passed together,
// while on 1252 each is a step of its own. At the terminator the pointer comes back unchanged, so
// a loop has to test for the end itself.
extern "C" QIVS_PLATFORM_API LPSTR CharNextA(LPCSTR current) {
    if (!current || *current == '\0')
        return const_cast<LPSTR>(current);
    // A lead byte right before the terminator counts as one byte; a step of two would jump past
    // the end of the string.
    if (IsDBCSLeadByte(static_cast<BYTE>(*current)) && current[1] != '\0')
        return const_cast<LPSTR>(current + 2);
    return const_cast<LPSTR>(current + 1);
}

// The text goes through wide characters and is complete before the first write, so source and
// destination may be the same buffer. No size is passed: the caller must provide room for the
// converted bytes and the NUL.
extern "C" QIVS_PLATFORM_API BOOL CharToOemA(LPCSTR source, LPSTR destination) {
    if (!source || !destination)
        return FALSE;
    const std::string oem =
        platform::wideToMultiByte(platform::multiByteToWide(source, CP_ACP), CP_OEMCP);
    std::copy(oem.begin(), oem.end(), destination);
    destination[oem.size()] = '\0';
    return TRUE;
}

// An explicit, convertible setting wins. Otherwise the page follows from the ANSI page: the four
// double-byte pages serve as both, 1251 gives 866, and pages without a case, 1252 among them, give
// 437.
extern "C" QIVS_PLATFORM_API UINT GetOEMCP() {
    unsigned long set = platform::machineSettingNumber(L"OemCodePage", 0);
    if (set != 0 && set <= 0xFFFF && isValid(static_cast<UINT>(set)))
        return static_cast<UINT>(set);
    switch (GetACP()) {
        case 932:
        case 936:
        case 949:
        case 950:
            return GetACP();
        case 1250:
            return 852;
        case 1251:
            return 866;
        case 1253:
            return 737;
        case 1254:
            return 857;
        case 1255:
            return 862;
        case 1256:
            return 720;
        case 1257:
            return 775;
        default:
            return 437;
    }
}

extern "C" QIVS_PLATFORM_API BOOL IsValidCodePage(UINT codePage) {
    return codePage != CP_ACP && codePage != CP_OEMCP && isValid(codePage) ? TRUE : FALSE;
}

extern "C" QIVS_PLATFORM_API INT MultiByteToWideChar(UINT codePage, DWORD flags, LPCCH multiByte,
                                                     INT multiByteLength, LPWSTR wide,
                                                     INT wideLength) {
    // The one negative length allowed is -1, for NUL-terminated input. A null output is accepted
    // with size 0, which asks for the count, and converting a buffer onto itself is refused.
    if (!multiByte || multiByteLength == 0 || multiByteLength < -1 || wideLength < 0 ||
        (wideLength > 0 && !wide) ||
        static_cast<const void*>(multiByte) == static_cast<const void*>(wide)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    UINT cp = resolve(codePage);
    // UTF-8 takes no flag but the strict one. For other pages the composition and glyph flags are
    // checked and accepted, but the conversion does not depend on them.
    const DWORD allowed =
        cp == CP_UTF8 ? MB_ERR_INVALID_CHARS
                      : (MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS);
    if ((flags & ~allowed) != 0 || ((flags & MB_PRECOMPOSED) && (flags & MB_COMPOSITE))) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    if (!isValid(cp)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // With -1 the terminator is converted and counted too, so "abc" gives 4. An explicit length
    // gives a result without an added NUL.
    size_t n =
        multiByteLength == -1 ? std::strlen(multiByte) + 1 : static_cast<size_t>(multiByteLength);
    std::wstring out;
    if (!decode(cp, multiByte, n, (flags & MB_ERR_INVALID_CHARS) != 0, out)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    return platform::copyCounted(out.data(), out.size(), wide, wideLength);
}

extern "C" QIVS_PLATFORM_API INT WideCharToMultiByte(UINT codePage, DWORD flags, LPCWCH wide,
                                                     INT wideLength, LPSTR multiByte,
                                                     INT multiByteLength, LPCCH defaultChar,
                                                     LPBOOL usedDefaultChar) {
    if (!wide || wideLength == 0 || wideLength < -1 || multiByteLength < 0 ||
        (multiByteLength > 0 && !multiByte) ||
        static_cast<const void*>(multiByte) == static_cast<const void*>(wide)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    UINT cp = resolve(codePage);
    if (cp == CP_UTF8) {
        // UTF-8 has no default character, so even asking whether one was used is an error.
        if (defaultChar || usedDefaultChar) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        if ((flags & ~WC_ERR_INVALID_CHARS) != 0) {
            SetLastError(ERROR_INVALID_FLAGS);
            return 0;
        }
    } else if ((flags & ~(WC_COMPOSITECHECK | WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR |
                          WC_NO_BEST_FIT_CHARS)) != 0) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    if (!isValid(cp)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    size_t n = wideLength == -1 ? std::wcslen(wide) + 1 : static_cast<size_t>(wideLength);
    std::string def = "?";
    // The default may be a double-byte character, so up to two bytes are taken; a NUL in second
    // place means it has one. An empty string leaves the question mark.
    if (defaultChar && *defaultChar) {
        def.assign(defaultChar, defaultChar[1] ? 2 : 1);
    }
    std::string out;
    bool used = false;
    if (!encode(cp, wide, n, (flags & WC_ERR_INVALID_CHARS) != 0, def, out, used)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    // Reached on count queries as well, so the flag is also set when nothing is copied.
    if (usedDefaultChar)
        *usedDefaultChar = used ? TRUE : FALSE;
    return platform::copyCounted(out.data(), out.size(), multiByte, multiByteLength);
}

namespace platform {

// Asks for the size, then fills a string of exactly that size. A failure and an empty text both
// give an empty string. The length limit is there because the call takes its length as an INT.
std::wstring multiByteToWide(const std::string& text, UINT codePage) {
    if (text.empty() || text.size() > 0x7FFFFFFF)
        return std::wstring();
    INT n =
        MultiByteToWideChar(codePage, 0, text.data(), static_cast<INT>(text.size()), nullptr, 0);
    if (n <= 0)
        return std::wstring();
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), static_cast<INT>(text.size()), &out[0], n);
    return out;
}

// Mirrors multiByteToWide. The default-character arguments stay null, since any other value would
// make the call fail for UTF-8.
std::string wideToMultiByte(const std::wstring& text, UINT codePage) {
    if (text.empty() || text.size() > 0x7FFFFFFF)
        return std::string();
    INT n = WideCharToMultiByte(codePage, 0, text.data(), static_cast<INT>(text.size()), nullptr, 0,
                                nullptr, nullptr);
    if (n <= 0)
        return std::string();
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), static_cast<INT>(text.size()), &out[0], n,
                        nullptr, nullptr);
    return out;
}

}  // namespace platform

namespace {
// Built during static initialization; each pair ties an export name to the address of its function
// here.
platform::SystemModuleRegistrar g_kernel32(
    L"kernel32.dll", {{"MultiByteToWideChar", reinterpret_cast<void*>(&MultiByteToWideChar)},
                      {"WideCharToMultiByte", reinterpret_cast<void*>(&WideCharToMultiByte)},
                      {"GetACP", reinterpret_cast<void*>(&GetACP)},
                      {"GetOEMCP", reinterpret_cast<void*>(&GetOEMCP)},
                      {"IsValidCodePage", reinterpret_cast<void*>(&IsValidCodePage)}});
}  // namespace
