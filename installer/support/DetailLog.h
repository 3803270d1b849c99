// The installer's detail log: a narrow-text trace file appended to line by line. Each line is
// opened, written and closed on its own, so the file holds every line written before the
// program ends; a line that cannot be written is dropped without a word. The settings are set
// at start-up, before any worker thread runs, and only read afterwards.
#pragma once

#include <cstdarg>
#include <string>

#include <windows.h>

struct DetailLogSetting {
    BOOL enabled = 0;
    std::string logFilePath;
    DWORD level = 0;
};

// The process's one setting.
const DetailLogSetting& detailLogSetting();

// A null path keeps the path set before.
void kSetDetailLogSetting(BOOL enabled, LPCSTR logFilePath, DWORD level);

// The writers take a printf format (the run time's forms, "%I64X" included) and add no line
// end. The levelled ones write at level 1 and 99 and above; an argument's text is never read
// as a format.
void kWriteDetailLog(const char* format, ...);
void kWriteDetailLogLevel(const char* format, ...);
void kWriteDetailLogDebug(const char* format, ...);
// The text behind a "yyyy/mm/dd hh:mm:ss " local-time stamp, at level 0.
void kWriteDetailLogTime(const char* format, ...);

namespace detaillog {

// Appends finished text to a log file when enabled is set: one open (shared with nobody), one
// write, one close; a written line clears the thread's last error, a dropped one leaves the
// error of the failed open.
void appendText(BOOL enabled, const std::string& path, const std::string& text);
std::string formatV(const char* format, va_list args);

}  // namespace detaillog
