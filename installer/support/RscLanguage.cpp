/*
 * Turns ResourceDef.ini into language records and picks the one that becomes the shared LangInfo.
 * kResourceAnalysis must come first: it lists the sections, reads the default language id, and
 * fills m_LangInfo from one language section after another. A complete record is copied into
 * m_lstLangInfo, and m_mapLangIndex maps its upper-case names and decimal ids to its position
 * there, so records must stay in the list as long as the index is used. kDecideLanguage and
 * kTempDecideLanguage then search that index; the first also checks the message file and falls
 * back to a substitute or the default.
 */
#include "installer/support/RscLanguage.h"

#include <cstdlib>
#include <cstring>

#include "installer/support/RscCommonInfo.h"
#include "installer/support/RscIRCFile.h"

namespace {

// The two sections that describe no language; kResourceAnalysis passes over them when it builds
// the records.
constexpr char kPreconditionSection[] = "Precondition";
constexpr char kFileInformationSection[] = "FileInformation";

// The parentheses are full-width, as the code-page-932 bytes of the texts.
constexpr char kLanguageErrorText[] =
    "There is not the country language that I appointed in many national language definition "
    "file\x81\x69ResourceDef.ini\x81\x6A.\nLanguage=%s, Code=%d";
constexpr char kKeyErrorText[] =
    "There is an error for the appointment of the key.\nFile=%s, Section=%s, Key=%s\nContents=%s";

// A number with its base taken from its form: 0x hexadecimal, a leading 0 octal, else decimal.
DWORD readLanguageNumber(const CString& text) {
    // "0x411" and "1041" both give 1041, while "010" gives 8. Reading stops at the first character
    // that does not fit the base, and text with no leading number gives 0.
    return static_cast<DWORD>(std::strtoul(text, nullptr, 0));
}

// The one spelling of an id used as an index key, so that "0x411" and "1041" meet at the key
// "1041".
CString decimalText(DWORD number) {
    CString text;
    text.Format("%d", static_cast<int>(number));
    return text;
}

// Works on its own copy; the caller's text keeps its case.
CString upper(CString text) {
    text.MakeUpper();
    return text;
}

}  // namespace

CRscLanguage::~CRscLanguage() {
    m_mapLangIndex.RemoveAll();
    m_lstLangInfo.RemoveAll();
}

// The argument fills the Language field of the message. It is usually the request, but
// kResourceAnalysis passes a reason there instead.
void CRscLanguage::languageError(const CString& language) {
    m_pCommonData->setErrorMessage(
        kFormatErrorMessage(kLanguageErrorText, language.GetString(), 1));
}

void CRscLanguage::keyError(const CString& section, LPCSTR key, LPCSTR contents) {
    m_pCommonData->setErrorMessage(kFormatErrorMessage(
        kKeyErrorText, m_strResourceDefIni.GetString(), section.GetString(), key, contents));
}

BOOL CRscLanguage::kResourceAnalysis() {
    // No separator is added, so strModulePath has to end with its own.
    m_strResourceDefIni = m_pCommonData->strModulePath + "ResourceDef.ini";
    if (!kEnumSection()) {
        languageError("Section not found");
        kWriteLog("CRscLanguage::kResourceAnalysis() return FALSE (1) LastError=%u\n",
                  GetLastError());
        return FALSE;
    }
    // A missing DefaultLangID key passes this step; a key that is present but empty stops the
    // analysis.
    if (!kGetPrecondition(kPreconditionSection)) {
        kWriteLog("CRscLanguage::kResourceAnalysis() return FALSE (2) LastError=%u\n",
                  GetLastError());
        return FALSE;
    }
    // One language section that cannot be read fails the whole analysis. Records of the sections
    // before it stay in the list and the index.
    for (POSITION pos = m_lstSection.GetHeadPosition(); pos;) {
        const CString& section = m_lstSection.GetNext(pos);
        if (section.CompareNoCase(kPreconditionSection) == 0 ||
            section.CompareNoCase(kFileInformationSection) == 0)
            continue;
        if (!kGetLanguage(section)) {
            kWriteLog("CRscLanguage::kResourceAnalysis() return FALSE (3) LastError=%u\n",
                      GetLastError());
            kWriteLog("  strSectionName=%s\n", section.GetString());
            return FALSE;
        }
    }
    return TRUE;
}

BOOL CRscLanguage::kEnumSection() {
    m_lstSection.RemoveAll();
    m_pCommonData->pRscCommonInfo->kGetSectionName(m_strResourceDefIni, m_lstSection);
    return !m_lstSection.IsEmpty();
}

