/*
 * Forwards each public call to one of five components that work on a single shared RscCommonData.
 * The expected order is construction, the log setting, kCollectiveFileAnalyze to settle the
 * folders and run the language component's analysis, and then a language decision, which also runs
 * the message file analysis. Failures come back as FALSE with a numbered exit point in the log.
 */
#include "installer/support/RscCommon.h"

#include "installer/support/RscCommonInfo.h"
#include "installer/support/RscIRCFile.h"
#include "installer/support/RscLanguage.h"
#include "installer/support/RscMsg.h"

// Each component keeps the address of m_CommonData and finds its siblings through the pointers
// stored there. All five therefore exist before the first component method is called. Logging is
// still off at this point, so a failure in kGetModulePath leaves an empty strModulePath and no log
// line.
CRscCommon::CRscCommon(CString strIRCFilePrefix) {
    m_CommonData.pRscCommonInfo = new CRscCommonInfo(&m_CommonData);
    m_CommonData.pRscFile = new CRscFile(&m_CommonData);
    m_CommonData.pRscIRCFile = new CRscIRCFile(&m_CommonData);
    m_CommonData.pRscLanguage = new CRscLanguage(&m_CommonData);
    m_CommonData.pRscMsg = new CRscMsg(&m_CommonData);
    m_CommonData.pRscCommonInfo->kGetModulePath();
    m_CommonData.pRscCommonInfo->kSetIRCFilePrefix(strIRCFilePrefix);
}

// m_CommonData is a member and outlives this body, so the components' pointers to it stay valid
// while they are deleted.
CRscCommon::~CRscCommon() {
    delete m_CommonData.pRscCommonInfo;
    delete m_CommonData.pRscFile;
    delete m_CommonData.pRscIRCFile;
    delete m_CommonData.pRscLanguage;
    delete m_CommonData.pRscMsg;
}

void CRscCommon::kSetDetailLogFileSetting(BOOL bEnabled, LPCSTR pszLogFilePath, int nLevel) {
    const LPCSTR path = pszLogFilePath ? pszLogFilePath : "";
    const DWORD level = static_cast<DWORD>(nLevel);
    // Every object holds its own copy of the setting, so a new component must be added to this
    // list or it will stay silent.
    kSetDetailLogSetting(bEnabled, path, level);
    m_CommonData.pRscCommonInfo->kSetDetailLogSetting(bEnabled, path, level);
    m_CommonData.pRscFile->kSetDetailLogSetting(bEnabled, path, level);
    m_CommonData.pRscIRCFile->kSetDetailLogSetting(bEnabled, path, level);
    m_CommonData.pRscLanguage->kSetDetailLogSetting(bEnabled, path, level);
    m_CommonData.pRscMsg->kSetDetailLogSetting(bEnabled, path, level);
    kWriteLogLevel("CRscCommon::kSetDetailLogFileSetting(%d,%s)\n", bEnabled, path);
}

// The owner stays null until this is called, and kDispMessageBox passes on whatever is stored at
// that moment.
void CRscCommon::kSetWindowHandle(HWND hWnd) {
    m_CommonData.hWndOwner = hWnd;
}

BOOL CRscCommon::kCollectiveFileAnalyze() {
    kWriteLog("CRscCommon::kCollectiveFileAnalyze()\n");
    // Resource.ini comes first so that the resource and agreement folders are settled in the
    // shared data before the language component runs.
    if (!kResourceIniAnalyze()) {
        kWriteLog("CRscCommon::kCollectiveFileAnalyze() return FALSE (1) LastError=%u\n",
                  GetLastError());
        return FALSE;
    }
    if (!kResourceDefIniAnalyze()) {
        kWriteLog("CRscCommon::kCollectiveFileAnalyze() return FALSE (2) LastError=%u\n",
                  GetLastError());
        return FALSE;
    }
    kWriteLogLevel("CRscCommon::kCollectiveFileAnalyze() return TRUE\n");
    return TRUE;
}

BOOL CRscCommon::kResourceIniAnalyze() {
    kWriteLog("CRscCommon::kResourceIniAnalyze()\n");
    CRscFile* file = m_CommonData.pRscFile;
    // The chain stops at the first step that fails, and exitPoint records which one. The order
    // matters: kResourceAnalysis stores the raw folder values that the two decide steps then turn
    // into usable paths.
    int exitPoint = 0;
    if (!file->kResourceAnalysis())
        exitPoint = 1;
    else if (!file->kResourcePathDecide())
        exitPoint = 2;
    else if (!file->kLicensePathDecide())
        exitPoint = 3;
    if (exitPoint) {
        kWriteLog("CRscCommon::kResourceIniAnalyze() return FALSE (%d) LastError=%u\n", exitPoint,
                  GetLastError());
        return FALSE;
    }
    return TRUE;
}

