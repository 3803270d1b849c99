// kOpenRead and the steps of the "Setup" section's keys.
#include "installer/catalogue/ZQISetupIniInfo.h"

#include <cstddef>

#include "installer/catalogue/ZQISetupIniKeys.h"
#include "installer/support/CommonFunction.h"
#include "installer/support/DetailLog.h"

#ifndef QIVS_INSTALLER_VENDOR_ID
// The vendor ID that kVendorID stores when the INI has no "VendorID" key. A build can define its
// own value.
#define QIVS_INSTALLER_VENDOR_ID "Vid_FFFF"
#endif

// The published record. kOpenRead copies m_work here once all steps have passed, so readers never
// see a half-read file. These members are static and shared by all objects of the class, so two
// reads must not run at the same time.
SetupIniRecord CZQISetupIniInfo::SETUP_INI_INFO;
SetupIniRecord CZQISetupIniInfo::m_work;
CList<CPluginInfo, CPluginInfo&> CZQISetupIniInfo::m_listPlugin;
CString CZQISetupIniInfo::m_strIniFile;
CString CZQISetupIniInfo::m_strErrorKeyName;

namespace setupini {

namespace {

// The errors an empty value may leave behind when the read itself went well.
bool emptyValueAccepted(DWORD lastError) {
    switch (lastError) {
        case ERROR_SUCCESS:
        case ERROR_FILE_NOT_FOUND:
        case ERROR_BAD_PATHNAME:
        case ERROR_ALREADY_EXISTS:
        case ERROR_NO_UNICODE_TRANSLATION:
            return true;
        default:
            return false;
    }
}

}  // namespace

void writeStepFailure(const char* method, LPCSTR section, LPCSTR key) {
    kWriteDetailLog("CZQISetupIniInfo::%s() return FALSE (1) LastError=%u\n", method,
                    GetLastError());
    kWriteDetailLog("  m_strIniFile=[%s]\n", CZQISetupIniInfo::m_strIniFile.GetString());
    kWriteDetailLog("  pszSection=[%s]\n", section);
    kWriteDetailLog("  pszKey=[%s]\n", key);
}

// Sorts a read into three outcomes. A key that is not there is kAbsent, which lets callers apply a
// default. A key that is there but empty is kValue with an empty string, provided the last error
// is one of the accepted ones; otherwise it is kFailed. Values lose the blanks at both ends, so "
// ON " reads as "ON".
KeyRead readKey(LPCSTR section, LPCSTR key, CString& value) {
    BOOL exists = FALSE;
    if (CCommonFunction::kStdAfxGetPrivateProfile(CZQISetupIniInfo::m_strIniFile, section, key,
                                                  value, &exists)) {
        value.TrimLeft();
        value.TrimRight();
        return KeyRead::kValue;
    }
    value.Empty();
    if (!exists)
        return KeyRead::kAbsent;
    return emptyValueAccepted(GetLastError()) ? KeyRead::kValue : KeyRead::kFailed;
}

}  // namespace setupini

using setupini::KeyRead;

