// Text helpers shared by the driver modules: UTF-8 and ANSI conversions, letter case, fixed-point
// numbers in the user's locale, base-36 text, lists, file-name escaping and byte limits.
//
// Wide text holds one wchar_t per code point: the UTF-8 coder reads a four-byte sequence into
// one wchar_t and writes a wchar_t of U+10000 and above as four bytes; its counts are wchar_t
// units. None of the operations keeps state; none throws.
//
// The members are grouped by the source file that implements them; each group lives in its own
// .cpp (StringUtil.cpp holds the ones below), so new groups are added as new sections here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <windef.h>

class StringUtil {
  public:
    StringUtil() = delete;

    // ---- Encoding (StringUtil.cpp) -------------------------------------------------------

    // UTF-8 bytes to wide units / wide units to UTF-8 bytes. A length of -1 means up to and
    // including the terminating NUL. A null output with capacity 0 only counts. 0 for a null
    // source, a length below -1, a null output with a non-zero capacity, invalid input, or an
    // output too small for the whole result (then nothing is written).
    static int decodeUtf8(const char* source, int sourceLength, wchar_t* output, int capacity);
    static int encodeUtf8(const wchar_t* source, int sourceLength, char* output, int capacity);

    // Whole strings; invalid input gives an empty string.
    static std::wstring utf8ToWide(const std::string& text);
    // The text of a NUL-terminated string (empty for null).
    static std::wstring utf8ToWide(const char* const& text);
    static std::string wideToUtf8(const std::wstring& text);

    // Through the ANSI code page, the source taken up to its first NUL; characters the page
    // lacks become its default character. Empty for an empty source or a failed conversion.
    static std::wstring ansiToWide(const std::string& text);
    static std::string wideToAnsi(const std::wstring& text);

    // A copy with its terminator in a new array the caller releases with delete[]; null for a
    // null or empty source or when the array cannot be allocated.
    static wchar_t* duplicateWide(const wchar_t* text);
    static std::wstring emptyWide();

    // ---- Case (StringUtil.cpp) -----------------------------------------------------------

    // Characters below 256 through the C library's toupper/tolower; the rest kept.
    static std::wstring toUpperAscii(const std::wstring& text);
    static std::wstring toLowerAscii(const std::wstring& text);
    static void lowerAsciiInPlace(std::wstring& text);

    // ---- Numbers (StringUtil.cpp) --------------------------------------------------------

    // The first character of the user's locale's decimal separator; '.' when unknown.
    static wchar_t getDecimalSeparator();
    // value / 10^decimals with exactly that many decimals and the locale's separator.
    static std::wstring formatFixed(int32_t value, unsigned decimals);
    // The number in text times 10^decimals, rounded half away from zero; 0 for no number.
    static int32_t parseFixed(const std::wstring& text, unsigned decimals);
    // Lower-case base 36, no leading zeros; 0 gives an empty string.
    static std::wstring toBase36(uint32_t value);

    // ---- Lists and pieces (StringUtil.cpp) -----------------------------------------------

    // Splits at every separator; empty items between separators are kept, an empty last item
    // (text ending with the separator, or empty) only without dropEmptyLast. An empty
    // separator gives the text as one item.
    static std::vector<std::wstring> split(const std::wstring& text, const std::wstring& separator,
                                           bool dropEmptyLast);
    static std::wstring join(const std::vector<std::wstring>& items, const std::wstring& separator);
    // The text before the first of any of the characters.
    static std::wstring truncateAtAny(const std::wstring& text, const wchar_t* characters);
    static std::wstring replaceChar(const std::wstring& text, wchar_t from, wchar_t to);
    // TAB " * / : < > ? \ | become "_" and their two-digit upper-case hex code.
    static std::wstring escapeFileName(const std::wstring& text);
    // Takes characters out of text, just before the part it shares at its end with previous,
    // until its ANSI form fits byteLimit bytes; answers how many it removed (a CR LF pair goes
    // in one step).
    static int limitAnsiLength(std::wstring& text, const std::wstring& previous, size_t byteLimit);

    // ---- Localized numbers and escapes (StringUtilEscape.cpp) ----------------------------

    // The decimal number at the start of the text, the user's decimal separator read as ".",
    // rounded half away from zero; 0 when there is none (values beyond 32 bits are clamped).
    static int32_t toRoundedInt(const std::wstring& text);
    // 0-9, A-F and a-f.
    static bool isHexDigit(wchar_t c);
    // The text with its backslash escapes resolved: \" \' \? \\ \a \b \f \n \r \t \v, \x and
    // one to three hexadecimal digits, one to three octal digits; a backslash before any other
    // character is dropped, and so is one at the end (or an \x without digits).
    static std::wstring unescape(const std::wstring& text);

    // ---- Paths (StringUtilPath.cpp) -----------------------------------------------------
    // Texts only; the file system is never touched.

    // The text with the other separator turned into the given one ('/' or '\'); any other
    // separator character leaves the text as it is.
    static std::wstring normalizeSeparators(const std::wstring& text, wchar_t separator);
    // The text with the separator at its end, unless it is empty or already ends with it.
    static std::wstring appendSeparator(const std::wstring& text, wchar_t separator);
    // (folder, file name) around the last backslash; no backslash: ("", path).
    static std::pair<std::wstring, std::wstring> splitPath(const std::wstring& path);
    // The path the relative path names from the base folder; ".." and "." are resolved, the
    // relative path's separator joins, and a relative path that begins with its separator
    // stands alone (without that separator).
    static std::wstring resolvePath(const std::wstring& base, const std::wstring& relative);
    // Whether the text names one entry inside a folder: not empty, not only dots and spaces, no
    // separator, colon or control character.
    static bool isPlainPathPart(const std::wstring& name);

    // ---- Patterns (StringUtilPattern.cpp) -----------------------------------------------

    // Whether the whole text matches the regular expression. An invalid pattern raises the
    // expression library's error to the caller.
    static bool regexMatch(const std::wstring& text, const std::wstring& pattern);

    // ---- Text in a window's font (StringUtilMeasure.cpp) --------------------------------

    // The size the text needs in the window's font (its WM_GETFONT answer): the widest line
    // and the sum of the line heights. With splitLines each line between line feeds counts
    // (an empty one adds nothing), else the whole text is one line. (0, 0) when the window
    // gives no device context.
    static SIZE measureText(const std::wstring& text, HWND window, bool splitLines);
    // The text with line feeds where a line would pass maxWidth pixels in the window's font:
    // at the line's last space (which is dropped), else before the first character that does
    // not fit. Carriage returns at either end go; a final line feed is dropped.
    static std::wstring wrapText(const std::wstring& text, uint32_t maxWidth, HWND window);
};
