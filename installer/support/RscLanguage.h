// ResourceDef.ini beside the program: one section per user-interface language, indexed by its
// names and ids, and the decision of the language the installer speaks (the one asked for, the
// system's default, its substitute, then the file's default).
#pragma once

#include "installer/support/RscBase.h"
#include "installer/support/RscCommonData.h"

class CRscLanguage : public CRscBase {
  public:
    explicit CRscLanguage(RscCommonData* pCommonData) : m_pCommonData(pCommonData) {}
    ~CRscLanguage();

    BOOL kResourceAnalysis();
    // An empty request asks for the system's default language.
    BOOL kDecideLanguage(CString strLanguage);
    // The lookup alone: no file check, no substitute, no default.
    BOOL kTempDecideLanguage(CString strLanguage);
    CLangInfo kGetLanguage();

    BOOL kEnumSection();
    BOOL kGetPrecondition(CString strSectionName);
    BOOL kGetDefaultLangID(CString strSectionName);
    BOOL kGetLanguage(CString strSectionName);
    BOOL kGetLMLauncher(CString strSectionName);
    BOOL kGetOmittedName(CString strSectionName);
    BOOL kGetTwoLetter(CString strSectionName);
    BOOL kGetLangID(CString strSectionName);
    BOOL kGetPrimaryLangID(CString strSectionName);
    BOOL kGetSubLangID(CString strSectionName);
    BOOL kGetPrimaryUSE(CString strSectionName);
    BOOL kGetIRCFileName(CString strSectionName);
    BOOL kGetIRCSectionName(CString strSectionName);
    BOOL kGetSubstituteLangID(CString strSectionName);
    BOOL kSearchLanguage(CString strLanguage, CLangInfo& destination);
    BOOL kCheckLangID(CString strLangID);
    BOOL kPrecondition();
    CString kMakeIRCFileName();
    BOOL kChekExistIRCFile();

  private:
    enum class KeyRead { kValue, kAbsent, kEmpty };
    KeyRead readKey(const CString& section, LPCSTR key, CString& value);
    BOOL readNeededText(const CString& section, LPCSTR key, CString& field);
    BOOL readOptionalText(const CString& section, LPCSTR key, CString& field);
    BOOL readNumber(const CString& section, LPCSTR key, CString& text, DWORD& number);
    void keyError(const CString& section, LPCSTR key, LPCSTR contents);
    void languageError(const CString& language);
    void indexRecord(POSITION record);
    BOOL usable(int check);

    RscCommonData* m_pCommonData;
    CStringList m_lstSection;
    CString m_strResourceDefIni;
    CString m_strDefaultLangID;
    CLangInfo m_LangInfo;
    CMap<CString, LPCSTR, POSITION, POSITION> m_mapLangIndex;
    CList<CLangInfo> m_lstLangInfo;
};
