// The installer's one entry to its resources: Resource.ini and ResourceDef.ini, the language
// decision, message texts, message boxes, the last error text and the agreement text. It owns
// the library's shared state and its five component objects.
#pragma once

#include "installer/support/RscBase.h"
#include "installer/support/RscCommonData.h"
#include "installer/support/RscFile.h"

class CRscCommon : public CRscBase {
  public:
    explicit CRscCommon(CString strIRCFilePrefix);
    virtual ~CRscCommon();
    CRscCommon(const CRscCommon&) = delete;
    CRscCommon& operator=(const CRscCommon&) = delete;

    // The same setting for this object and its five components; a null path is empty.
    void kSetDetailLogFileSetting(BOOL bEnabled, LPCSTR pszLogFilePath, int nLevel);
    void kSetWindowHandle(HWND hWnd);
    BOOL kCollectiveFileAnalyze();
    BOOL kTempDecideLanguage(CString strLanguage);
    BOOL kDecideLanguage(CString strLanguage);
    CLangInfo kGetLanguage();
    CString kGetMessageText(LPCSTR pstrMessageID, int nShowError);
    void kSetCaption(LPCSTR pszCaption);
    int kDispMessageBox(CString strText, LPCSTR pszCaption, UINT uType);
    CString kGetErrorMessage();
    int kGetLicenseFile(CString& strText, LPCSTR pszPrefix);

    // For the application's tests and diagnosis: the state the components share.
    const RscCommonData& commonData() const { return m_CommonData; }

  private:
    BOOL kResourceIniAnalyze();
    BOOL kResourceDefIniAnalyze();
    BOOL kIRCFileAnalyze();

    RscCommonData m_CommonData;
};
