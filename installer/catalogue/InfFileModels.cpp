// The models of an INF: [Manufacturer] with its platform decorations, the models sections and
// their device descriptions, the OEM web address, the model name of a description file and
// the source disk of a file.
#include <vector>

#include "installer/catalogue/InfFile.h"
#include "installer/support/CommonFunction.h"
#include "installer/support/DetailLog.h"

namespace {

// Reads the device models of an open INF file through m_pInfSetupApi on m_hInf. A lookup first
// turns the lines of the "Manufacturer" section into names of models sections, then walks those
// sections for device descriptions or for one field of a named device. The getters for install
// section, hardware ID and compatible ID differ only in the field number they pass to that lookup.
// Field 0 of an INF line is its key and the values start at field 1. Results come back through
// reference parameters, and failures are logged together with the last error.
constexpr char kSectionManufacturer[] = "Manufacturer";

// The log calls format with %s, which must not be handed a null pointer, so a null text becomes an
// empty one. kGetModelName also uses it to build a key from a driver name that may be null.
const char* shown(LPCSTR text) {
    return text ? text : "";
}

}  // namespace

// Compares the whole string without regard to case and, on a match, rewrites the caller's string
// in the spelling of the table: "ntAMD64" becomes "NTamd64". Callers rely on that rewrite, since
// the result is used in a section name or handed out as the platform. A string with anything more
// after the platform, or an empty one, is refused, so callers deal with an empty decoration before
// they call.
BOOL CInfFile::kCheckPlatform(CString& strPlatform) {
    static const char* const kPlatforms[] = {"NTx86", "NTamd64", "NTia64"};
    for (const char* known : kPlatforms) {
        if (strPlatform.CompareNoCase(known) == 0) {
            strPlatform = known;
            return TRUE;
        }
    }
    kWriteDetailLog("CInfFile::kCheckPlatform() return [%d] (1) LastError=%u\n", 0, GetLastError());
    kWriteDetailLog("  strPlatform=[%s]\n", strPlatform.GetString());
    return FALSE;
}

// Builds one models section name for each line of the "Manufacturer" section, in file order. A
// line such as Maker=Models,ntamd64 gives "Models.NTamd64", while Maker=Models gives plain
// "Models". The list is cleared first, but a failure part way leaves the names gathered so far in
// it, so the list counts only when TRUE is returned.
BOOL CInfFile::kGetManufacturerNameSection(CStringList& lstSections) {
    lstSections.RemoveAll();
    INFCONTEXT context{};
    if (!m_pInfSetupApi->kSetupFindFirstLine(m_hInf, kSectionManufacturer, nullptr, &context)) {
        kWriteDetailLog("CInfFile::kGetManufacturerNameSection() return FALSE (1) LastError=%u\n",
                        GetLastError());
        kWriteDetailLog("  Manufacturer\n");
        kWriteDetailLog("  this->m_strFileName=[%s]\n", m_strFileName.GetString());
        return FALSE;
    }
    do {
        CString strSectionName, strPlatform;
        if (!kGetLineStringField(&context, 1, strSectionName)) {
            kWriteDetailLog(
                "CInfFile::kGetManufacturerNameSection() return FALSE (2) LastError=%u\n",
                GetLastError());
            return FALSE;
        }
        // A line without a section name ends the whole walk as a success. Lines after it are not
        // read, and the list may be empty although the result is TRUE.
        if (strSectionName.IsEmpty())
            return TRUE;
        if (!kGetLineStringField(&context, 2, strPlatform)) {
            kWriteDetailLog(
                "CInfFile::kGetManufacturerNameSection() return FALSE (3) LastError=%u\n",
                GetLastError());
            return FALSE;
        }
        // The platform is checked before it is joined to the name, so the decorated name carries
        // the table's spelling. An unknown platform fails the whole call instead of skipping the
        // line.
        if (!strPlatform.IsEmpty()) {
            if (!kCheckPlatform(strPlatform)) {
                kWriteDetailLog(
                    "CInfFile::kGetManufacturerNameSection() return FALSE (4) LastError=%u "
                    "kCheckPlatform fail.\n",
                    GetLastError());
                kWriteDetailLog("  strPlatform=[%s]\n", strPlatform.GetString());
                kWriteDetailLog("  this->m_strFileName=[%s]\n", m_strFileName.GetString());
                return FALSE;
            }
            CString strDecorated;
            // The name is formatted into a separate string because strSectionName is itself one of
            // the arguments.
            strDecorated.Format("%s.%s", strSectionName.GetString(), strPlatform.GetString());
            strSectionName = strDecorated;
        }
        kWriteDetailLog("CInfFile::kGetManufacturerNameSection strSectionName [%s]\n",
                        strSectionName.GetString());
        // Nothing filters duplicates here: two manufacturer lines that name the same section put
        // it in the list twice, and it is then walked twice.
        lstSections.AddTail(strSectionName);
    } while (m_pInfSetupApi->kSetupFindNextLine(&context, &context));
    return TRUE;
}

