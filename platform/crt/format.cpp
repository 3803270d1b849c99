// printf formatting with the Windows run time's forms: the sizes "I64", "I32" and "I" (64 bits
// here), and in wide formats "%s"/"%c" taking wide text and "%S"/"%C" narrow text.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

#include <wincrt.h>
#include <windows.h>

namespace {

// Rewrites a Windows format into one the C library understands and copies all other text as it is.
// "%I64d" becomes "%lld" in both kinds; a wide "%s" becomes "%ls" and a wide "%S" becomes "%s".
// The arguments are not touched, so their order and number stay the same.
template <typename Ch>
std::basic_string<Ch> translate(const Ch* format, bool wide) {
    std::basic_string<Ch> out;
    for (const Ch* p = format; *p; ++p) {
        out.push_back(*p);
        if (*p != '%')
            continue;
        ++p;
        // The second '%' is taken here, else it would be read as the start of a new specification.
        if (*p == '%') {
            out.push_back(*p);
            continue;
        }
        // Flags, width and precision pass as they are.
        while (*p && std::strchr("-+ #0123456789.*", static_cast<char>(*p)) && *p < 128)
            out.push_back(*p++);
        bool sized = false;
        // The longer forms are tested before the bare "I", which would match them too and leave
        // their digits in the format.
        if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
            out.push_back('l');
            out.push_back('l');
            p += 3;
            sized = true;
        } else if (p[0] == 'I' && p[1] == '3' && p[2] == '2') {
            // Nothing is written in its place, as a plain int already has 32 bits.
            p += 3;
            sized = true;
        } else if (p[0] == 'I') {
            out.push_back('z');
            ++p;
            sized = true;
        }
        // Takes one size letter at most. In "%lld" the second 'l' is then copied as conv and the
        // 'd' as ordinary text, so the specification comes out unchanged.
        while (!sized && *p && std::strchr("hlLjzt", static_cast<char>(*p)) && *p < 128)
            out.push_back(*p++), sized = true;
        // A format that ends within a specification stops here, before the loop's ++p would step
        // over the NUL.
        if (!*p)
            break;
        Ch conv = *p;
        // A size given in the format wins: "%hs" and "%ls" keep their meaning in both kinds.
        if (!sized) {
            if (wide && (conv == 's' || conv == 'c')) {
                out.push_back('l');
            } else if (conv == 'S' || conv == 'C') {
                if (!wide)
                    out.push_back('l');
                conv = static_cast<Ch>(conv == 'S' ? 's' : 'c');
            }
        }
        out.push_back(conv);
    }
    return out;
}

}  // namespace

extern "C" int _vscprintf(const char* format, va_list args) {
    const std::string f = translate(format, false);
    va_list copy;
    // vsnprintf uses up the list it is given; the copy leaves args usable for a caller that
    // measures first and formats afterwards.
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, f.c_str(), copy);
    va_end(copy);
    return n;
}

extern "C" int vsprintf_s(char* buffer, size_t size, const char* format, va_list args) {
    if (!buffer || size == 0 || !format)
        return -1;
    const std::string f = translate(format, false);
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(buffer, size, f.c_str(), copy);
    va_end(copy);
    // vsnprintf returns the length the whole text needs, so n >= size means it was cut. The caller
    // then gets an empty string and -1, not a partial text.
    if (n < 0 || static_cast<size_t>(n) >= size) {
        buffer[0] = 0;
        return -1;
    }
    return n;
}

extern "C" int sprintf_s(char* buffer, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = vsprintf_s(buffer, size, format, args);
    va_end(args);
    return n;
}

namespace platform {

std::string formatNarrow(const char* format, va_list args) {
    const std::string f = translate(format, false);
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, f.c_str(), copy);
    va_end(copy);
    // Covers both a formatting error and an empty result; neither needs the second pass.
    if (n <= 0)
        return std::string();
    // The extra character takes the NUL that vsnprintf writes, and the resize below removes it.
    std::string out(static_cast<size_t>(n) + 1, '\0');
    va_copy(copy, args);
    std::vsnprintf(&out[0], out.size(), f.c_str(), copy);
    va_end(copy);
    out.resize(static_cast<size_t>(n));
    return out;
}

std::wstring formatWide(const wchar_t* format, va_list args) {
    const std::wstring f = translate(format, true);
    // vswprintf tells no length: grow until the text fits.
    for (size_t size = 256;; size *= 2) {
        std::wstring out(size, L'\0');
        va_list copy;
        // Every try needs a fresh copy, since the one before has used its own up.
        va_copy(copy, args);
        const int n = std::vswprintf(&out[0], size, f.c_str(), copy);
        va_end(copy);
        if (n >= 0 && static_cast<size_t>(n) < size) {
            out.resize(static_cast<size_t>(n));
            return out;
        }
        // vswprintf also fails for text it cannot convert, which no size would cure, so the growth
        // has to end. The last try has 2^25 characters; after that the result is empty.
        if (size > (1u << 24))
            return std::wstring();
    }
}

}  // namespace platform
