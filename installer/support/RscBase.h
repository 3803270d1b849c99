// What every object of the installer's resource library shares: its own copy of the detail-log
// setting, written through writers that behave like the detail log's, and the error report that
// formats a failure's text for the application's message boxes.
#pragma once

#include <afx.h>

class CRscBase {
  public:
    void kSetDetailLogSetting(BOOL bEnabled, LPCSTR pszLogFilePath, DWORD dwLevel);

  protected:
    CRscBase() = default;
    ~CRscBase() = default;

    // Levels 0, 1 and 99 of the detail log, tested against this object's setting.
    void kWriteLog(const char* format, ...) const;
    void kWriteLogLevel(const char* format, ...) const;
    void kWriteLogDebug(const char* format, ...) const;
    // Formats the text, writes it as a level-0 line and returns it.
    CString kFormatErrorMessage(const char* format, ...) const;

    BOOL m_bLogEnabled = 0;
    CString m_strLogFilePath;
    DWORD m_dwLogLevel = 0;
};