// Takes the platform from the first line of the "Manufacturer" section only; later lines have no
// influence. The result is emptied at the start and set only on success, so after a failure it is
// an empty string.
BOOL CInfFile::kGetPlatform(CString& pstrPlatform) {
    pstrPlatform.Empty();
    INFCONTEXT context{};
    if (!m_pInfSetupApi->kSetupFindFirstLine(m_hInf, kSectionManufacturer, nullptr, &context)) {
        kWriteDetailLog("CInfFile::kGetPlatform() return FALSE (6) LastError=%u\n", GetLastError());
        kWriteDetailLog("  DEF_SECTION_MANUFACTURER=[%s]\n", kSectionManufacturer);
        return FALSE;
    }
    CString strName, strSection, strPlatform;
    if (!kGetLineStringField(&context, 0, strName)) {
        kWriteDetailLog("CInfFile::kGetPlatform() return FALSE (7) LastError=%u\n", GetLastError());
        return FALSE;
    }
    if (!kGetLineStringField(&context, 1, strSection)) {
        kWriteDetailLog("CInfFile::kGetPlatform() return FALSE (7-1) LastError=%u\n",
                        GetLastError());
        kWriteDetailLog("  this->m_strFileName=[%s]\n", m_strFileName.GetString());
        return FALSE;
    }
    if (!kGetLineStringField(&context, 2, strPlatform)) {
        kWriteDetailLog("CInfFile::kGetPlatform() return FALSE (8) LastError=%u\n", GetLastError());
        return FALSE;
    }
    // A line without decoration stands for "NTx86". This has to be tested before kCheckPlatform,
    // which would refuse the empty string.
    if (strPlatform.IsEmpty()) {
        pstrPlatform = "NTx86";
    } else if (kCheckPlatform(strPlatform)) {
        pstrPlatform = strPlatform;
    } else {
        kWriteDetailLog(
            "CInfFile::kGetPlatform() return FALSE (9) LastError=%u not platform-name.\n",
            GetLastError());
        return FALSE;
    }
    kWriteDetailLogLevel("CInfFile::kGetPlatform() return TRUE (10) LastError=%u\n",
                         GetLastError());
    kWriteDetailLogLevel("  pstrPlatform=[%s]\n", pstrPlatform.GetString());
    return TRUE;
}

