// The installer-private [DrvInst] settings of one INF: from its description file when it has
// one, else (for the keys an INF may carry) from the INF itself; the driver version rule and
// the INI file location.
#include <cstring>
#include <vector>

#include "installer/catalogue/CandidateDriverInfomation.h"
#include "installer/catalogue/InfSpoolerFolders.h"
#include "installer/support/CommonFunction.h"
#include "installer/support/DetailLog.h"
#include "installer/support/Environment.h"
#include "installer/support/RegOperation.h"
#include "installer/support/SpoolerFunction.h"

namespace {

// Names the section to read and also, in kReadDrvInstTexts, a key inside that section: the list of
// driver names is stored under the section's own name.
constexpr char kSectionDrvInst[] = "DrvInst";

// A key of the description file; an absent key, an empty value and no description file all
// read as empty (the INI reading answers FALSE for them, which is no failure here).
BOOL dscValue(const CString& strDscPath, LPCSTR pszKey, CString& strValue) {
    // Emptied first because callers reuse one string for key after key; without this an absent key
    // could show the previous key's value. Since the result is TRUE in every case, a refusal in
    // the callers comes from their own test of the value, such as onOff.
    strValue.Empty();
    if (!strDscPath.IsEmpty())
        CCommonFunction::kStdAfxGetPrivateProfile(strDscPath, kSectionDrvInst, pszKey, strValue);
    return TRUE;
}

// Fields split at any of ",:|^", each trimmed; empty fields are skipped.
std::vector<CString> splitFields(const CString& strValue) {
    // Position counts only the fields that hold text: "a, b||c" gives "a", "b", "c" at 0, 1 and 2.
    // A colon separates too, so a value such as "C:\x" comes out as two fields.
    std::vector<CString> fields;
    CString field;
    // Closes the field collected so far and empties it for the next one. It runs at each separator
    // and once more after the loop, since the last field has no separator behind it.
    auto flush = [&]() {
        field.TrimLeft();
        field.TrimRight();
        if (!field.IsEmpty())
            fields.push_back(field);
        field.Empty();
    };
    for (int i = 0; i < strValue.GetLength(); ++i) {
        const char c = strValue[i];
        if (c == ',' || c == ':' || c == '|' || c == '^')
            flush();
        else
            field += c;
    }
    flush();
    return fields;
}

// An index past the end reads as an empty string, so callers can ask for optional trailing fields
// without checking the count.
CString field(const std::vector<CString>& fields, size_t index) {
    return index < fields.size() ? fields[index] : CString();
}

// "ON" and "OFF" (or nothing) as 1 and 0; any other value is refused.
BOOL onOff(const CString& strValue, BOOL bAbsent, BOOL& bResult) {
    // Letter case does not matter. bAbsent is the key's default for an empty value; on a refusal
    // bResult keeps what it held before.
    if (strValue.IsEmpty())
        bResult = bAbsent;
    else if (strValue.CompareNoCase("ON") == 0)
        bResult = TRUE;
    else if (strValue.CompareNoCase("OFF") == 0)
        bResult = FALSE;
    else
        return FALSE;
    return TRUE;
}

// One backslash between the parts, none at the end.
CString joinFolder(CString strFolder, const CString& strSub) {
    // Backslashes are stripped on both sides before one is put between them: "C:\Windows\" and
    // "\ini\" give "C:\Windows\ini". An empty sub-folder gives the folder alone, which is how
    // kGetIniFileName uses it to trim a path.
    while (!strFolder.IsEmpty() && strFolder[strFolder.GetLength() - 1] == '\\')
        strFolder.Delete(strFolder.GetLength() - 1);
    CString strSubPart = strSub;
    while (!strSubPart.IsEmpty() && strSubPart[0] == '\\')
        strSubPart.Delete(0);
    CString strJoined = strSubPart.IsEmpty() ? strFolder : strFolder + "\\" + strSubPart;
    while (!strJoined.IsEmpty() && strJoined[strJoined.GetLength() - 1] == '\\')
        strJoined.Delete(strJoined.GetLength() - 1);
    return strJoined;
}

// A sub-folder from outside input stays below the folder it is joined to.
bool staysInside(const CString& strSub) {
    // Text is refused if it holds ".." anywhere, even inside a name, a colon (drive letter), a
    // forward slash, which Windows also takes as a separator, or a leading backslash. An empty
    // sub-folder is accepted and means the folder itself.
    return strSub.Find("..") < 0 && strSub.Find(':') < 0 && strSub.Find('/') < 0 &&
           (strSub.IsEmpty() || strSub[0] != '\\');
}

CString windowsFolder() {
    // Zeroed beforehand and closed with a null at the last byte, so the conversion to CString
    // stops inside the buffer whatever the call wrote; an untouched buffer gives an empty string.
    char buffer[MAX_PATH] = {};
    CCommonFunction::kStdAfxGetWindowsDir(buffer, MAX_PATH);
    buffer[MAX_PATH - 1] = '\0';
    return buffer;
}

// The system folder, refused when unreadable or 260 characters or longer.
BOOL systemFolder(CString& strFolder) {
    return CCommonFunction::kStdAfxGetSystemDirectory(strFolder) &&
           strFolder.GetLength() < MAX_PATH;
}

}  // namespace