namespace {

constexpr char kSetupSection[] = "Setup";

// One accepted spelling of a key and the number stored for it; the spelling is compared without
// regard to case.
struct Word {
    const char* text;
    int value;
};

const Word kOnOff[] = {{"ON", TRUE}, {"OFF", FALSE}};

// A key of the "Setup" section under the common value rules; FALSE only on a failed read.
BOOL readSetupKey(const char* method, const char* key, CString& value, KeyRead& read) {
    // Noted before the read, so that when a step fails kGetErrorKeyName names the key that was
    // being read.
    CZQISetupIniInfo::m_strErrorKeyName = key;
    read = setupini::readKey(kSetupSection, key, value);
    if (read != KeyRead::kFailed)
        return TRUE;
    setupini::writeStepFailure(method, kSetupSection, key);
    return FALSE;
}

// Maps the value of a key to a number through a word table. A missing key stores absent; a value
// not in the table, an empty one included, stores other. With the table of kSetupKind, "rep"
// stores 1, while "XYZ" and a missing key both store 0. On a failed read stored is left alone.
template <size_t N>
BOOL readWord(const char* method, const char* key, const Word (&words)[N], int absent, int other,
              int& stored) {
    CString value;
    KeyRead read;
    if (!readSetupKey(method, key, value, read))
        return FALSE;
    stored = read == KeyRead::kAbsent ? absent : other;
    if (read == KeyRead::kValue)
        for (const Word& word : words)
            if (value.CompareNoCase(word.text) == 0)
                stored = word.value;
    return TRUE;
}

// An ON/OFF key with a single default for both a missing key and an unknown word. "YES" is not a
// known word: it gives TRUE for "ShowLicenseDialog", whose default is TRUE, and FALSE for
// "SpoolerControl".
BOOL readSwitch(const char* method, const char* key, BOOL absentAndOther, BOOL& stored) {
    int value = 0;
    if (!readWord(method, key, kOnOff, absentAndOther, absentAndOther, value))
        return FALSE;
    stored = value;
    return TRUE;
}

// The default replaces only a missing key. A key written with nothing after the equals sign stores
// an empty string, so "VendorID=" does not bring back the default vendor ID.
BOOL readText(const char* method, const char* key, const char* absent, CString& stored) {
    CString value;
    KeyRead read;
    if (!readSetupKey(method, key, value, read))
        return FALSE;
    stored = read == KeyRead::kAbsent ? CString(absent) : value;
    return TRUE;
}

// A key that never fails: the value as read, or empty.
void readUntrimmed(const char* key, CString& stored) {
    // Goes past readKey, so blanks around the value are kept and a missing key is not told apart
    // from an empty one.
    CZQISetupIniInfo::m_strErrorKeyName = key;
    CCommonFunction::kStdAfxGetPrivateProfile(CZQISetupIniInfo::m_strIniFile, kSetupSection, key,
                                              stored, nullptr);
}

}  // namespace

// Creating an object also clears the shared working record and the error key name, whichever
// object filled them. The published record is not affected.
CZQISetupIniInfo::CZQISetupIniInfo() {
    kReset();
}

// Starts the working record afresh. SETUP_INI_INFO, m_strIniFile and m_listPlugin are left as they
// are.
void CZQISetupIniInfo::kReset() {
    m_work = SetupIniRecord();
    m_strErrorKeyName.Empty();
}

CString CZQISetupIniInfo::kGetErrorKeyName() {
    return m_strErrorKeyName;
}

// Runs the steps in table order and stops at the first that returns FALSE. The key at fault can
// then be had from kGetErrorKeyName, and SETUP_INI_INFO still holds the result of the last
// successful read.
BOOL CZQISetupIniInfo::kOpenRead(LPCSTR pIniFile) {
    kReset();
    m_strIniFile = pIniFile ? pIniFile : "";
    CString shortPath;
    // The short form is used when there is one; if the conversion fails, the path stays as given
    // and the steps read from that.
    if (CCommonFunction::kGetShortPathName(m_strIniFile, shortPath))
        m_strIniFile = shortPath;

    struct Step {
        const char* method;
        BOOL (*run)();
    };
    // The order matters: kIsPrinterTypeMulti checks fields that kPrinterType, kVendorID,
    // kProductID and kMultipleInterfaceID have to fill first. The position also gives the number
    // in the failure log, counted from 1, so kRebootLevel is reported as 10; a step inserted
    // earlier shifts the later numbers.
    static const Step kSteps[] = {
        {"kShowLicenseDialog", kShowLicenseDialog},
        {"kShowModelDialog", kShowModelDialog},
        {"kShowConnectDialog", kShowConnectDialog},
        {"kShowSetupDialog", kShowSetupDialog},
        {"kShowCompleteDialog", kShowCompleteDialog},
        {"kShowNextComponentDialog", kShowNextComponentDialog},
        {"kConnectKind", kConnectKind},
        {"kSetupKind", kSetupKind},
        {"kSpoolerControl", kSpoolerControl},
        {"kRebootLevel", kRebootLevel},
        {"kPluginOrder", kPluginOrder},
        {"kDriverSelectMode", kDriverSelectMode},
        {"kPluginList", kPluginList},
        {"kPortMonitor", kPortMonitor},
        {"kExecAddMonitor", kExecAddMonitor},
        {"kNextComponent", kNextComponent},
        {"kVisibleUpdatePrinter", kVisibleUpdatePrinter},
        {"kVisibleDeletePrinter", kVisibleDeletePrinter},
        {"kVisibleUSBPrinter", kVisibleUSBPrinter},
        {"kPowerOffBitmap", kPowerOffBitmap},
        {"kPowerOnBitmap", kPowerOnBitmap},
        {"kShowDefaultPrinterDialog", kShowDefaultPrinterDialog},
        {"kDefaultPrinterDialogOmitValue", kDefaultPrinterDialogOmitValue},
        {"kPrinterType", kPrinterType},
        {"kVendorID", kVendorID},
        {"kProductID", kProductID},
        {"kMultipleInterfaceID", kMultipleInterfaceID},
        {"kIsPrinterTypeMulti", kIsPrinterTypeMulti},
        {"kUSBConnectWaitTime", kUSBConnectWaitTime},
        {"kTargetDriverName", kTargetDriverName},
        {"kUSBInst", kUSBInst},
        {"kDefaultAgreeElement", kDefaultAgreeElement},
        {"kDefaultConnectTypeElement", kDefaultConnectTypeElement},
        {"kNetworkPrinterSearch", kNetworkPrinterSearch},
        {"kIconType", kIconType},
    };
    constexpr unsigned kLastStep = sizeof(kSteps) / sizeof(kSteps[0]);
    for (unsigned number = 1; number <= kLastStep; ++number) {
        const Step& step = kSteps[number - 1];
        if (step.run())
            continue;
        // The last step is logged without the last error. This goes by position, so a step
        // appended to the table takes over that form.
        if (number == kLastStep)
            kWriteDetailLog("CZQISetupIniInfo::kOpenRead() return FALSE (%u) %s fail.\n", number,
                            step.method);
        else
            kWriteDetailLog(
                "CZQISetupIniInfo::kOpenRead() return FALSE (%u) LastError=%u %s fail.\n", number,
                GetLastError(), step.method);
        kWriteDetailLog("  pIniFile=[%s]\n", pIniFile ? pIniFile : "");
        return FALSE;
    }
    // Reached only when no step failed; this single copy makes the new settings visible.
    SETUP_INI_INFO = m_work;
    return TRUE;
}