// Appends the key of each line in each models section to the caller's list. The list is not
// cleared first, so earlier entries stay, and a device that appears under two sections is listed
// twice. On failure the descriptions already appended remain.
BOOL CInfFile::kEnumDeviceDescriptions(CStringList& lstDeviceDescriptions) {
    CStringList lstSections;
    if (!kGetManufacturerNameSection(lstSections)) {
        kWriteDetailLog("CInfFile::kEnumDeviceDescriptions() return FALSE (1) LastError=%u\n",
                        GetLastError());
        return FALSE;
    }
    for (POSITION pos = lstSections.GetHeadPosition(); pos;) {
        const CString& strManufacturerNameSection = lstSections.GetNext(pos);
        kWriteDetailLogLevel("kEnumDeviceDescriptions strManufacturerNameSection=%s\n",
                             strManufacturerNameSection.GetString());
        INFCONTEXT context{};
        // A models section without a first line fails the whole enumeration, even when other
        // sections hold devices. So each section named by the "Manufacturer" lines has to exist
        // and have at least one line.
        if (!m_pInfSetupApi->kSetupFindFirstLine(m_hInf, strManufacturerNameSection, nullptr,
                                                 &context)) {
            kWriteDetailLog("CInfFile::kEnumDeviceDescriptions() return FALSE (2) LastError=%u\n",
                            GetLastError());
            kWriteDetailLog("  strManufacturerNameSection=[%s]\n",
                            strManufacturerNameSection.GetString());
            return FALSE;
        }
        do {
            CString strDeviceDescription;
            if (!kGetLineStringField(&context, 0, strDeviceDescription)) {
                kWriteDetailLog(
                    "CInfFile::kEnumDeviceDescriptions() return FALSE (3) LastError=%u\n",
                    GetLastError());
                return FALSE;
            }
            // An empty description ends only the current section; the outer loop goes on with the
            // next one.
            if (strDeviceDescription.IsEmpty())
                break;
            kWriteDetailLogLevel("kEnumDeviceDescriptions strDeviceDescription=%s\n",
                                 strDeviceDescription.GetString());
            lstDeviceDescriptions.AddTail(strDeviceDescription);
        } while (m_pInfSetupApi->kSetupFindNextLine(&context, &context));
    }
    return TRUE;
}

// Looks up one field of a device by its description, trying the models sections in order, and
// stops at the first section that yields a non-empty value. With "Models.NTx86" listed before
// "Models.NTamd64", a device found in both gets its value from the first. The section list is
// built anew for each call.
BOOL CInfFile::kGetDeviceDescriptionField(LPCSTR pszDeviceDescription, DWORD dwIndex,
                                          CString* pstrDeviceDescriptionField) {
    if (!pstrDeviceDescriptionField) {
        kWriteDetailLog(
            "CInfFile::kGetDeviceDescriptionField() return FALSE pstrDeviceDescriptionField is "
            "NULL.\n");
        return FALSE;
    }
    CStringList lstSections;
    if (!kGetManufacturerNameSection(lstSections)) {
        kWriteDetailLog("CInfFile::kGetDeviceDescriptionField() return FALSE (1) LastError=%u\n",
                        GetLastError());
        return FALSE;
    }
    // This start value is what the caller gets when the section list is empty, so no sections at
    // all means FALSE.
    BOOL result = FALSE;
    for (POSITION pos = lstSections.GetHeadPosition(); pos;) {
        const CString& strManufacturerNameSection = lstSections.GetNext(pos);
        kWriteDetailLogLevel("kGetDeviceDescriptionField strManufacturerNameSection=%s\n",
                             strManufacturerNameSection.GetString());
        result = kGetLineStringField(strManufacturerNameSection, pszDeviceDescription, dwIndex,
                                     *pstrDeviceDescriptionField);
        // A failed read ends the search at once; only a read that succeeds with an empty value
        // moves on to the next section.
        if (!result) {
            kWriteDetailLog(
                "CInfFile::kGetDeviceDescriptionField() return FALSE (2) LastError=%u\n",
                GetLastError());
            return FALSE;
        }
        if (!pstrDeviceDescriptionField->IsEmpty()) {
            kWriteDetailLogLevel(
                "CInfFile::kGetDeviceDescriptionField() return TRUE (3) LastError=%u\n",
                GetLastError());
            kWriteDetailLogLevel("  pszDeviceDescription=[%s]\n", shown(pszDeviceDescription));
            kWriteDetailLogLevel("  dwIndex=[%d]\n", dwIndex);
            kWriteDetailLogLevel("  pstrDeviceDescriptionField=[%s]\n",
                                 pstrDeviceDescriptionField->GetString());
            return TRUE;
        }
    }
    // Reached with TRUE when the reads succeeded but each gave an empty value. A caller that needs
    // the field must therefore test the string as well as the result.
    return result;
}