BOOL CCandidateDriverInfomation::kGetQuarloRegisterStatus() {
    // Only whether the provider value can be read counts; its text is dropped. A key that cannot
    // be opened reads as not registered. kReadDrvInstSettings uses the answer for UserCodeOK=ON.
    CRegOperation key(HKEY_LOCAL_MACHINE, "Software\\VELMO\\tonucode\\Providers", FALSE, KEY_READ);
    if (!key.m_hKey)
        return FALSE;
    CString strProvider;
    return key.kQueryValue("ProviderDLL", strProvider);
}

// The description file's Version wins, and bVersionFromDsc records that it did; the INF signature
// is consulted only when that value is empty. A bad Version is a failure (FALSE), while an unknown
// signature is a skip (TRUE with bSkip set) and leaves dwDriverVersion as it was, so callers must
// test both results.
BOOL CCandidateDriverInfomation::kGetDriverVersion(CandidateInfSettings& inf, BOOL& bSkip) {
    bSkip = FALSE;
    inf.bVersionFromDsc = FALSE;
    CString strValue;
    if (!dscValue(inf.strDscPath, "Version", strValue))
        return FALSE;
    if (!strValue.IsEmpty()) {
        if (strValue != "0" && strValue != "2" && strValue != "3")
            return FALSE;
        // The test above leaves exactly one digit, so subtracting '0' gives the number: "3"
        // becomes 3.
        inf.dwDriverVersion = static_cast<DWORD>(strValue[0] - '0');
        inf.bVersionFromDsc = TRUE;
        return TRUE;
    }
    if (inf.strSignature.CompareNoCase("$Windows NT$") == 0)
        inf.dwDriverVersion = 2;
    else if (inf.strSignature.CompareNoCase("$Windows 95$") == 0 ||
             inf.strSignature.CompareNoCase("$CHICAGO$") == 0)
        inf.dwDriverVersion = 0;
    else
        bSkip = TRUE;
    return TRUE;
}

