// A printer that already uses the driver gets the candidate's print processor and exactly its
// colour profiles; the colour profile calls of "MSCMS.DLL" behind that.
#include <cstring>
#include <vector>

#include <icm.h>

#include "installer/catalogue/CandidateDriver.h"
#include "installer/support/DetailLog.h"
#include "installer/support/Environment.h"
#include "installer/support/LoadedLibrary.h"
#include "installer/support/SpoolerInfomation.h"

namespace {

// Brings an existing printer in line with a candidate driver. kRenewPrinterObject opens the
// printer, reads its level-2 record, changes the print processor if it differs, and then compares
// the associated colour profiles with the candidate's. Surplus profiles are disassociated first
// and missing ones are then passed to kInstallICMVer2 as one comma-terminated text. The colour
// functions are looked up in the library at run time, and a missing one is reported as FALSE.
// Steps that were done before a failure stay done.
typedef BOOL (*EnumColorProfilesFn)(PCSTR, PENUMTYPEA, PBYTE, PDWORD, PDWORD);
typedef BOOL (*InstallColorProfileFn)(PCSTR, PCSTR);
typedef BOOL (*DeviceProfileFn)(PCSTR, PCSTR, PCSTR);

struct PrinterHolder {
    HANDLE handle = nullptr;
    ~PrinterHolder() {
        if (handle)
            ClosePrinter(handle);
    }
};

// Reads GetLastError for its first line, before the remaining lines are logged, so a failing step
// has to call this straight away, with no other system call in between.
void writeIcmExit(int exit, LPCSTR pszColorProfiles, LPCSTR pszPrinterName,
                  const CString& strICMFile) {
    kWriteDetailLog("CSpoolerInfomation::kInstallICMVer2() return FALSE (%d) LastError=%u\n", exit,
                    GetLastError());
    kWriteDetailLog("  pszColorProfiles=[%s]\n", pszColorProfiles ? pszColorProfiles : "");
    kWriteDetailLog("  pszPrinterName=[%s]\n", pszPrinterName ? pszPrinterName : "");
    kWriteDetailLog("  strICMFile=[%s]\n", strICMFile.GetString());
}

void writeRenewFailure(const char* step) {
    kWriteDetailLog("CSpoolerInfomation::kRenewPrinterObject %s Error:%u\n", step, GetLastError());
}

// Every name of a text in which each name is followed by ","; text after the last comma is
// not a name.
void splitProfiles(const CString& text, CStringList& names) {
    // For "a.icm,b.icm," the first comma is at 5, giving "a.icm" and start 6; the next is at 11,
    // giving "b.icm" and start 12, where no comma is left. Two commas in a row yield an empty
    // name.
    int start = 0;
    for (int comma = text.Find(',', start); comma >= 0; comma = text.Find(',', start)) {
        names.AddTail(text.Mid(start, comma - start));
        start = comma + 1;
    }
}

bool contains(const CStringList& list, const CString& value) {
    for (POSITION pos = list.GetHeadPosition(); pos;)
        if (list.GetNext(pos) == value)
            return true;
    return false;
}

// The printer's level-2 record, read with the two-call size protocol.
bool readPrinter(HANDLE printer, std::vector<BYTE>& record) {
    DWORD needed = 0;
    // The call without a buffer is expected to fail with ERROR_INSUFFICIENT_BUFFER and to set
    // needed; a different error means the printer cannot be read.
    if (!GetPrinterA(printer, 2, nullptr, 0, &needed) &&
        GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return false;
    record.assign(needed ? needed : 1, 0);
    return GetPrinterA(printer, 2, record.data(), needed, &needed) != FALSE;
}

}  // namespace

BOOL CSpoolerInfomation::kGetColorProfiles(CStringList& lstColorProfiles, LPCSTR pszPrinterName) {
    // Here the answer is TRUE with the caller's list unchanged, so TRUE alone does not mean that
    // the list was filled.
    if (!CEnvironment::kIsWin2k())
        return TRUE;
    CLoadedLibrary library("MSCMS.DLL");
    auto enumColorProfiles = library.bind<EnumColorProfilesFn>("EnumColorProfilesA");
    if (!enumColorProfiles)
        return FALSE;
    ENUMTYPEA type = {};
    type.dwSize = sizeof type;
    type.dwVersion = ENUM_TYPE_VERSION;
    // A printer name asks for the profiles of that device; null asks for those of the whole
    // printer class.
    if (pszPrinterName) {
        type.dwFields = ET_DEVICENAME;
        type.pDeviceName = pszPrinterName;
    } else {
        type.dwFields = ET_DEVICECLASS;
        type.dwDeviceClass = CLASS_PRINTER;
    }
    DWORD size = 0, count = 0;
    std::vector<BYTE> buffer;
    BOOL ok = enumColorProfiles(nullptr, &type, nullptr, &size, &count);
    if (!ok && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
        buffer.assign(size, 0);
        ok = enumColorProfiles(nullptr, &type, buffer.data(), &size, &count);
    }
    if (!ok) {
        kWriteDetailLog("CSpoolerInfomation::kGetColorProfiles EnumColorProfiles Error:%d\n",
                        static_cast<int>(GetLastError()));
        return FALSE;
    }
    lstColorProfiles.RemoveAll();
    // Ends the list however the answer ended; an answer without a buffer holds no names.
    buffer.push_back(0);
    buffer.push_back(0);
    // The names lie one after another, each ended by a zero, and an empty name ends the list. In
    // "a.icm", zero, "b.icm", zero, zero the pointer moves from offset 0 to 6 and then to 12,
    // where it stops.
    for (const char* name = reinterpret_cast<const char*>(buffer.data()); *name;
         name += std::strlen(name) + 1)
        lstColorProfiles.AddTail(name);
    return TRUE;
}

BOOL CSpoolerInfomation::kInstallICMVer2(LPCSTR pszColorProfiles, LPCSTR pszPrinterName) {
    CString strICMFile;
    CLoadedLibrary library("mscms.dll");
    if (!library.handle) {
        writeIcmExit(1, pszColorProfiles, pszPrinterName, strICMFile);
        return FALSE;
    }
    auto installProfile = library.bind<InstallColorProfileFn>("InstallColorProfileA");
    auto associate = library.bind<DeviceProfileFn>("AssociateColorProfileWithDeviceA");
    if (!installProfile || !associate) {
        writeIcmExit(2, pszColorProfiles, pszPrinterName, strICMFile);
        kWriteDetailLog("  DEF_ASSOCIATE_COLOR_PROFILE_WITH_DEVICE=[%s]\n",
                        "AssociateColorProfileWithDeviceA");
        return FALSE;
    }
    CStringList names;
    splitProfiles(pszColorProfiles ? pszColorProfiles : "", names);
    for (POSITION pos = names.GetHeadPosition(); pos;) {
        // strICMFile is declared outside the loop so that a failure can log the profile it stopped
        // at; exits 1 and 2 log it empty.
        strICMFile = names.GetNext(pos);
        if (!installProfile(nullptr, strICMFile)) {
            writeIcmExit(3, pszColorProfiles, pszPrinterName, strICMFile);
            return FALSE;
        }
        // A profile must be installed before it can be associated with a device, so the order of
        // the two calls matters. The first failure ends the loop, and profiles handled before it
        // stay in place.
        if (!associate(nullptr, strICMFile, pszPrinterName)) {
            writeIcmExit(4, pszColorProfiles, pszPrinterName, strICMFile);
            return FALSE;
        }
    }
    return TRUE;
}

BOOL CSpoolerInfomation::kRenewPrinterObject(CString strPrinterName, CCandidateDriver pCDE) {
    if (!CEnvironment::kIsWin2k()) {
        kWriteDetailLog("CSpoolerInfomation::kRenewPrinterObject not win2k, no processing.\n");
        return TRUE;
    }
    if (pCDE.dwDriverVersion != 3) {
        kWriteDetailLog(
            "CSpoolerInfomation::kRenewPrinterObject not USER-MODE-DRIVER, no processing.\n");
        return TRUE;
    }
    PrinterHolder printer;
    PRINTER_DEFAULTSA defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterA(const_cast<LPSTR>(strPrinterName.GetString()), &printer.handle, &defaults)) {
        // Keeps the holder from closing a handle that was never opened.
        printer.handle = nullptr;
        writeRenewFailure("OpenPrinter");
        return FALSE;
    }
    std::vector<BYTE> record;
    if (!readPrinter(printer.handle, record)) {
        writeRenewFailure("GetPrinter");
        return FALSE;
    }
    // The strings of the record lie in the same buffer, so info and its pointers are good only
    // while record lives and is not resized.
    auto* info = reinterpret_cast<PRINTER_INFO_2A*>(record.data());
    CStringList processors;
    if (!kGetPrintProcessors(processors))
        return FALSE;
    if (pCDE.strPrintProcessor.CompareNoCase(info->pPrintProcessor ? info->pPrintProcessor : "") !=
        0) {
        // The processor has to be installed before SetPrinter can name it, so a missing one is
        // added first.
        if (!contains(processors, pCDE.strPrintProcessor) &&
            !kAddPrintProcessor(pCDE.strPrintProcessor, pCDE.strPrintProcessorDLL))
            return FALSE;
        // The record only borrows this pointer. pCDE is a by-value parameter, so its string lasts
        // through the SetPrinter call; the other fields go back as they were read.
        info->pPrintProcessor = const_cast<LPSTR>(pCDE.strPrintProcessor.GetString());
        if (!SetPrinterA(printer.handle, 2, record.data(), 0)) {
            writeRenewFailure("SetPrinter");
            return FALSE;
        }
    }
    CStringList associated;
    if (!kGetColorProfiles(associated, info->pPrinterName))
        return FALSE;
    // Both differences are worked out before anything is changed. With candidate text "A,B," and
    // associated profiles B and C, A is to be installed, C is to be disassociated and B is left
    // alone.
    CStringList candidateProfiles, lstInstallTarget, lstDisassociateColorProfiles;
    splitProfiles(pCDE.strColorProfiles, candidateProfiles);
    for (POSITION pos = candidateProfiles.GetHeadPosition(); pos;) {
        const CString name = candidateProfiles.GetNext(pos);
        if (!contains(associated, name))
            lstInstallTarget.AddTail(name);
    }
    for (POSITION pos = associated.GetHeadPosition(); pos;) {
        const CString name = associated.GetNext(pos);
        if (!contains(candidateProfiles, name))
            lstDisassociateColorProfiles.AddTail(name);
    }
    {
        CLoadedLibrary library("MSCMS.DLL");
        auto disassociate = library.bind<DeviceProfileFn>("DisassociateColorProfileFromDeviceA");
        // This is tested even when nothing is to be disassociated, so a missing function ends the
        // renewal in that case too.
        if (!disassociate)
            return FALSE;
        for (POSITION pos = lstDisassociateColorProfiles.GetHeadPosition(); pos;)
            if (!disassociate(nullptr, lstDisassociateColorProfiles.GetNext(pos),
                              info->pPrinterName)) {
                writeRenewFailure("DisassociateColorProfileFromDevice");
                return FALSE;
            }
    }
    CString strInstallColorProfiles;
    // Each name needs its comma, the last one included, because splitProfiles drops text after the
    // last comma.
    for (POSITION pos = lstInstallTarget.GetHeadPosition(); pos;)
        strInstallColorProfiles += lstInstallTarget.GetNext(pos) + ",";
    if (!strInstallColorProfiles.IsEmpty() &&
        !kInstallICMVer2(strInstallColorProfiles, info->pPrinterName))
        return FALSE;
    return TRUE;
}
