#include "SettingsCollection.h"

#include <cstdio>

#include "common/foundation/StringUtil.h"

namespace {

// The two-character escape of a character, or 0.
wchar_t shortEscape(wchar_t c) {
    switch (c) {
        case L'\b':
            return L'b';
        case L'\t':
            return L't';
        case L'\n':
            return L'n';
        case L'\f':
            return L'f';
        case L'\r':
            return L'r';
        case L'"':
        case L'/':
        case L'\\':
            return c;
        default:
            return 0;
    }
}

}  // namespace

std::string SettingsCollection::escaped(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        if (const wchar_t e = shortEscape(c)) {
            out += L'\\';
            out += e;
        } else if (c < 0x20) {
            // Any other control character would leave the text no JSON for its readers.
            wchar_t code[8];
            std::swprintf(code, 8, L"\\u%04x", static_cast<unsigned>(c));
            out += code;
        } else {
            out += c;
        }
    }
    return StringUtil::wideToUtf8(out);
}

bool SettingsCollection::addJsonText(const std::string& jsonText) {
    if (jsonText.empty())
        return false;
    const size_t close = jsonText.rfind('}');
    const size_t end = close == std::string::npos || close < 1 ? jsonText.size() : close;
    if (!merged_.empty())
        merged_ += ", ";
    merged_ += jsonText.substr(1, end - 1);
    return true;
}

bool SettingsCollection::addMap(const ValueMap& values) {
    for (const auto& v : values)
        values_.insert(v);
    return true;
}

bool SettingsCollection::addPair(const std::wstring& key, const std::wstring& value) {
    values_.insert({key, value});
    return true;
}

bool SettingsCollection::writeTo(std::ostringstream& stream) {
    if (stream.fail())
        return false;
    std::string text = "{ ";
    const char* separator = "";
    for (const auto& v : values_) {
        text += separator;
        text += "\"" + escaped(v.first) + "\":\"" + escaped(v.second) + "\"";
        separator = ", ";
    }
    if (!merged_.empty()) {
        text += separator;
        text += merged_;
    }
    text += " }";
    stream.str(text);
    stream.seekp(0, std::ios::end);
    clear();
    return true;
}

void SettingsCollection::clear() {
    values_.clear();
    merged_.clear();
}
