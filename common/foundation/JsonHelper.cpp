/*
 * Loads a JSON text into a helper object and offers member access that does not let exceptions
 * out. Both create functions cut the bytes at the first NUL, parse them into root and return a
 * helper the caller must delete, or null. Keys and strings are wide outside and UTF-8 inside the
 * document, so the member functions convert on the way. Failures come back as null, false or an
 * empty string.
 */
#include "common/foundation/JsonHelper.h"

#include <json/reader.h>

#include <new>

#include <windows.h>

#include "common/foundation/FileAccess.h"
#include "common/foundation/StringUtil.h"

namespace {

std::string upToNul(const std::vector<unsigned char>& bytes) {
    std::string text(bytes.begin(), bytes.end());
    size_t nul = text.find('\0');
    if (nul != std::string::npos)
        text.resize(nul);
    return text;
}

JsonHelper* newHelper() {
    JsonHelper* helper = new (std::nothrow) JsonHelper();
    if (!helper)
        throw std::bad_alloc();  // "Bad Allocation : JsonHelper."
    return helper;
}

}  // namespace

// text is written only on success, so a failed read leaves the caller's string alone.
bool JsonHelper::readFile(FileAccess* fileAccess, const std::wstring& fileName, std::string& text) {
    try {
        if (!fileAccess || fileName.empty())
            return false;
        std::vector<unsigned char> bytes;
        if (!fileAccess->read(fileName, bytes))
            return false;
        text = upToNul(bytes);
        return true;
    } catch (...) {
        return false;
    }
}

JsonHelper* JsonHelper::createFromFile(FileAccess* fileAccess, const std::wstring& fileName) {
    if (!fileAccess || fileName.empty())
        return nullptr;
    JsonHelper* helper = nullptr;
    try {
        helper = newHelper();
        std::string text;
        bool read = readFile(fileAccess, fileName, text);
        // After a failed read the text is still empty and parse returns true, hence the separate
        // test of read. A readable but empty file gives a helper whose root is null.
        bool parsed = helper->parse(text, fileName);
        if (read && parsed)
            return helper;
    } catch (...) {
    }
    delete helper;
    return nullptr;
}

JsonHelper* JsonHelper::createFromBuffer(const std::vector<unsigned char>& bytes,
                                         const std::wstring& name) {
    if (bytes.empty())
        return nullptr;
    JsonHelper* helper = nullptr;
    try {
        // Bytes that start with NUL give an empty text, which parse accepts, so the result is a
        // helper with a null root.
        std::string text = upToNul(bytes);
        helper = newHelper();
        if (helper->parse(text, name))
            return helper;
    } catch (...) {
    }
    delete helper;
    return nullptr;
}

bool JsonHelper::parse(const std::string& text, const std::wstring& fileName) {
    if (text.empty())
        return true;
    try {
        Json::Reader reader;
        // The last argument makes the reader keep comments with the values, so that they can be
        // written out again.
        if (reader.parse(text, root, true))
            return true;
        std::wstring report = L"Json File Parse error!\r\n";
        report += L"FileName = ";
        report += fileName;
        report += L"\r\nMessage = ";
        report += StringUtil::utf8ToWide(reader.getFormattedErrorMessages());
        report += L"\r\n";
        OutputDebugStringW(report.c_str());
    } catch (...) {
    }
    return false;
}

Json::Value* JsonHelper::findMember(Json::Value& value, const std::wstring& key) {
    // Dropping const is allowed here because the caller passed a value that is not const.
    return const_cast<Json::Value*>(findMember(static_cast<const Json::Value&>(value), key));
}

const Json::Value* JsonHelper::findMember(const Json::Value& value, const std::wstring& key) {
    try {
        if (!value.isObject())
            return nullptr;
        std::string name = StringUtil::wideToUtf8(key);
        // find returns null for an absent key and, unlike operator[] on a non-const value, adds
        // nothing.
        return value.find(name.data(), name.data() + name.size());
    } catch (...) {
        return nullptr;
    }
}

std::wstring JsonHelper::getStringMember(const Json::Value& value, const std::wstring& key) {
    try {
        const Json::Value* member = findMember(value, key);
        if (!member || !member->isString())
            return std::wstring();
        return StringUtil::utf8ToWide(member->asString());
    } catch (...) {
        return std::wstring();
    }
}

void JsonHelper::removeMember(Json::Value& value, const std::wstring& key) {
    try {
        // The library treats removing a member from a string, number or array as an error.
        if (!value.isObject())
            return;
        std::string name = StringUtil::wideToUtf8(key);
        value.removeMember(name.data(), name.data() + name.size(), nullptr);
    } catch (...) {
    }
}

std::wstring JsonHelper::escapeString(const std::wstring& text) try {
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        switch (c) {
            case L'\b':
                out += L"\\b";
                break;
            case L'\t':
                out += L"\\t";
                break;
            case L'\n':
                out += L"\\n";
                break;
            case L'\f':
                out += L"\\f";
                break;
            case L'\r':
                out += L"\\r";
                break;
            // "a/b" becomes "a\/b"; JSON does not require the slash to be escaped, and it reads
            // back as a plain slash.
            case L'"':
            case L'/':
            case L'\\':
                out += L'\\';
                out += c;
                break;
            default:
                out += c;
        }
    }
    return out;
} catch (...) {
    return std::wstring();
}

std::wstring JsonHelper::escapeText(const std::wstring& text) {
    return escapeString(text);
}
