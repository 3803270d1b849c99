// One parsed JSON document, read from a file access or a byte buffer, and the small member
// operations, escaping and overlay merge applied to any JSON value.
#pragma once

#include <json/value.h>

#include <string>
#include <vector>

class FileAccess;

class JsonHelper {
  public:
    // Null when the file access is null, the name empty, the file unreadable or not JSON.
    static JsonHelper* createFromFile(FileAccess* fileAccess, const std::wstring& fileName);
    // Null when the bytes are empty or not JSON; the text ends at the first NUL byte. The name
    // only serves the error report.
    static JsonHelper* createFromBuffer(const std::vector<unsigned char>& bytes,
                                        const std::wstring& name);
    // The file's bytes up to the first NUL byte.
    static bool readFile(FileAccess* fileAccess, const std::wstring& fileName, std::string& text);

    // The value of the member when value is an object that has it (null members included).
    static Json::Value* findMember(Json::Value& value, const std::wstring& key);
    static const Json::Value* findMember(const Json::Value& value, const std::wstring& key);
    // The member's text when it is a string; empty otherwise.
    static std::wstring getStringMember(const Json::Value& value, const std::wstring& key);
    static void removeMember(Json::Value& value, const std::wstring& key);

    // The text escaped for use between the quotes of a JSON string.
    static std::wstring escapeString(const std::wstring& text);
    static std::wstring escapeText(const std::wstring& text);

    // Merges an overlay document into a base document; nothing of the base is deleted.
    static void merge(Json::Value& base, const Json::Value& overlay);

    JsonHelper() = default;
    virtual ~JsonHelper() = default;

    // Parses text (comments allowed) into root; a syntax error is reported to the debugger
    // output with the file name. An empty text succeeds and leaves root as it was.
    bool parse(const std::string& text, const std::wstring& fileName);

    Json::Value root;
};