BOOL CRscCommon::kResourceDefIniAnalyze() {
    return m_CommonData.pRscLanguage->kResourceAnalysis() != 0;
}

BOOL CRscCommon::kIRCFileAnalyze() {
    return m_CommonData.pRscIRCFile->kIRCFileAnalysis();
}

// Chooses the language, then analyses the message file again so that the messages can follow the
// choice. Exit point 1 means the language was refused, 2 that the file analysis failed; in the
// second case nothing here restores the earlier language.
BOOL CRscCommon::kTempDecideLanguage(CString strLanguage) {
    kWriteLogDebug("CRscCommon::kTempDecideLanguage(%s)\n", strLanguage.GetString());
    if (!m_CommonData.pRscLanguage->kTempDecideLanguage(strLanguage)) {
        kWriteLog("CRscCommon::kTempDecideLanguage() return FALSE (1) LastError=%u\n",
                  GetLastError());
        return FALSE;
    }
    if (!kIRCFileAnalyze()) {
        kWriteLog("CRscCommon::kTempDecideLanguage() return FALSE (2) LastError=%u\n",
                  GetLastError());
        return FALSE;
    }
    kWriteLogLevel("CRscCommon::kTempDecideLanguage() return TRUE\n");
    return TRUE;
}

// Takes the same two steps with the same exit points as kTempDecideLanguage; only the CRscLanguage
// method differs.
BOOL CRscCommon::kDecideLanguage(CString strLanguage) {
    kWriteLogDebug("CRscCommon::kDecideLanguage(%s)\n", strLanguage.GetString());
    if (!m_CommonData.pRscLanguage->kDecideLanguage(strLanguage)) {
        kWriteLog("CRscCommon::kDecideLanguage() return FALSE (1) LastError=%u\n", GetLastError());
        return FALSE;
    }
    if (!kIRCFileAnalyze()) {
        kWriteLog("CRscCommon::kDecideLanguage() return FALSE (2) LastError=%u\n", GetLastError());
        return FALSE;
    }
    kWriteLogLevel("CRscCommon::kDecideLanguage() return TRUE\n");
    return TRUE;
}

CLangInfo CRscCommon::kGetLanguage() {
    kWriteLogDebug("CRscCommon::kGetLanguage()\n");
    return m_CommonData.pRscLanguage->kGetLanguage();
}

CString CRscCommon::kGetMessageText(LPCSTR pstrMessageID, int nShowError) {
    // The null test serves the log line only; the message component receives the id as given.
    kWriteLogDebug("CRscCommon::kGetMessageText(%s)\n", pstrMessageID ? pstrMessageID : "(null)");
    return m_CommonData.pRscMsg->kGetMessageText(pstrMessageID, nShowError);
}

void CRscCommon::kSetCaption(LPCSTR pszCaption) {
    // A null caption is stored as an empty one.
    m_CommonData.strBoxCaption = pszCaption ? pszCaption : "";
}

int CRscCommon::kDispMessageBox(CString strText, LPCSTR pszCaption, UINT uType) {
    kWriteLogDebug("CRscCommon::kDispMessageBox()\n");
    // The caption given here is passed on beside the stored one, which the message component can
    // reach through the shared data.
    const int answer =
        m_CommonData.pRscMsg->kMessgeBox(m_CommonData.hWndOwner, strText, pszCaption, uType);
    kWriteLogLevel("CRscCommon::kDispMessageBox() return [%d]\n", answer);
    return answer;
}

CString CRscCommon::kGetErrorMessage() {
    return m_CommonData.pRscMsg->kGetErrorMessage();
}

int CRscCommon::kGetLicenseFile(CString& strText, LPCSTR pszPrefix) {
    kWriteLogDebug("CRscCommon::kGetLicenseFile()\n");
    // The result is one of the DEF_GETFILE codes, where 0 is success, so it must not be tested
    // like a BOOL.
    const int result = m_CommonData.pRscFile->kGetLicenseFile(strText, pszPrefix);
    kWriteLogLevel("CRscCommon::kGetLicenseFile() return [%d]\n", result);
    return result;
}
