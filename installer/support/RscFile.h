// Resource.ini beside the program: the folder of the message files and the folder of the
// agreement texts, and the agreement text of the chosen language.
#pragma once

#include "installer/support/RscBase.h"
#include "installer/support/RscCommonData.h"

constexpr int DEF_GETFILE_SUCCESS = 0;
constexpr int DEF_GETFILE_FILE_NOT_FOUND = 1;
constexpr int DEF_GETFILE_FAILED = 99;

class CRscFile : public CRscBase {
  public:
    explicit CRscFile(RscCommonData* pCommonData) : m_pCommonData(pCommonData) {}

    // Reads ResourcePath, then LicensePath.
    BOOL kResourceAnalysis();
    BOOL kResourcePathDecide();
    BOOL kLicensePathDecide();
    BOOL kGetParamResourcePath();
    BOOL kGetParamLicensePath();
    BOOL kCheckResourcePath();
    BOOL kCheckLicensePath();
    // One key of the [Resource] section; an absent key gives an empty value and TRUE.
    BOOL kGetParam(LPCSTR pszKey, CString& strValue);
    // A given folder becomes its full path; an empty one the default folder beside the program
    // when it exists, else the program's folder.
    BOOL kCheckFilePath(CString& strFilePath, LPCSTR pszDefaultFolder);
    CString kMakeFullPath(const CString& strPath);

    int kGetLicenseFile(CString& strText, LPCSTR pszPrefix);
    CString kGetLicenseFileName(LPCSTR pszPrefix);
    BOOL kCheckExistFile(const CString& strFileName);
    BOOL kGetFile(CString& strText, const CString& strFileName);

  private:
    CString licenseFilePath(const CString& strFileName) const;

    RscCommonData* m_pCommonData;
};