// The switches below share this pattern: __func__ supplies the method name for the log, and the
// BOOL constant is what a missing or unknown value gives.
BOOL CZQISetupIniInfo::kShowLicenseDialog() {
    return readSwitch(__func__, "ShowLicenseDialog", TRUE, m_work.m_bShowLicenseDialog);
}
BOOL CZQISetupIniInfo::kShowModelDialog() {
    return readSwitch(__func__, "ShowModelDialog", FALSE, m_work.m_bShowModelDialog);
}
BOOL CZQISetupIniInfo::kShowConnectDialog() {
    return readSwitch(__func__, "ShowConnectDialog", FALSE, m_work.m_bShowConnectDialog);
}
BOOL CZQISetupIniInfo::kShowSetupDialog() {
    return readSwitch(__func__, "ShowSetupDialog", TRUE, m_work.m_bShowSetupDialog);
}
BOOL CZQISetupIniInfo::kShowCompleteDialog() {
    return readSwitch(__func__, "ShowCompleteDialog", TRUE, m_work.m_bShowCompleteDialog);
}
BOOL CZQISetupIniInfo::kShowNextComponentDialog() {
    return readSwitch(__func__, "ShowNextComponentDialog", FALSE,
                      m_work.m_bShowNextComponentDialog);
}
// "USB" and "OTHER" are the known words; anything else, or no key, counts as USB.
BOOL CZQISetupIniInfo::kConnectKind() {
    static const Word kWords[] = {{"USB", 0}, {"OTHER", 1}};
    return readWord(__func__, "ConnectKind", kWords, 0, 0, m_work.m_nConnectKind);
}
BOOL CZQISetupIniInfo::kSetupKind() {
    static const Word kWords[] = {{"ADD", 0}, {"REP", 1}, {"DEL", 2}, {"USB", 3}};
    return readWord(__func__, "SetupKind", kWords, 0, 0, m_work.m_nSetupKind);
}
BOOL CZQISetupIniInfo::kSpoolerControl() {
    return readSwitch(__func__, "SpoolerControl", FALSE, m_work.m_bSpoolerControl);
}

