// The program's own folder, and INI values, INI section names and short path names read on
// behalf of the other classes of the resource library.
#pragma once

#include "installer/support/RscBase.h"
#include "installer/support/RscCommonData.h"

class CRscCommonInfo : public CRscBase {
  public:
    explicit CRscCommonInfo(RscCommonData* pCommonData) : m_pCommonData(pCommonData) {}

    // strModulePath: the program's drive and folder with its final backslash, or empty.
    void kGetModulePath();
    void kSetIRCFilePrefix(LPCSTR pszPrefix);
    // TRUE only for a present, non-empty value; *pnKeyExist is 1 for a present key, 0 for an
    // absent one (a value "NOKEY" in any case counts as absent).
    BOOL kGetPrivateProfile(LPCSTR pszIniFileName, LPCSTR pszSection, LPCSTR pszKey,
                            CString& strValue, int* pnKeyExist);
    // Appends the names of all sections, in file order.
    void kGetSectionName(LPCSTR pszIniFileName, CStringList& lstSection);
    // The short form of a path, or the path itself when the file does not exist.
    BOOL kGetShortPathName(const CString& strLongPath, CString& strShortPath);

  private:
    RscCommonData* m_pCommonData;
};
