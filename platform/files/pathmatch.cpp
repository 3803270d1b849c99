// PathMatchSpecW: the shell's wildcard test of a file name against one or more patterns.
#include <shlwapi.h>

#include <string>

namespace {

// Lowercases ASCII and Latin-1 capitals, which sit 0x20 below their small letters; 0xD7 is the
// multiplication sign and has no case. Other characters compare as they are.
wchar_t fold(wchar_t c) {
    if ((c >= L'A' && c <= L'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return static_cast<wchar_t>(c + 0x20);
    return c;
}

// Iterative match with one backtrack point per "*": linear in practice, never recursive.
bool matches(const wchar_t* name, const wchar_t* pattern, const wchar_t* patternEnd) {
    const wchar_t* star = nullptr;
    const wchar_t* resume = nullptr;
    while (*name) {
        if (pattern < patternEnd && *pattern == L'*') {
            // The star first takes nothing; star and resume remember where to retry.
            star = ++pattern;
            resume = name;
        } else if (pattern < patternEnd && (*pattern == L'?' || fold(*pattern) == fold(*name))) {
            ++pattern;
            ++name;
        } else if (star) {
            // On a mismatch the latest star takes one more character: "*ab" against "aab" fails at
            // the second "a", then restarts there and matches.
            pattern = star;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (pattern < patternEnd && *pattern == L'*')
        ++pattern;
    return pattern == patternEnd;
}

}  // namespace

extern "C" BOOL PathMatchSpecW(LPCWSTR file, LPCWSTR pattern) {
    if (!file || !pattern)
        return FALSE;
    const std::wstring all(pattern);
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find(L';', start);
        if (end == std::wstring::npos)
            end = all.size();
        size_t first = all.find_first_not_of(L' ', start);
        // Blank segments are skipped and leading spaces dropped, but trailing spaces stay part of
        // the pattern.
        if (first != std::wstring::npos && first < end) {
            const std::wstring one = all.substr(first, end - first);
            // "*.*" also accepts names without a dot, which matches() would refuse.
            if (one == L"*.*" || matches(file, one.c_str(), one.c_str() + one.size()))
                return TRUE;
        }
        start = end + 1;
    }
    return FALSE;
}
