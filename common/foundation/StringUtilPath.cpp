#include "common/foundation/StringUtil.h"

std::wstring StringUtil::normalizeSeparators(const std::wstring& text, wchar_t separator) {
    if (separator == L'/')
        return replaceChar(text, L'\\', L'/');
    if (separator == L'\\')
        return replaceChar(text, L'/', L'\\');
    return text;
}

std::wstring StringUtil::appendSeparator(const std::wstring& text, wchar_t separator) {
    if (text.empty() || text.back() == separator)
        return text;
    return text + separator;
}

std::pair<std::wstring, std::wstring> StringUtil::splitPath(const std::wstring& path) {
    size_t cut = path.rfind(L'\\');
    if (cut == std::wstring::npos)
        return {std::wstring(), path};
    return {path.substr(0, cut), path.substr(cut + 1)};
}

std::wstring StringUtil::resolvePath(const std::wstring& base, const std::wstring& relative) {
    const wchar_t baseSeparator = base.find(L'/') != std::wstring::npos ? L'/' : L'\\';
    const wchar_t separator = relative.find(L'/') != std::wstring::npos ? L'/' : L'\\';
    if (!relative.empty() && relative[0] == separator)
        return relative.substr(1);

    std::vector<std::wstring> items = split(base, std::wstring(1, baseSeparator), true);
    for (const auto& item : split(relative, std::wstring(1, separator), true)) {
        if (item == L"..") {
            if (!items.empty())
                items.pop_back();
        } else if (item != L".") {
            items.push_back(item);
        }
    }
    if (items.empty())
        return std::wstring();
    std::wstring result = join(items, std::wstring(1, separator));
    if (relative.empty() || relative.back() == separator)
        result += separator;
    return result;
}

bool StringUtil::isPlainPathPart(const std::wstring& name) {
    // Only dots and spaces name the folder itself or its parent once Windows drops the trailing
    // ones; a separator, a drive or stream colon and a control character (a zero above all,
    // which ends the text the system sees) reach elsewhere.
    if (name.find_first_not_of(L". ") == std::wstring::npos)
        return false;
    for (wchar_t c : name) {
        if (c < 0x20 || c == L'\\' || c == L'/' || c == L':')
            return false;
    }
    return true;
}