BOOL CRscLanguage::kGetPrecondition(CString strSectionName) {
    return kGetDefaultLangID(strSectionName);
}

// Stores the default id as written, without checking that a record matches it. That shows only in
// kPrecondition, when the default is needed.
BOOL CRscLanguage::kGetDefaultLangID(CString strSectionName) {
    CString value;
    switch (readKey(strSectionName, "DefaultLangID", value)) {
        case KeyRead::kValue:
            m_strDefaultLangID = value;
            return TRUE;
        // No default is allowed: the empty id makes kPrecondition return FALSE later.
        case KeyRead::kAbsent:
            m_strDefaultLangID.Empty();
            return TRUE;
        case KeyRead::kEmpty:
            break;
    }
    kWriteLog("CRscLanguage::kGetDefaultLangID() return FALSE (1) LastError=%u\n", GetLastError());
    return FALSE;
}

// Splits a failed read in two. exists starts at 0, so a call that leaves it alone counts as an
// absent key, and a nonzero value as a key without content.
CRscLanguage::KeyRead CRscLanguage::readKey(const CString& section, LPCSTR key, CString& value) {
    int exists = 0;
    if (m_pCommonData->pRscCommonInfo->kGetPrivateProfile(m_strResourceDefIni, section, key, value,
                                                          &exists))
        return KeyRead::kValue;
    return exists ? KeyRead::kEmpty : KeyRead::kAbsent;
}

// For keys a language cannot do without: both absent and empty fail, and field then keeps its old
// content. Only the absent key sets the error text here.
BOOL CRscLanguage::readNeededText(const CString& section, LPCSTR key, CString& field) {
    CString value;
    switch (readKey(section, key, value)) {
        case KeyRead::kValue:
            field = value;
            return TRUE;
        case KeyRead::kAbsent:
            keyError(section, key, "Key not found");
            return FALSE;
        case KeyRead::kEmpty:
            return FALSE;
    }
    return FALSE;
}

// Absent is accepted and empties the field, but a key that is present without a value still fails.
// To leave such a setting out, the whole line has to go from the section.
BOOL CRscLanguage::readOptionalText(const CString& section, LPCSTR key, CString& field) {
    CString value;
    switch (readKey(section, key, value)) {
        case KeyRead::kValue:
            field = value;
            return TRUE;
        case KeyRead::kAbsent:
            field.Empty();
            return TRUE;
        case KeyRead::kEmpty:
            return FALSE;
    }
    return FALSE;
}

// Stores the number and its decimal spelling together, not the text of the file: "0x0411" becomes
// 1041 and "1041". indexRecord relies on this, since it takes the id texts as keys without
// converting them.
BOOL CRscLanguage::readNumber(const CString& section, LPCSTR key, CString& text, DWORD& number) {
    CString value;
    if (!readNeededText(section, key, value))
        return FALSE;
    number = readLanguageNumber(value);
    text = decimalText(number);
    return TRUE;
}

BOOL CRscLanguage::kGetLMLauncher(CString strSectionName) {
    CString value;
    switch (readKey(strSectionName, "LMLauncher", value)) {
        case KeyRead::kValue:
            m_LangInfo.strLMLauncher = value;
            return TRUE;
        case KeyRead::kAbsent:
            if (strSectionName.IsEmpty()) {
                keyError(strSectionName, "LMLauncher", "A value is not defined");
                return FALSE;
            }
            // The section's own name stands in for a missing launcher name.
            m_LangInfo.strLMLauncher = strSectionName;
            return TRUE;
        case KeyRead::kEmpty:
            return FALSE;
    }
    return FALSE;
}

BOOL CRscLanguage::kGetOmittedName(CString strSectionName) {
    return readNeededText(strSectionName, "OmittedName", m_LangInfo.strOmittedName);
}

BOOL CRscLanguage::kGetTwoLetter(CString strSectionName) {
    return readNeededText(strSectionName, "TwoLetter", m_LangInfo.strTwoLetter);
}

BOOL CRscLanguage::kGetLangID(CString strSectionName) {
    return readNumber(strSectionName, "LangID", m_LangInfo.strLangID, m_LangInfo.dwLangID);
}

BOOL CRscLanguage::kGetPrimaryLangID(CString strSectionName) {
    return readNumber(strSectionName, "PrimaryLangID", m_LangInfo.strPrimaryLangID,
                      m_LangInfo.dwPrimaryLangID);
}