// Only a single digit 1 to 5 is a level; anything else present is an error, not a default.
BOOL CZQISetupIniInfo::kRebootLevel() {
    static const Word kWords[] = {{"1", 1}, {"2", 2}, {"3", 3}, {"4", 4}, {"5", 5}};
    // Lies outside the range of valid levels, so that readWord can report an unknown word apart
    // from a missing key. A missing key gives level 3, while "6", "03" or an empty value gives
    // this marker.
    constexpr int kInvalid = -1;
    if (!readWord(__func__, "RebootLevel", kWords, 3, kInvalid, m_work.m_nRebootLevel))
        return FALSE;
    if (m_work.m_nRebootLevel != kInvalid)
        return TRUE;
    // Takes the marker out of the working record before the step fails.
    m_work.m_nRebootLevel = 0;
    setupini::writeStepFailure(__func__, kSetupSection, "RebootLevel");
    return FALSE;
}

// "DSC" stores 1; "INI", an unknown word and a missing key all store 0.
BOOL CZQISetupIniInfo::kPluginOrder() {
    static const Word kWords[] = {{"DSC", 1}, {"INI", 0}};
    return readWord(__func__, "PluginOrder", kWords, 0, 0, m_work.m_nPluginOrder);
}
BOOL CZQISetupIniInfo::kDriverSelectMode() {
    return readSwitch(__func__, "DriverSelectMode", FALSE, m_work.m_bDriverSelectMode);
}

// "name,dll": split at the first comma, neither part trimmed.
BOOL CZQISetupIniInfo::kPortMonitor() {
    m_work.m_strPortMonitor.Empty();
    m_work.m_strPortMonitorDll.Empty();
    CString value;
    readUntrimmed("PortMonitor", value);
    // "Mon,mon.dll" has its comma at 3, so Left(3) is "Mon" and Mid(4) is "mon.dll". A blank after
    // the comma stays part of the DLL name. Without a comma the whole value is the monitor name
    // and the DLL name stays empty.
    const int comma = value.Find(',');
    if (comma < 0) {
        m_work.m_strPortMonitor = value;
        return TRUE;
    }
    m_work.m_strPortMonitor = value.Left(comma);
    m_work.m_strPortMonitorDll = value.Mid(comma + 1);
    return TRUE;
}

BOOL CZQISetupIniInfo::kExecAddMonitor() {
    return readSwitch(__func__, "ExecAddMonitor", TRUE, m_work.m_bExecAddMonitor);
}
BOOL CZQISetupIniInfo::kNextComponent() {
    return readText(__func__, "NextComponent", "", m_work.m_strNextComponent);
}
BOOL CZQISetupIniInfo::kVisibleUpdatePrinter() {
    return readSwitch(__func__, "VisibleUpdatePrinter", TRUE, m_work.m_bVisibleUpdatePrinter);
}
BOOL CZQISetupIniInfo::kVisibleDeletePrinter() {
    return readSwitch(__func__, "VisibleDeletePrinter", FALSE, m_work.m_bVisibleDeletePrinter);
}
BOOL CZQISetupIniInfo::kVisibleUSBPrinter() {
    return readSwitch(__func__, "VisibleUSBPrinter", TRUE, m_work.m_bVisibleUSBPrinter);
}
BOOL CZQISetupIniInfo::kPowerOffBitmap() {
    readUntrimmed("PowerOFFBitmap", m_work.m_strPowerOFFBitmap);
    return TRUE;
}
BOOL CZQISetupIniInfo::kPowerOnBitmap() {
    readUntrimmed("PowerONBitmap", m_work.m_strPowerONBitmap);
    return TRUE;
}
BOOL CZQISetupIniInfo::kShowDefaultPrinterDialog() {
    return readSwitch(__func__, "ShowDefaultPrinterDialog", TRUE,
                      m_work.m_bShowDefaultPrinterDialog);
}
BOOL CZQISetupIniInfo::kDefaultPrinterDialogOmitValue() {
    return readSwitch(__func__, "DefaultPrinterDialogOmitValue", TRUE,
                      m_work.m_bDefaultPrinterDialogOmitValue);
}
BOOL CZQISetupIniInfo::kPrinterType() {
    static const Word kWords[] = {{"Single", 0}, {"Multi", 1}};
    return readWord(__func__, "PrinterType", kWords, 0, 0, m_work.m_nPrinterType);
}
BOOL CZQISetupIniInfo::kVendorID() {
    return readText(__func__, "VendorID", QIVS_INSTALLER_VENDOR_ID, m_work.m_strVendorID);
}
BOOL CZQISetupIniInfo::kProductID() {
    return readText(__func__, "ProductID", "", m_work.m_strProductID);
}
BOOL CZQISetupIniInfo::kMultipleInterfaceID() {
    return readText(__func__, "MultipleInterfaceID", "", m_work.m_strMultipleInterfaceID);
}