// Field 1 of a models line. In Device=INSTALL,ID_A,ID_B the install section is "INSTALL", the
// hardware ID "ID_A" and the compatible ID "ID_B". TRUE with an empty string is possible, as in
// the lookup beneath it.
BOOL CInfFile::kGetInstallSectionName(LPCSTR pszDeviceDescription, CString& pstrInstallSection) {
    const BOOL result = kGetDeviceDescriptionField(pszDeviceDescription, 1, &pstrInstallSection);
    if (!result) {
        kWriteDetailLog("CInfFile::kGetInstallSectionName() return FALSE (1) LastError=%u\n",
                        GetLastError());
        kWriteDetailLog("  pstrInstallSection=[%s]\n", pstrInstallSection.GetString());
    }
    return result;
}

BOOL CInfFile::kGetHardwareID(LPCSTR pszDeviceDescription, CString& pstrHardwareID) {
    const BOOL result = kGetDeviceDescriptionField(pszDeviceDescription, 2, &pstrHardwareID);
    if (!result) {
        kWriteDetailLog("CInfFile::kGetHardwareID() return FALSE (1) LastError=%u\n",
                        GetLastError());
        kWriteDetailLog("  pstrHardwareID=[%s]\n", pstrHardwareID.GetString());
    }
    return result;
}

// Field 3 is optional in an INF, so a device without a compatible ID normally shows up as an empty
// string and not as an error. Only the first compatible ID of the line is read.
BOOL CInfFile::kGetCompatibleID(LPCSTR pszDeviceDescription, CString& pstrCompatibleID) {
    const BOOL result = kGetDeviceDescriptionField(pszDeviceDescription, 3, &pstrCompatibleID);
    if (!result) {
        kWriteDetailLog("CInfFile::kGetCompatibleID() return FALSE (1) LastError=%u\n",
                        GetLastError());
        kWriteDetailLog("  pstrCompatibleID=[%s]\n", pstrCompatibleID.GetString());
    }
    return result;
}

// Reads the first line of "OEM URLS": its key is the manufacturer name and its first value the
// address. Both results are emptied first, so no value from an earlier call survives.
BOOL CInfFile::kGetOEMUrl(CString& pstrOEMUrl, CString& pstrMfgName) {
    pstrOEMUrl.Empty();
    pstrMfgName.Empty();
    INFCONTEXT context{};
    if (!m_pInfSetupApi->kSetupFindFirstLine(m_hInf, "OEM URLS", nullptr, &context)) {
        kWriteDetailLogDebug("CInfFile::kGetOEMUrl() return TRUE (1) LastError=%u\n",
                             GetLastError());
        // The section is optional, so its absence is a success with both strings empty.
        return TRUE;
    }
    if (!kGetLineStringField(&context, 0, pstrMfgName)) {
        kWriteDetailLog("CInfFile::kGetOEMUrl() return FALSE (2) LastError=%u\n", GetLastError());
        return FALSE;
    }
    if (!kGetLineStringField(&context, 1, pstrOEMUrl)) {
        kWriteDetailLog("CInfFile::kGetOEMUrl() return FALSE (3) LastError=%u\n", GetLastError());
        return FALSE;
    }
    kWriteDetailLogLevel("CInfFile::kGetOEMUrl() return TRUE (4) LastError=%u\n", GetLastError());
    kWriteDetailLogLevel("  pstrOEMUrl=[%s]\n", pstrOEMUrl.GetString());
    kWriteDetailLogLevel("  pstrMfgName=[%s]\n", pstrMfgName.GetString());
    return TRUE;
}