BOOL CRscLanguage::kGetSubLangID(CString strSectionName) {
    return readNumber(strSectionName, "SubLangID", m_LangInfo.strSubLangID, m_LangInfo.dwSubLangID);
}

// Never fails. The outcome of the read is ignored: "N" or "n" gives "N", and other text gives "Y".
// Settling on these two spellings lets indexRecord compare with "Y" exactly.
BOOL CRscLanguage::kGetPrimaryUSE(CString strSectionName) {
    CString value;
    readKey(strSectionName, "PrimaryUSE", value);
    m_LangInfo.strPrimaryUSE = value.CompareNoCase("N") == 0 ? "N" : "Y";
    return TRUE;
}

BOOL CRscLanguage::kGetIRCFileName(CString strSectionName) {
    return readOptionalText(strSectionName, "IRCFileName", m_LangInfo.strIRCFileName);
}

BOOL CRscLanguage::kGetIRCSectionName(CString strSectionName) {
    return readOptionalText(strSectionName, "IRCSectionName", m_LangInfo.strIRCSectionName);
}

BOOL CRscLanguage::kGetSubstituteLangID(CString strSectionName) {
    return readOptionalText(strSectionName, "SubstituteLangID", m_LangInfo.strSubstituteLangID);
}

// Fills m_LangInfo from one section and stores it only when all readers have succeeded, so an
// incomplete record never reaches the list or the index.
BOOL CRscLanguage::kGetLanguage(CString strSectionName) {
    // The record is reused from section to section; clearing it keeps values of the previous
    // language out of this one.
    m_LangInfo.Clear();
    m_LangInfo.strSectionName = strSectionName;
    // Pairs a reader with the name the log shows when it fails. The readers run in table order and
    // share one signature, so a new key needs a method of that form and a row here.
    struct Reader {
        const char* name;
        BOOL (CRscLanguage::*read)(CString);
    } const readers[] = {
        {"kGetLMLauncher", &CRscLanguage::kGetLMLauncher},
        {"kGetOmittedName", &CRscLanguage::kGetOmittedName},
        {"kGetTwoLetter", &CRscLanguage::kGetTwoLetter},
        {"kGetLangID", &CRscLanguage::kGetLangID},
        {"kGetPrimaryLangID", &CRscLanguage::kGetPrimaryLangID},
        {"kGetSubLangID", &CRscLanguage::kGetSubLangID},
        {"kGetPrimaryUSE", &CRscLanguage::kGetPrimaryUSE},
        {"kGetIRCFileName", &CRscLanguage::kGetIRCFileName},
        {"kGetIRCSectionName", &CRscLanguage::kGetIRCSectionName},
        {"kGetSubstituteLangID", &CRscLanguage::kGetSubstituteLangID},
    };
    for (const Reader& reader : readers) {
        if (!(this->*reader.read)(strSectionName)) {
            kWriteLog("CRscLanguage::kGetLanguage() return FALSE LastError=%u %s failed.\n",
                      GetLastError(), reader.name);
            kWriteLog("  strSectionName=%s\n", strSectionName.GetString());
            return FALSE;
        }
    }
    // AddTail copies the record, which leaves m_LangInfo free for the next section, and returns
    // the position the index keeps.
    indexRecord(m_lstLangInfo.AddTail(m_LangInfo));
    return TRUE;
}

// Later sections that share a name or id take the key over.
void CRscLanguage::indexRecord(POSITION record) {
    // Names go in as upper case because kSearchLanguage raises its request the same way. Id texts
    // are already decimal.
    const CLangInfo& info = m_lstLangInfo.GetAt(record);
    m_mapLangIndex.SetAt(upper(info.strSectionName), record);
    m_mapLangIndex.SetAt(upper(info.strLMLauncher), record);
    m_mapLangIndex.SetAt(upper(info.strOmittedName), record);
    m_mapLangIndex.SetAt(upper(info.strTwoLetter), record);
    m_mapLangIndex.SetAt(info.strLangID, record);
    // Several variants can share a primary id, and this flag settles which of them claims it. A
    // record with LangID 1033 and primary id 9 is found under "9" only when its flag is "Y" or
    // another key of it is "9".
    if (info.strPrimaryUSE == "Y")
        m_mapLangIndex.SetAt(info.strPrimaryLangID, record);
}

