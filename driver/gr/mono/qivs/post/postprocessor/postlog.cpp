#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Every kind of line is wanted until the settings reader first runs.
DWORD g_flags = 0xFFFF;
char g_path[POSTLOG_PATH_SIZE] = "c:\\VelmoLog.txt";

// Function and file names are cut to this many characters.
constexpr size_t kNameLimit = 31;

std::string cut(const char* text) {
    return std::string(text, strnlen(text, kNameLimit));
}

// The part of a source path after its last separator: the compiler writes the source paths
// of this build with slashes.
const char* baseName(const char* path) {
    const char* base = path;
    for (const char* c = path; *c; ++c) {
        if (*c == '\\' || *c == '/')
            base = c + 1;
    }
    return base;
}

std::string timePrefix() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "%02ld:%02ld:%02ld.%03ld: ", long(now.wHour),
                  long(now.wMinute), long(now.wSecond), long(now.wMilliseconds));
    return prefix;
}

std::string suffix(const char* function, const char* file, int line) {
    char text[128];
    if (file && function)
        std::snprintf(text, sizeof text, " (%s() %s line %d)\r\n", cut(function).c_str(),
                      cut(baseName(file)).c_str(), line);
    else if (file)
        std::snprintf(text, sizeof text, " (%s line %d)\r\n", cut(baseName(file)).c_str(), line);
    else if (function)
        std::snprintf(text, sizeof text, " (%s() line %d)\r\n", cut(function).c_str(), line);
    else
        std::snprintf(text, sizeof text, " (line %d)\r\n", line);
    return text;
}

// Appends the line; a log that cannot be opened (another writer holds it) loses the line.
void append(const std::string& line) {
    HANDLE file = CreateFileA(g_path, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_ARCHIVE, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    LARGE_INTEGER zero = {};
    SetFilePointerEx(file, zero, nullptr, FILE_END);
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
}

}  // namespace

DWORD POSTLOG_GetFlags() {
    return g_flags;
}

void POSTLOG_SetFlags(DWORD flags) {
    g_flags = flags;
}

const char* POSTLOG_GetFilePath() {
    return g_path;
}

void POSTLOG_SetFilePath(const char* path) {
    std::snprintf(g_path, sizeof g_path, "%s", path ? path : "");
}

void POSTLOG_Write(const char* message, const char* function, const char* file, int line) {
    append(timePrefix() + (message ? message : "") + suffix(function, file, line));
}

void POSTLOG_Exception(const char* function, const char* file, int line, const char* reason) {
    if (!POSTLOG_IsOn(POSTLOG_FLAG_EXCEPTION))
        return;
    const std::string message =
        std::string("Exception was raised. Reason = ") + (reason ? reason : "");
    POSTLOG_Write(message.c_str(), function, file, line);
}

void POSTLOG_ErrorCode(const char* function, const char* file, int line, unsigned code) {
    if (!POSTLOG_IsOn(POSTLOG_FLAG_EXCEPTION))
        return;
    char reason[48];
    std::snprintf(reason, sizeof reason, "ERROR. Error code = %u", code);
    POSTLOG_Exception(function, file, line, reason);
}