// Reads the keys in a fixed order and stops at the first refused one, with an exit number that
// tells which key it was. Settings stored before that point stay in inf, so its content is
// complete only when the outcome is kRead.
CCandidateDriverInfomation::InfOutcome CCandidateDriverInfomation::kReadDrvInstSettings(
    CandidateInfSettings& inf, LPCSTR pszDispLanguage) {
    const auto failed = [this](int nExit, LPCSTR pszKey) {
        kFail(nExit, pszKey, "the value is not accepted.");
        return InfOutcome::kFailed;
    };
    CString strValue;
    // The default when the description file or its Platform key is absent. An INF for NTamd64
    // therefore passes the comparison below only if its description file names NTamd64.
    CString strPlatform = "NTx86";
    if (!dscValue(inf.strDscPath, "Platform", strValue))
        return failed(7, "Platform");
    if (!strValue.IsEmpty()) {
        if (strValue.CompareNoCase("NTx86") != 0 && strValue.CompareNoCase("NTamd64") != 0)
            return failed(7, "Platform");
        strPlatform = strValue;
    }
    // Two valid names are not enough: the platform must also be the one already stored for the
    // INF. Both values are logged because either side may be the odd one.
    if (strPlatform.CompareNoCase(inf.strPlatform) != 0) {
        kFail(8, "Platform value is not equaled", "the platforms differ.");
        kWriteDetailLog("  DSC Platform=[%s] INF Platform=[%s]\n", strPlatform.GetString(),
                        inf.strPlatform.GetString());
        return InfOutcome::kFailed;
    }
    if (!dscValue(inf.strDscPath, "PreventSameKindUpdate", strValue) ||
        !onOff(strValue, FALSE, inf.bPreventSameKindUpdate))
        return failed(9, "PreventSameKindUpdate");
    if (!dscValue(inf.strDscPath, "NeedReboot", strValue) ||
        !onOff(strValue, FALSE, inf.bNeedReboot))
        return failed(10, "NeedReboot");
    BOOL bSkip = FALSE;
    if (!kGetDriverVersion(inf, bSkip))
        return failed(11, "Version");
    // Leaves before the remaining keys are read, and with its own outcome, so the caller can tell
    // an INF for another system from a faulty one.
    if (bSkip) {
        kWriteDetailLog("  skipped: signature [%s] gives no driver version\n",
                        inf.strSignature.GetString());
        return InfOutcome::kSkipped;
    }
    // Unlike the other switches, an absent InfCopy means TRUE.
    if (!dscValue(inf.strDscPath, "InfCopy", strValue) || !onOff(strValue, TRUE, inf.bInfCopy))
        return failed(12, "InfCopy");
    // NoDown is the default. The key is read only on Windows 2000, so elsewhere the option stays 1
    // and even an unknown value is not refused.
    inf.dwDriverVersionDownOption = 1;
    if (CEnvironment::kIsWin2k()) {
        if (!dscValue(inf.strDscPath, "DriverVersionDownOption", strValue))
            return failed(13, "DriverVersionDownOption");
        if (strValue.CompareNoCase("Down") == 0)
            inf.dwDriverVersionDownOption = 2;
        else if (!strValue.IsEmpty() && strValue.CompareNoCase("NoDown") != 0)
            return failed(13, "DriverVersionDownOption");
    }
    if (!dscValue(inf.strDscPath, "UserCodeOK", strValue))
        return failed(14, "UserCodeOK");
    if (strValue.CompareNoCase("ON") == 0) {
        // With ON, the install flag depends on the provider: already registered gives install 0
        // with mode 1, not registered gives install 1 with mode 1. FORCE sets install 1 without
        // looking at the registry.
        inf.dwUserCodeInstall = kGetQuarloRegisterStatus() ? 0 : 1;
        inf.dwUserCodeMode = 1;
    } else if (strValue.CompareNoCase("FORCE") == 0) {
        inf.dwUserCodeInstall = 1;
        inf.dwUserCodeMode = 2;
    } else if (strValue.IsEmpty() || strValue.CompareNoCase("OFF") == 0) {
        inf.dwUserCodeInstall = 0;
        inf.dwUserCodeMode = 0;
    } else {
        return failed(14, "UserCodeOK");
    }
    // Free texts: an unreadable one is read as empty.
    dscValue(inf.strDscPath, "DeleteDeviceString", inf.strDeleteDeviceString);
    dscValue(inf.strDscPath, "CopyForceFiles", inf.strCopyForceFiles);
    // The text keys have no skip case, so their BOOL maps onto just two of the three outcomes.
    return kReadDrvInstTexts(inf, pszDispLanguage) ? InfOutcome::kRead : InfOutcome::kFailed;
}