// Tells an id from a name: decimal digits, or 0x followed by at least one hexadecimal digit. FALSE
// is an ordinary answer here, which makes kSearchLanguage treat the text as a name.
BOOL CRscLanguage::kCheckLangID(CString strLangID) {
    const CString text = upper(strLangID);
    if (text.Left(2) == "0X") {
        if (text.GetLength() == 2) {
            kWriteLogLevel("CRscLanguage::kCheckLangID() return FALSE (1) LastError=%u\n",
                           GetLastError());
            return FALSE;
        }
        for (int i = 2; i < text.GetLength(); ++i) {
            // strchr also finds the terminator of its string, so a NUL inside the text needs its
            // own test.
            if (!std::strchr("0123456789ABCDEF", text[i]) || text[i] == '\0') {
                kWriteLogLevel("CRscLanguage::kCheckLangID() return FALSE (2) LastError=%u\n",
                               GetLastError());
                return FALSE;
            }
        }
        return TRUE;
    }
    for (int i = 0; i < text.GetLength(); ++i) {
        if (text[i] < '0' || text[i] > '9') {
            kWriteLogLevel("CRscLanguage::kCheckLangID() return FALSE (2) LastError=%u\n",
                           GetLastError());
            return FALSE;
        }
    }
    // Empty text gets here too and counts as a number. The callers of kSearchLanguage in this
    // class sort out empty requests beforehand.
    return TRUE;
}

// Fills destination only on success. On failure it sets the error text at once, even if the caller
// then finds another language by a fallback.
BOOL CRscLanguage::kSearchLanguage(CString strLanguage, CLangInfo& destination) {
    const bool isId = kCheckLangID(strLanguage) != FALSE;
    const DWORD number = isId ? readLanguageNumber(strLanguage) : 0;
    const CString key = isId ? decimalText(number) : upper(strLanguage);
    POSITION record = nullptr;
    // An id without a record of its own is tried again by its low ten bits, the primary language
    // part of a Windows language id. 2057 (0x809) gives 2057 & 0x3FF = 9 and so finds the record
    // that claimed "9". Names get no second try.
    if (m_mapLangIndex.Lookup(key, record) ||
        (isId && m_mapLangIndex.Lookup(decimalText(number & 0x3FF), record))) {
        destination = m_lstLangInfo.GetAt(record);
        return TRUE;
    }
    languageError(strLanguage);
    kWriteLog("CRscLanguage::kSearchLanguage() return FALSE (1) LastError=%u\n", GetLastError());
    return FALSE;
}

// Puts the file's default language into the shared LangInfo. With no default configured it returns
// FALSE and leaves LangInfo alone.
BOOL CRscLanguage::kPrecondition() {
    if (m_strDefaultLangID.IsEmpty())
        return FALSE;
    return kSearchLanguage(m_strDefaultLangID, m_pCommonData->LangInfo);
}

// Follows whatever language LangInfo holds at the moment. The parts must be joined as in
// CRscIRCFile::kGetIRCFileName, or the file checked here would not be the one loaded later.
CString CRscLanguage::kMakeIRCFileName() {
    const CString path = m_pCommonData->strResourcePath + "\\" + m_pCommonData->strIRCFilePrefix +
                         m_pCommonData->LangInfo.strIRCFileName;
    kWriteLogLevel("CRscLanguage::kMakeIRCFileName() return [%s]\n", path.GetString());
    return path;
}

BOOL CRscLanguage::kChekExistIRCFile() {
    const CString path = kMakeIRCFileName();
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(path, &data);
    if (search != INVALID_HANDLE_VALUE) {
        // A search handle needs FindClose, not CloseHandle.
        FindClose(search);
        return TRUE;
    }
    // Taken before the formatting and logging below, which could change the last error.
    const DWORD error = GetLastError();
    CString information;
    information.Format(" File[%s]\n %s\n", path.GetString(), "CRscLanguage::kChekExistIRCFile");
    m_pCommonData->setErrorMessage(
        kFormatErrorMessage("Windows API error.\nAPI=%s, LastCode=%d\nInfomation=%s",
                            "FindFirstFile", static_cast<int>(error), information.GetString()));
    kWriteLog("CRscLanguage::kChekExistIRCFile() return FALSE (1) LastError=%u\n", error);
    return FALSE;
}

// The language in LangInfo is usable when its message file exists and holds its section.
BOOL CRscLanguage::usable(int check) {
    // The check number serves the log alone: 1 the first choice, 2 its substitute, 3 the default.
    // The section is looked up only after the file was found.
    const BOOL exists = kChekExistIRCFile();
    kWriteLog("kChekExistIRCFile %d [%d]\n", check, exists);
    return exists && m_pCommonData->pRscIRCFile->kCheckExistSectionName(
                         kMakeIRCFileName(), m_pCommonData->LangInfo.strIRCSectionName);
}

