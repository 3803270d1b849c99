/*
 * Formats printf-style messages and appends them to the log file named in one process-wide
 * setting. The plain, level and debug writers test their own gate and pass the argument list to
 * writeFormatted, which runs it through formatV and on to appendText; the time writer calls those
 * two itself. The enabled flag is tested again in appendText, so a high level writes nothing while
 * enabled is 0.
 */
#include "installer/support/DetailLog.h"

#include <cstdarg>
#include <cstdio>

#include <wincrt.h>

namespace {

DetailLogSetting g_setting;

}  // namespace

const DetailLogSetting& detailLogSetting() {
    return g_setting;
}

void kSetDetailLogSetting(BOOL enabled, LPCSTR logFilePath, DWORD level) {
    g_setting.enabled = enabled;
    g_setting.level = level;
    if (logFilePath)
        g_setting.logFilePath = logFilePath;
}

namespace detaillog {

// Measures first and prints second. A pass uses up its va_list, so each one gets its own copy and
// the caller's list stays unread. A zero length or a format error gives an empty string.
std::string formatV(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    const int length = _vscprintf(format, copy);
    va_end(copy);
    if (length <= 0)
        return std::string();
    // The extra character takes the NUL that vsprintf_s writes: "abc" measures 3, is printed into
    // 4 and is cut back to 3.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    va_copy(copy, args);
    vsprintf_s(&text[0], text.size(), format, copy);
    va_end(copy);
    text.resize(static_cast<size_t>(length));
    return text;
}

void appendText(BOOL enabled, const std::string& path, const std::string& text) {
    if (!enabled)
        return;
    FILE* file = nullptr;
    if (fopen_s(&file, path.c_str(), "a+") != 0 || !file)
        return;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
    SetLastError(ERROR_SUCCESS);
}

}  // namespace detaillog

namespace {

void writeFormatted(const char* format, va_list args) {
    detaillog::appendText(g_setting.enabled, g_setting.logFilePath,
                          detaillog::formatV(format, args));
}

}  // namespace

void kWriteDetailLog(const char* format, ...) {
    if (!g_setting.enabled)
        return;
    va_list args;
    va_start(args, format);
    writeFormatted(format, args);
    va_end(args);
}

void kWriteDetailLogLevel(const char* format, ...) {
    if (g_setting.level < 1)
        return;
    va_list args;
    va_start(args, format);
    writeFormatted(format, args);
    va_end(args);
}

void kWriteDetailLogDebug(const char* format, ...) {
    if (g_setting.level < 99)
        return;
    va_list args;
    va_start(args, format);
    writeFormatted(format, args);
    va_end(args);
}

void kWriteDetailLogTime(const char* format, ...) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    char stamp[32];
    sprintf_s(stamp, sizeof stamp, "%04u/%02u/%02u %02u:%02u:%02u", now.wYear, now.wMonth, now.wDay,
              now.wHour, now.wMinute, now.wSecond);
    va_list args;
    va_start(args, format);
    const std::string message = detaillog::formatV(format, args);
    va_end(args);
    detaillog::appendText(g_setting.enabled, g_setting.logFilePath,
                          std::string(stamp) + " " + message);
}