// The keys an INF may carry itself, then USBPermit and PrinterProperty.
BOOL CCandidateDriverInfomation::kReadDrvInstTexts(CandidateInfSettings& inf,
                                                   LPCSTR pszDispLanguage) {
    // Chosen once for the whole method: when a description file exists, a key absent from it reads
    // as empty and is not looked up in the INF instead.
    const BOOL bDsc = !inf.strDscPath.IsEmpty();
    CString strValue;
    const BOOL bNoCheck = bDsc ? dscValue(inf.strDscPath, "NoCheckFiles", inf.strNoCheckFiles)
                               : m_pDrvInfFile->kGetDrvInstNoCheckFile(inf.strNoCheckFiles);
    if (!bNoCheck)
        return kFail(17, "NoCheckFiles", "the value cannot be read.");

    // Emptied because both branches add to the list; names from an earlier read would otherwise
    // remain.
    inf.lstDrvInstNames.RemoveAll();
    if (bDsc) {
        dscValue(inf.strDscPath, kSectionDrvInst, strValue);
        for (const CString& name : splitFields(strValue))
            inf.lstDrvInstNames.AddTail(name);
    } else {
        m_pDrvInfFile->kGetDrvNamesForDrvInst(inf.lstDrvInstNames);
    }

    // A null or empty language falls back to the system default as four lower-case hex digits, so
    // language id 0x0411 becomes "0411".
    CString strLanguage = pszDispLanguage ? pszDispLanguage : "";
    if (strLanguage.IsEmpty())
        strLanguage.Format("%04x", static_cast<unsigned>(GetSystemDefaultLangID()));
    // Reset so that no text of an earlier read survives in a member the branches below leave
    // alone.
    inf.vendorSetup = VendorSetupInfo{};
    if (bDsc) {
        if (!dscValue(inf.strDscPath, "VendorSetup", strValue)) {
            kFail(18, "VendorSetup", "the value cannot be read.");
            kWriteDetailLog("  pszDispLanguage=[%s]\n", strLanguage.GetString());
            return FALSE;
        }
        const std::vector<CString> fields = splitFields(strValue);
        inf.vendorSetup.strFirst = field(fields, 0);
        inf.vendorSetup.strSecond = field(fields, 1);
        // The language is stored only when the third field asks for it; otherwise it stays empty
        // after the reset above. At most four characters are taken, so a longer pszDispLanguage is
        // cut here, while the INF branch receives it whole.
        if (field(fields, 2).CompareNoCase("DISPLANG") == 0)
            std::strncpy(inf.vendorSetup.szLanguage, strLanguage, 4);
        // strncpy adds no terminator when it fills all four places, as it does for "0411", so the
        // fifth is set here.
        inf.vendorSetup.szLanguage[4] = '\0';
    } else if (!m_pDrvInfFile->kGetVendorSetup(strLanguage, &inf.vendorSetup)) {
        kFail(18, "VendorSetup", "kGetVendorSetup returned FALSE.");
        kWriteDetailLog("  pszDispLanguage=[%s]\n", strLanguage.GetString());
        return FALSE;
    }

    if (bDsc) {
        if (!dscValue(inf.strDscPath, "LanguageMonitor", strValue))
            return kFail(19, "LanguageMonitor", "the value cannot be read.");
        // Only the first field is the monitor's name; further fields of the value are ignored.
        inf.strDrvInstMonitorName = field(splitFields(strValue), 0);
    } else if (!m_pDrvInfFile->kGetDrvInstLanguageMonitor(inf.strDrvInstMonitorName)) {
        return kFail(19, "LanguageMonitor", "kGetDrvInstLanguageMonitor returned FALSE.");
    }
    if (!kGetIniFileName(inf))
        return kFail(20, "IniFileName", "kGetIniFileName returned FALSE.");
    const BOOL bType = bDsc ? dscValue(inf.strDscPath, "DriverType", inf.strDriverType)
                            : m_pDrvInfFile->kGetDriverType(inf.strDriverType);
    if (!bType)
        return kFail(21, "DriverType", "the value cannot be read.");
    // Read from the description file alone, so without one both this switch and the printer
    // property end as FALSE.
    if (!dscValue(inf.strDscPath, "USBPermit", strValue) || !onOff(strValue, FALSE, inf.bUSBPermit))
        return kFail(22, "USBPermit", "the value is not accepted.");
    dscValue(inf.strDscPath, "PrinterProperty", strValue);
    // Anything other than DISPLAY, in either letter case, means FALSE and is not refused, in
    // contrast to USBPermit above.
    inf.bPrinterPropertyDisplay = strValue.CompareNoCase("DISPLAY") == 0;
    return TRUE;
}

