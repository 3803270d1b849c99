// The one diagnostic log of QIVSed, shared by the edit module and the post-processor. Lines are
// appended to a text file, each opened and closed on its own; the flags say which kinds of line
// are wanted. The edit module's settings reader sets flags and path at every document start;
// until it first runs every kind is on.
#pragma once

#include <windows.h>

// Log flag bits.
constexpr DWORD POSTLOG_FLAG_TRACE = 0x1;      // "Entered." lines of the edit module's exports
constexpr DWORD POSTLOG_FLAG_EXCEPTION = 0x2;  // failure reasons of every routine
constexpr DWORD POSTLOG_FLAG_ERROR = 0x4;      // printer write retries and read errors

// The three failure reasons a routine reports.
#define POSTLOG_NULL_EXCEPTION "NULL EXCEPTION"
#define POSTLOG_FALSE_EXCEPTION "FALSE EXCEPTION"
#define POSTLOG_TRUE_EXCEPTION "TRUE EXCEPTION"

// Longest log path, terminating NUL included.
constexpr size_t POSTLOG_PATH_SIZE = 260;

DWORD POSTLOG_GetFlags();
void POSTLOG_SetFlags(DWORD flags);
// The path of the log file (ANSI); a path of POSTLOG_PATH_SIZE characters or more is cut.
const char* POSTLOG_GetFilePath();
void POSTLOG_SetFilePath(const char* path);
// True when the flag's lines are wanted.
inline bool POSTLOG_IsOn(DWORD flag) {
    return (POSTLOG_GetFlags() & flag) != 0;
}

// Appends "hh:mm:ss.mmm: " message " (function() file line n)\r\n"; function and file may be
// null. No flag test of its own.
void POSTLOG_Write(const char* message, const char* function, const char* file, int line);
// When exception lines are on: "Exception was raised. Reason = " reason.
void POSTLOG_Exception(const char* function, const char* file, int line, const char* reason);
// When exception lines are on: an exception line whose reason is "ERROR. Error code = " code.
void POSTLOG_ErrorCode(const char* function, const char* file, int line, unsigned code);

// A failure of the calling routine, with its own name and line.
#define POSTLOG_EXCEPTION(reason) POSTLOG_Exception(__func__, __FILE__, __LINE__, (reason))
#define POSTLOG_ERRORCODE(code) POSTLOG_ErrorCode(__func__, __FILE__, __LINE__, (code))
