/*
 * Keeps one object's log setting and turns printf-style calls into text for the detail log. Each
 * writer tests the setting before it formats, so a suppressed line costs no formatting, then hands
 * the text to detaillog::appendText.
 */
#include "installer/support/RscBase.h"

#include <cstdarg>

#include "installer/support/DetailLog.h"

void CRscBase::kSetDetailLogSetting(BOOL bEnabled, LPCSTR pszLogFilePath, DWORD dwLevel) {
    m_bLogEnabled = bEnabled;
    m_strLogFilePath = pszLogFilePath ? pszLogFilePath : "";
    m_dwLogLevel = dwLevel;
}

void CRscBase::kWriteLog(const char* format, ...) const {
    if (!m_bLogEnabled)
        return;
    va_list args;
    va_start(args, format);
    const std::string text = detaillog::formatV(format, args);
    va_end(args);
    detaillog::appendText(m_bLogEnabled, m_strLogFilePath.str(), text);
}

void CRscBase::kWriteLogLevel(const char* format, ...) const {
    if (!m_bLogEnabled || m_dwLogLevel < 1)
        return;
    va_list args;
    va_start(args, format);
    const std::string text = detaillog::formatV(format, args);
    va_end(args);
    detaillog::appendText(m_bLogEnabled, m_strLogFilePath.str(), text);
}

void CRscBase::kWriteLogDebug(const char* format, ...) const {
    // Level 99 or higher is needed here, while kWriteLogLevel needs 1 and kWriteLog only the
    // enabled flag.
    if (!m_bLogEnabled || m_dwLogLevel < 99)
        return;
    va_list args;
    va_start(args, format);
    const std::string text = detaillog::formatV(format, args);
    va_end(args);
    detaillog::appendText(m_bLogEnabled, m_strLogFilePath.str(), text);
}

CString CRscBase::kFormatErrorMessage(const char* format, ...) const {
    va_list args;
    va_start(args, format);
    const std::string text = detaillog::formatV(format, args);
    va_end(args);
    // Formatting happens even with the log off, since the caller needs the text. The line break
    // goes to the log only.
    detaillog::appendText(m_bLogEnabled, m_strLogFilePath.str(), text + "\n");
    return CString(text.c_str());
}