// Takes a file name, a folder id and a sub-folder from the description file or the INF, then turns
// the id into a path. With "p.ini,temp,abc" and a temporary folder of "C:\Temp\", the folder
// becomes "C:\Temp\abc". An absent or unknown id gets the default folder, so a folder is set even
// when no INI file is named.
BOOL CCandidateDriverInfomation::kGetIniFileName(CandidateInfSettings& inf) {
    CString strFolderId;
    if (!inf.strDscPath.IsEmpty()) {
        CString strValue;
        if (!dscValue(inf.strDscPath, "IniFileName", strValue))
            return FALSE;
        const std::vector<CString> fields = splitFields(strValue);
        inf.strIniFileName = field(fields, 0);
        strFolderId = field(fields, 1);
        inf.strIniFileSubFolder = field(fields, 2);
    } else if (!m_pDrvInfFile->kGetIniFileName(inf.strIniFileName, strFolderId,
                                               inf.strIniFileSubFolder)) {
        return FALSE;
    }
    // Tested for both sources and for every folder id, before the first join, because the text
    // comes from a file and is also kept in inf for later use.
    if (!staysInside(inf.strIniFileSubFolder)) {
        kWriteDetailLog("  IniFileName sub-folder refused=[%s]\n",
                        inf.strIniFileSubFolder.GetString());
        return FALSE;
    }
    CString strFolder;
    CSpoolerFunction spooler;
    // Built on the address of spooler, so spooler must be declared first; it is then destroyed
    // last.
    CSpoolerFunctionFolders spoolerFolders(&spooler);
    if (strFolderId == "10") {
        strFolder = windowsFolder();
    } else if (strFolderId == "11") {
        if (!systemFolder(strFolder))
            return FALSE;
    } else if (strFolderId == "66000") {
        spoolerFolders.kGetPrinterDriverDirectory(nullptr, strFolder);
    } else if (strFolderId == "66001") {
        spoolerFolders.kGetPrintProcessorDirectory(strFolder);
    } else if (strFolderId.CompareNoCase("root") == 0) {
        CString strSystem;
        if (!systemFolder(strSystem))
            return FALSE;
        CCommonFunction::kStdAfxGetPathElement(strSystem, 2, strFolder);
        // The sub-folder becomes part of the path only for "root" and "temp". For the other ids it
        // stays apart in strIniFileSubFolder, so whoever uses the folder must know which id it
        // came from.
        strFolder = joinFolder(strFolder, inf.strIniFileSubFolder);
    } else if (strFolderId.CompareNoCase("temp") == 0) {
        char temp[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, temp);
        strFolder = joinFolder(temp, inf.strIniFileSubFolder);
    } else if (CEnvironment::kIsWin9x()) {
        // The default for an id not matched above: the Windows folder on Windows 9x, the system
        // folder elsewhere.
        strFolder = windowsFolder();
    } else if (!systemFolder(strFolder)) {
        return FALSE;
    }
    // The empty sub-folder only trims trailing backslashes, so the stored folder has the same form
    // whichever branch set it.
    inf.strIniFileFolder = joinFolder(strFolder, "");
    return TRUE;
}