// LangInfo is overwritten by each successful search, so after a FALSE it can hold a language that
// turned out not to be usable.
BOOL CRscLanguage::kDecideLanguage(CString strLanguage) {
    CString request = strLanguage;
    if (request.IsEmpty()) {
        // The system's id becomes decimal text and then takes the same path as an id given by the
        // caller, such as "1041".
        request = decimalText(GetSystemDefaultLangID());
        kWriteLog("CRscLanguage::kDecideLanguage GetSystemDefaultLangID=%s\n", request.GetString());
    }
    // The default steps in here only when the request matches no record. A record that is found
    // but not usable goes through its substitute first.
    if (!kSearchLanguage(request, m_pCommonData->LangInfo) && !kPrecondition()) {
        languageError(strLanguage);
        kWriteLog("CRscLanguage::kDecideLanguage() return FALSE (1) LastError=%u\n",
                  GetLastError());
        return FALSE;
    }
    if (usable(1))
        return TRUE;
    // Belongs to the language now in LangInfo, which is already the default if the request was
    // unknown.
    const CString substitute = m_pCommonData->LangInfo.strSubstituteLangID;
    if (!substitute.IsEmpty() && kSearchLanguage(substitute, m_pCommonData->LangInfo) && usable(2))
        return TRUE;
    // Last resort, reached when neither the first choice nor its substitute is usable. If the
    // first choice was the default itself, it is checked once more.
    if (!kPrecondition()) {
        languageError(strLanguage);
        kWriteLog("CRscLanguage::kDecideLanguage() return FALSE (2) LastError=%u\n",
                  GetLastError());
        return FALSE;
    }
    const BOOL result = usable(3);
    kWriteLogLevel("CRscLanguage::kDecideLanguage() return %s\n", result ? "TRUE" : "FALSE");
    return result;
}

BOOL CRscLanguage::kTempDecideLanguage(CString strLanguage) {
    // Unlike kDecideLanguage, an empty request is an error here and does not stand for the
    // system's language.
    if (strLanguage.IsEmpty()) {
        m_pCommonData->setErrorMessage(kFormatErrorMessage("Argument error.\nFunction=%s, code=%d",
                                                           "CRscLanguage::kTempDecideLanguage", 1));
        kWriteLog("CRscLanguage::kTempDecideLanguage() return FALSE (1) LastError=%u\n",
                  GetLastError());
        return FALSE;
    }
    return kSearchLanguage(strLanguage, m_pCommonData->LangInfo);
}

CLangInfo CRscLanguage::kGetLanguage() {
    // The decided language, not m_LangInfo, which still holds the last section read. The caller
    // gets a copy.
    const CLangInfo& info = m_pCommonData->LangInfo;
    kWriteLogLevel("CRscLanguage::kGetLanguage()\n");
    kWriteLogLevel("  LangInfo.strSectionName=%s\n", info.strSectionName.GetString());
    kWriteLogLevel("  LangInfo.strLMLauncher=%s\n", info.strLMLauncher.GetString());
    kWriteLogLevel("  LangInfo.strOmittedName=%s\n", info.strOmittedName.GetString());
    kWriteLogLevel("  LangInfo.strTwoLetter=%s\n", info.strTwoLetter.GetString());
    kWriteLogLevel("  LangInfo.strLangID=%s\n", info.strLangID.GetString());
    kWriteLogLevel("  LangInfo.dwLangID=%X\n", info.dwLangID);
    kWriteLogLevel("  LangInfo.strPrimaryLangID=%s\n", info.strPrimaryLangID.GetString());
    kWriteLogLevel("  LangInfo.dwPrimaryLangID=%X\n", info.dwPrimaryLangID);
    kWriteLogLevel("  LangInfo.strSubLangID=%s\n", info.strSubLangID.GetString());
    kWriteLogLevel("  LangInfo.dwSubLangID=%X\n", info.dwSubLangID);
    kWriteLogLevel("  LangInfo.strPrimaryUSE=%s\n", info.strPrimaryUSE.GetString());
    kWriteLogLevel("  LangInfo.strIRCFileName=%s\n", info.strIRCFileName.GetString());
    kWriteLogLevel("  LangInfo.strIRCSectionName=%s\n", info.strIRCSectionName.GetString());
    kWriteLogLevel("  LangInfo.strSubstituteLangID=%s\n", info.strSubstituteLangID.GetString());
    return info;
}