// A composite printer is found by all three of its USB ids.
BOOL CZQISetupIniInfo::kIsPrinterTypeMulti() {
    if (m_work.m_nPrinterType != 1)
        return TRUE;
    if (!m_work.m_strVendorID.IsEmpty() && !m_work.m_strProductID.IsEmpty() &&
        !m_work.m_strMultipleInterfaceID.IsEmpty())
        return TRUE;
    // No single key is at fault, so the error name lists all three, separated by blanks.
    m_strErrorKeyName.Format("%s %s %s", "VendorID", "ProductID", "MultipleInterfaceID");
    kWriteDetailLog("CZQISetupIniInfo::kIsPrinterTypeMulti() return FALSE (1) LastError=%u\n",
                    GetLastError());
    kWriteDetailLog("  m_strVendorID=[%s]\n", m_work.m_strVendorID.GetString());
    kWriteDetailLog("  m_strProductID=[%s]\n", m_work.m_strProductID.GetString());
    kWriteDetailLog("  m_strMultipleInterfaceID=[%s]\n",
                    m_work.m_strMultipleInterfaceID.GetString());
    return FALSE;
}

// Seconds from 60 to 600; anything else, a word or a negative number included, waits 180.
BOOL CZQISetupIniInfo::kUSBConnectWaitTime() {
    m_strErrorKeyName = "USBConnectWaitTime";
    UINT seconds = 180;
    CCommonFunction::kStdAfxGetPrivateProfileInt(m_strIniFile, kSetupSection, "USBConnectWaitTime",
                                                 180, &seconds);
    // The value is unsigned, so a negative number turns into a huge one and fails the upper bound.
    // Both limits are allowed: 60 and 600 stay, while 59 and 601 become 180.
    if (seconds < 60 || seconds > 600)
        seconds = 180;
    // Stored in milliseconds: 180 seconds become 180000.
    m_work.m_dwUSBConnectWaitTime = seconds * 1000;
    return TRUE;
}

// The key may be left out, which stores an empty name, but once written it must have a value.
// "TargetDriverName=" with nothing or only blanks after it fails the read, because readKey trims
// the value before the test.
BOOL CZQISetupIniInfo::kTargetDriverName() {
    CString value;
    KeyRead read;
    if (!readSetupKey(__func__, "TargetDriverName", value, read))
        return FALSE;
    m_work.m_strTargetDriverName = value;
    if (read == KeyRead::kAbsent || !value.IsEmpty())
        return TRUE;
    setupini::writeStepFailure(__func__, kSetupSection, "TargetDriverName");
    return FALSE;
}

BOOL CZQISetupIniInfo::kUSBInst() {
    return readSwitch(__func__, "USBInst", TRUE, m_work.m_bUSBInst);
}
// A missing or unknown word counts as "Agree", so only an explicit "NoSelect" or "NotAgree"
// changes the preset.
BOOL CZQISetupIniInfo::kDefaultAgreeElement() {
    static const Word kWords[] = {{"NoSelect", 0}, {"Agree", 1}, {"NotAgree", 2}};
    return readWord(__func__, "DefaultAgreeElement", kWords, 1, 1, m_work.m_nDefaultAgreeElement);
}
// Falls back to 1, the value of "Network", for a missing or unknown word.
BOOL CZQISetupIniInfo::kDefaultConnectTypeElement() {
    static const Word kWords[] = {{"NoSelect", 0}, {"Network", 1}, {"USB", 2}};
    return readWord(__func__, "DefaultConnectTypeElement", kWords, 1, 1,
                    m_work.m_nDefaultConnectTypeElement);
}
BOOL CZQISetupIniInfo::kNetworkPrinterSearch() {
    return readSwitch(__func__, "NetworkPrinterSearch", TRUE, m_work.m_bNetworkPrinterSearch);
}
// Unlike "RebootLevel", a number outside the table is no error here: "3" stores 1, just as a
// missing key does.
BOOL CZQISetupIniInfo::kIconType() {
    static const Word kWords[] = {{"1", 1}, {"2", 2}};
    return readWord(__func__, "IconType", kWords, 1, 1, m_work.m_nIconType);
}
