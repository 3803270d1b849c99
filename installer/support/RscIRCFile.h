// The message file of the chosen language: a profile-format file in UTF-16, read through the
// wide profile functions into the message map of the library's shared state.
#pragma once

#include "installer/support/RscBase.h"
#include "installer/support/RscCommonData.h"

class CRscIRCFile : public CRscBase {
  public:
    explicit CRscIRCFile(RscCommonData* pCommonData) : m_pCommonData(pCommonData) {}
    ~CRscIRCFile();

    BOOL kIRCFileAnalysis();
    // Whether the file has the section (compared without case).
    BOOL kCheckExistSectionName(const CString& strIRCFile, const CString& strSectionName);

    void kGetIRCFileName();
    BOOL kGetKeyName();
    BOOL kGetKeyValueAll();
    BOOL kGetKeyValue(const CStringW& strSection, const CStringW& strFile, const CStringW& strKey,
                      CStringW& strValue);
    BOOL kConvWideToMulti(const CStringW& strWide, CString& strMulti);
    // The file's section names in upper case.
    void kGetSectionName(const CString& strIRCFile, CStringList& lstSection);

    using GetPrivateProfileStringWFunc = DWORD (*)(LPCWSTR, LPCWSTR, LPCWSTR, LPWSTR, DWORD,
                                                   LPCWSTR);
    using GetPrivateProfileSectionNamesWFunc = DWORD (*)(LPWSTR, DWORD, LPCWSTR);

  private:
    CString apiError(const char* api, DWORD error, const char* where) const;

    RscCommonData* m_pCommonData;
    GetPrivateProfileStringWFunc m_pfnGetPrivateProfileStringW = nullptr;
    GetPrivateProfileSectionNamesWFunc m_pfnGetPrivateProfileSectionNamesW = nullptr;
    CList<CStringW> m_lstKeyName;
};
