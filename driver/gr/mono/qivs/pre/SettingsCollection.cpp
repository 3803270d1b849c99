/*
 * Gathers settings from two sources and writes them as one JSON object. Named values wait in a
 * sorted map, and object texts are stripped of their braces and joined in merged_; writeTo puts
 * the map's members first, then the merged text, and empties both.
 */
#include "SettingsCollection.h"

#include <cstdio>

#include "common/foundation/JsonHelper.h"
#include "common/foundation/StringUtil.h"

std::string SettingsCollection::escaped(const std::wstring& text) {
    const std::wstring json = JsonHelper::escapeString(text);
    std::wstring out;
    out.reserve(json.size());
    for (wchar_t c : json) {
        if (c < 0x20) {
            // The JSON escapes leave these raw, which would leave the text no JSON for its
            // readers.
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
    // Cuts from after the first character to the last closing brace: for {"a":1} that brace is at
    // index 6, so substr(1, 5) yields "a":1. The first character is dropped unchecked, so the text
    // has to start with its brace.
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
    // str() leaves the write position at the start, where the next insertion would overwrite the
    // object text.
    stream.seekp(0, std::ios::end);
    clear();
    return true;
}

void SettingsCollection::clear() {
    values_.clear();
    merged_.clear();
}