// Looks in the "DrvInst" section of the description file for a name made for this driver, then for
// the general one. For a driver "Foo" the keys are "ModelName.Foo" and then "ModelName". When both
// are empty, pstrModelName keeps what the caller put in, which lets the caller preset a default.
// The result is TRUE in each case.
BOOL CInfFile::kGetModelName(CString& pstrModelName, LPCSTR pszDriverName, LPCSTR pszDSCFilePath) {
    // Clears an error left by earlier calls, so that the value logged at the end belongs to this
    // lookup.
    SetLastError(ERROR_SUCCESS);
    CString strValue;
    const CString strKey = CString("ModelName.") + shown(pszDriverName);
    CCommonFunction::kStdAfxGetPrivateProfile(pszDSCFilePath, "DrvInst", strKey, strValue);
    if (strValue.IsEmpty())
        CCommonFunction::kStdAfxGetPrivateProfile(pszDSCFilePath, "DrvInst", "ModelName", strValue);
    if (!strValue.IsEmpty())
        pstrModelName = strValue;
    kWriteDetailLogLevel("CInfFile::kGetModelName() return TRUE (1) LastError=%u\n",
                         GetLastError());
    kWriteDetailLogLevel("  pstrModelName=[%s]\n", pstrModelName.GetString());
    kWriteDetailLogLevel("  pszDriverName=[%s]\n", shown(pszDriverName));
    kWriteDetailLogLevel("  pszDSCFilePath=[%s]\n", shown(pszDSCFilePath));
    return TRUE;
}

// Finds the source disk on which the INF places a file and returns that disk's description, with
// its number if the caller wants it. When the file has no source location, both outputs stay
// untouched.
BOOL CInfFile::kGetDiskName(LPCSTR pszFileName, UINT* pnDiskId, CString& pstrDiskName) {
    UINT nSourceId = 0;
    char folder[MAX_PATH] = {};
    DWORD dwSize = 0;
    if (!m_pInfSetupApi->kSetupGetSourceFileLocation(m_hInf, nullptr, pszFileName, &nSourceId,
                                                     folder, MAX_PATH, &dwSize)) {
        kWriteDetailLogLevel("CInfFile::kGetDiskName() return FALSE (1) LastError=%u\n",
                             GetLastError());
        kWriteDetailLogLevel("  pszFileName=[%s]\n", shown(pszFileName));
        return FALSE;
    }
    pstrDiskName.Empty();
    DWORD dwNeeded = 0;
    // The first call passes no buffer and only asks for the size needed; the second one fills a
    // buffer of that size.
    BOOL read = m_pInfSetupApi->kSetupGetSourceInfo(m_hInf, nSourceId, SRCINFO_DESCRIPTION, nullptr,
                                                    0, &dwNeeded);
    // At least one byte is allocated, so that data() and back() are valid even when the reported
    // size is 0.
    std::vector<char> buffer(dwNeeded ? dwNeeded : 1, '\0');
    if (read)
        read = m_pInfSetupApi->kSetupGetSourceInfo(m_hInf, nSourceId, SRCINFO_DESCRIPTION,
                                                   buffer.data(), static_cast<DWORD>(buffer.size()),
                                                   nullptr);
    if (!read) {
        kWriteDetailLog("CInfFile::kGetDiskName() return FALSE (2) LastError=%u\n", GetLastError());
        return FALSE;
    }
    // Forces a terminator into the last byte before the buffer is read as a string.
    buffer.back() = '\0';
    pstrDiskName = buffer.data();
    // The disk number is optional and is written only after the description was read, so a failure
    // leaves it as it was.
    if (pnDiskId)
        *pnDiskId = nSourceId;
    return TRUE;
}
