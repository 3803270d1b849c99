/*
 * Carries out one driver installation from start to end and reports the step that stopped it.
 * installFromMedia first gathers and checks: setup options, the matching catalogue entry, a
 * snapshot of the spooler, and whether the driver files can be replaced now. Only then does
 * replaceDriverFiles swap the files, with the spooler stopped if the options ask for it, and
 * installDriver registers the driver and renews its printers. The printer itself is added last.
 * One CSpoolerInfomation object is handed through these steps, so its snapshot and m_dwLastError
 * are shared between them.
 */
#include "tools/qivsinstall/InstallRoad.h"

#include <memory>
#include <vector>

#include <afx.h>
#include <shlobj.h>
#include <winspool.h>

#include "common/foundation/StringUtil.h"
#include "installer/catalogue/CandidateDriver.h"
#include "installer/catalogue/DriverInfomation.h"
#include "installer/catalogue/ZQISetupIniInfo.h"
#include "installer/support/CommonFunction.h"
#include "installer/support/DetailLog.h"
#include "installer/support/Environment.h"
#include "installer/support/RegOperation.h"
#include "installer/support/SpoolerInfomation.h"

namespace qivsinstall {
namespace {

// Logs the failure and builds its result. ok() looks at the step alone, so a failure may carry
// QCDIERR_SUCCESS as its code when the step has no code of its own. lastError stays 0 here unless
// the caller fills it in.
InstallResult stopped(RoadStep step, QCDIERR code, const std::string& message) {
    InstallResult r;
    r.step = step;
    r.code = code;
    r.message = message;
    kWriteDetailLogTime("qivsinstall: %s\n", message.c_str());
    return r;
}

// Returns the first entry whose name matches without regard to case, or null when there is no list
// or no match. The pointer refers to an entry of the caller's list and is good only as long as
// that entry is.
const CCandidateDriver* findModel(CList<CCandidateDriver, CCandidateDriver&>* list,
                                  const CString& model) {
    if (!list)
        return nullptr;
    // An empty platform matches every entry, so the name alone decides then.
    const CString platform = CEnvironment::kGetPerentDriverPlatform();
    for (POSITION pos = list->GetHeadPosition(); pos;) {
        const CCandidateDriver& d = list->GetNext(pos);
        if (d.strDriverName.CompareNoCase(model) == 0 &&
            (platform.IsEmpty() || d.strPlatform.CompareNoCase(platform) == 0))
            return &d;
    }
    return nullptr;
}

// The wide form of a name, read in the ANSI code page as the A calls beside it read it.
std::wstring wide(const CString& text) {
    return StringUtil::ansiToWide(text.GetString());
}

// One driver file: where it comes from and where it goes. Files with no resolved folder go to
// the driver folder, where the bare names of the driver record point.
struct FileCopy {
    CString source;
    CString target;
    // Empty until stageCopies reaches this file, which is how dropStaged knows there is nothing to
    // delete.
    CString staged;
};

// Works out the paths without touching the disk. A file with bare name a.dll, source folder D:\m
// and no destination folder, with the driver folder C:\drv, gives D:\m\a.dll -> C:\drv\a.dll. A
// candidate without a file list gives no copies, and the later copy steps then succeed with
// nothing to do.
std::vector<FileCopy> plannedCopies(const CCandidateDriver& candidate, const CString& driverDir) {
    std::vector<FileCopy> copies;
    if (!candidate.pDriverFileList)
        return copies;
    for (POSITION pos = candidate.pDriverFileList->GetHeadPosition(); pos;) {
        const CDriverFile& f = candidate.pDriverFileList->GetNext(pos);
        CString bare;
        CCommonFunction::kStdAfxGetPathElement(f.strFileName, 1, bare);
        const CString folder = f.strDestFolder.IsEmpty() ? driverDir : f.strDestFolder;
        FileCopy c;
        c.source = f.strSourceFolder + "\\" + bare;
        c.target = folder + "\\" + bare;
        copies.push_back(c);
    }
    return copies;
}

// Every file is expanded or copied to a staging name beside its target first, so that a copy
// that fails leaves the installed driver's files as they were. Moving the staged files into
// place can still fail part-way; the files moved before stay new.
bool stageCopies(CDriverInfomation& facade, std::vector<FileCopy>& copies, CString& failed) {
    for (FileCopy& c : copies) {
        // The name is recorded before the copy is tried, so that dropStaged also removes a file
        // left half written by a failure. For C:\drv\a.dll it is C:\drv\a.dll.qivsnew, in the same
        // folder, which lets commitCopies finish with a plain rename.
        c.staged = c.target + ".qivsnew";
        // A fresh machine may not have the destination folders yet.
        SHCreateDirectoryExA(nullptr, c.target.Left(c.target.ReverseFind('\\')), nullptr);
        if (!facade.kSetupDecompressOrCopyFile(c.source, c.staged, nullptr, nullptr)) {
            failed = c.source;
            return false;
        }
    }
    return true;
}

// Also fits a commit that stopped part-way: the staged names already moved no longer exist, so
// deleting them fails without effect and the rest are removed.
void dropStaged(const std::vector<FileCopy>& copies) {
    for (const FileCopy& c : copies)
        if (!c.staged.IsEmpty())
            DeleteFileA(c.staged);
}

bool commitCopies(const std::vector<FileCopy>& copies, CString& failed) {
    for (const FileCopy& c : copies) {
        // MoveFileExW does not replace a read-only file, so the attribute has to go first.
        CCommonFunction::kResetReadOnly(c.target);
        if (!MoveFileExW(wide(c.staged).c_str(), wide(c.target).c_str(),
                         MOVEFILE_REPLACE_EXISTING)) {
            failed = c.target;
            return false;
        }
        kWriteDetailLog("  copied [%s] -> [%s]\n", c.source.GetString(), c.target.GetString());
    }
    return true;
}

// Returns true also when a printer of this name already exists, so a repeated installation does
// not fail here; the existing printer is left as it is.
bool addPrinterOf(const CCandidateDriver& candidate, const CString& printer, const CString& port) {
    std::wstring name = wide(printer), driver = wide(candidate.strDriverName),
                 portName = wide(port),
                 processor =
                     wide(candidate.strPrintProcessor.IsEmpty() ? CString("winprint")
                                                                : candidate.strPrintProcessor),
                 datatype =
                     wide(candidate.strDefaultDataType.IsEmpty() ? CString("RAW")
                                                                 : candidate.strDefaultDataType);
    // The structure takes writable pointers into the strings above, which must therefore live
    // until AddPrinterW returns. Members not set here stay null or zero.
    PRINTER_INFO_2W info = {};
    info.pPrinterName = &name[0];
    info.pDriverName = &driver[0];
    info.pPortName = &portName[0];
    info.pPrintProcessor = &processor[0];
    info.pDatatype = &datatype[0];
    info.Attributes = PRINTER_ATTRIBUTE_LOCAL;
    HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    if (!h)
        return GetLastError() == ERROR_PRINTER_ALREADY_EXISTS;
    ClosePrinter(h);
    return true;
}

// The Spooler and its dependants are stopped while the files are replaced, and started again
// whatever the copies gave.
InstallResult replaceDriverFiles(CSpoolerInfomation& spooler, CDriverInfomation& facade,
                                 const CCandidateDriver& candidate, const CString& driverDir,
                                 bool controlSpooler) {
    if (controlSpooler)
        spooler.kStopSpoolerService(nullptr);
    // Without spooler control this does nothing and reports success, so both exits below can call
    // it alike.
    auto restart = [&]() { return !controlSpooler || spooler.kStartSpoolerService(nullptr); };
    std::vector<FileCopy> copies = plannedCopies(candidate, driverDir);
    CString failed;
    // No target is replaced until every file has been staged; a failed staging skips the commit
    // altogether.
    if (!stageCopies(facade, copies, failed) || !commitCopies(copies, failed)) {
        dropStaged(copies);
        restart();
        return stopped(RoadStep::kCopy, QCDIERR_ADDDRIVERERR,
                       "a driver file could not be copied: " + std::string(failed.GetString()));
    }
    // The new files are already in place at this point and stay there; only the later steps are
    // given up.
    if (!restart())
        return stopped(RoadStep::kStart, QCDIERR_SUCCESS, "the spooler did not start again");
    return InstallResult();
}

// Monitor, print processor and driver, then the printers that already use the driver.
InstallResult installDriver(CSpoolerInfomation& spooler, const CCandidateDriver& candidate,
                            bool addMonitor, DWORD copyFlags) {
    InstallResult result;
    QCDIERR code = QCDIERR_SUCCESS;
    // The steps form a chain in which the first failure skips the rest: if the monitor fails,
    // neither print processor nor driver is tried. With addMonitor false the call is not made and
    // the chain goes on to the print processor.
    if (addMonitor && (code = spooler.kAddMonitor(candidate)) != QCDIERR_SUCCESS) {
        result = stopped(RoadStep::kMonitor, code, "the language monitor was not added");
    } else if (!spooler.kAddPrintProcessor(candidate.strPrintProcessor,
                                           candidate.strPrintProcessorDLL)) {
        result =
            stopped(RoadStep::kDriver, QCDIERR_ADDDRIVERERR, "the print processor was not added");
    } else if ((code = spooler.kAddPrinterDriver(candidate, copyFlags)) != QCDIERR_SUCCESS) {
        result = stopped(RoadStep::kDriver, code, "the printer driver was not added");
    }
    result.lastError = spooler.m_dwLastError;
    if (!result.ok())
        return result;
    // The earlier snapshot was taken before the driver was added, so it is renewed before the
    // printers are looked up.
    spooler.kMakePresentAllList(FALSE);
    CList<PRINTER_INFO_2A>* users =
        spooler.kGetUpdatePrinterList(candidate.strDriverName, candidate.dwDriverVersion,
                                      candidate.strDriverFile, candidate.strPlatform, FALSE);
    // A null list counts as no printers to renew.
    for (POSITION pos = users ? users->GetHeadPosition() : nullptr; pos;) {
        const PRINTER_INFO_2A& p = users->GetNext(pos);
        // The first failure ends the loop: printers renewed before it stay renewed, those after it
        // are not tried, and the driver stays installed.
        if (!spooler.kRenewPrinterObject(CString(p.pPrinterName), candidate)) {
            result = stopped(RoadStep::kRenew, QCDIERR_SUCCESS,
                             std::string("printer not renewed: ") + p.pPrinterName);
            break;
        }
    }
    result.lastError = spooler.m_dwLastError;
    return result;
}

// The level comes from the machine's log key; the log goes to the user's temporary folder
// unless a file is given, and starts empty.
void startDetailLog(const std::string& logFile) {
    // Logging is switched off while the level and path are worked out and the old file is deleted,
    // then switched on again at the end.
    kSetDetailLogSetting(FALSE, nullptr, 0);
    // Level 0 holds when the key cannot be opened.
    DWORD level = 0;
    {
        CRegOperation key(HKEY_LOCAL_MACHINE, "SOFTWARE\\VELMO\\IMG\\DI\\LOG", FALSE, KEY_READ);
        if (key.m_hKey)
            key.kQueryValue("OutputLevel", &level);
    }
    CString path(logFile.c_str());
    if (path.IsEmpty()) {
        char temp[MAX_PATH] = {};
        if (GetTempPathA(MAX_PATH, temp)) {
            path = temp;
            if (path.Right(1) != "\\")
                path += "\\";
            path += "ZQ_SETUPDetail.LOG";
        }
    }
    if (!path.IsEmpty())
        CCommonFunction::kStdAfxDeleteFile(path);
    kSetDetailLogSetting(TRUE, path, level);
}

}  // namespace

// Each failed step returns at once with its own RoadStep. No driver file is replaced before
// replaceDriverFiles, so a stop ahead of it leaves the installed driver's files alone. Later stops
// do not undo what the earlier steps did.
InstallResult installFromMedia(const InstallOptions& options) {
    startDetailLog(options.logFile);
    kWriteDetailLogTime("qivsinstall start media=[%s]\n", options.mediaFolder.c_str());
    CEnvironment::kGetOsVersionCheck();
    kWriteDetailLog("OsKindFlags=[%08X]\n", CEnvironment::OsKindFlags);
    if (CEnvironment::kIsWin9x() || CEnvironment::kIsWOW64() ||
        CEnvironment::kCheckClusterService() == 1)
        return stopped(RoadStep::kRefused, QCDIERR_SUCCESS,
                       "the installer does not run on this system");

    if (!CZQISetupIniInfo::kOpenRead(options.setupIni.c_str()))
        return stopped(RoadStep::kSetupIni, QCDIERR_SUCCESS,
                       "setup options refused at key " +
                           std::string(CZQISetupIniInfo::kGetErrorKeyName().GetString()));
    // A reference to the static record, not a copy, so it is read only after kOpenRead has
    // succeeded.
    const SetupIniRecord& setup = CZQISetupIniInfo::SETUP_INI_INFO;
    const CString model =
        options.model.empty() ? setup.m_strTargetDriverName : CString(options.model.c_str());

    CDriverInfomation facade;
    QCDIERR code = facade.QCDIInitialize(CString(options.mediaFolder.c_str()));
    // The list is built only after a successful initialisation, and a failure of either call is
    // reported by the one block below.
    if (code == QCDIERR_SUCCESS)
        code = facade.QCDIMakeCandidateDriverList(CString(options.mediaFolder.c_str()), "", FALSE);
    if (code != QCDIERR_SUCCESS) {
        CString info1, info2;
        facade.QCDIGetErrorInfomatio(&info1, &info2);
        return stopped(
            RoadStep::kCatalogue, code,
            "no candidate list: " + std::string(info1.GetString()) + " " + info2.GetString());
    }
    const CCandidateDriver* found = findModel(facade.QCDIGetCandidateDriverList(), model);
    if (!found)
        return stopped(RoadStep::kNoModel, QCDIERR_SUCCESS,
                       "the media hold no model " + std::string(model.GetString()));
    // found points into the list obtained from the facade; the later steps work on this copy of
    // the entry.
    const CCandidateDriver candidate = *found;

    CSpoolerInfomation spooler;
    if (!spooler.kMakePresentAllList(FALSE))
        return stopped(RoadStep::kSnapshot, QCDIERR_SUCCESS, "the spooler could not be read");
    kWriteDetailLog("qivsinstall: %d drivers, %d printers present\n",
                    static_cast<int>(spooler.m_lstPresentDrivers.GetCount()),
                    static_cast<int>(spooler.m_lstPresentPrinters.GetCount()));
    // Tested before the spooler is stopped or a file staged, so that a machine needing a restart
    // is left with its present driver. The first test uses the drivers of the snapshot just taken.
    if (CCommonFunction::kIsExistPendingUpgradesDriver(candidate, spooler.m_lstPresentDrivers) ||
        CCommonFunction::kIsFileUsingExceptSpooler(candidate))
        return stopped(RoadStep::kNeedRestart, QCDIERR_SUCCESS,
                       "the driver files can be replaced only after a restart");
    CString driverDir;
    if (!spooler.m_pSpoolerFunction->kGetDriverDirectory(driverDir))
        return stopped(RoadStep::kSnapshot, QCDIERR_SUCCESS, "no printer driver folder");

    InstallResult result =
        replaceDriverFiles(spooler, facade, candidate, driverDir, setup.m_bSpoolerControl != FALSE);
    // Runs only once the files are in place and replaceDriverFiles has restarted the spooler if it
    // controls it, since adding a driver needs a running spooler.
    if (result.ok())
        result =
            installDriver(spooler, candidate, setup.m_bExecAddMonitor != FALSE, options.copyFlags);
    if (!result.ok())
        return result;

    CString port(options.portName.c_str());
    if (port.IsEmpty())
        spooler.kGetDefaultPort(port);
    // The fallback is the name from the catalogue entry, so its spelling is used even if the model
    // was asked for in another case.
    const CString printer = options.printerName.empty() ? candidate.strDriverName
                                                        : CString(options.printerName.c_str());
    if (!addPrinterOf(candidate, printer, port))
        return stopped(RoadStep::kAddPrinter, QCDIERR_SUCCESS,
                       "the printer was not added: " + std::to_string(GetLastError()));
    kWriteDetailLogTime("qivsinstall done printer=[%s]\n", printer.GetString());
    result.lastError = spooler.m_dwLastError;
    return result;
}

}  // namespace qivsinstall
