// The INF file syntax: sections, lines of an optional key and comma-separated fields, quoting,
// continuation, comments and %key% substitution from [Strings].
#pragma once

#include <map>
#include <string>
#include <vector>

#include <setupapi.h>
#include <windows.h>

namespace platform::setupapi {

// Bounds of what one INF may hold; longer items are syntax errors.
constexpr size_t kMaxSectionName = 255;
constexpr size_t kMaxLineText = 4096;
constexpr size_t kMaxFileBytes = 16u << 20;

struct InfLine {
    bool hasKey = false;
    std::string key;                  // substituted, unquoted
    std::vector<std::string> fields;  // fields after "=" (all fields of a keyless line)
};

struct InfFileText {
    std::string path;  // Windows path
    std::vector<std::string> sectionOrder;
    std::map<std::string, std::vector<InfLine>> sections;  // by upper-cased name
};

// Parses the bytes of an INF (ANSI, or UTF-16/UTF-8 with a byte-order mark). On a syntax
// error answers false with the Setup API's error code and the 1-based line number.
bool parseInf(const std::string& bytes, InfFileText& out, DWORD& error, UINT& errorLine);

std::string upperAscii(std::string text);

}  // namespace platform::setupapi
