// The installer application's road of one installation, as far as the catalogue and the
// spooler operations go: setup options, candidate list, the chosen model, spooler snapshot,
// driver file checks, service stop, file copies, monitor and driver, service start, renewal
// of the printers that use the driver, and a printer of the model. One run at a time.
#pragma once

#include <string>

#include <windows.h>

#include "installer/catalogue/QCDIError.h"

namespace qivsinstall {

struct InstallOptions {
    std::string setupIni;     // ZQISETUP.INI, Windows path
    std::string mediaFolder;  // searched for INF files, Windows path
    std::string model;        // empty: the options' TargetDriverName
    std::string printerName;  // empty: the model's name
    std::string portName;     // empty: the spooler's default port
    std::string logFile;      // empty: ZQ_SETUPDetail.LOG in the temporary folder
    DWORD copyFlags = APD_COPY_NEW_FILES;
};

enum class RoadStep {
    kDone,
    kRefused,
    kSetupIni,
    kCatalogue,
    kNoModel,
    kSnapshot,
    kNeedRestart,
    kCopy,
    kMonitor,
    kDriver,
    kStart,
    kRenew,
    kAddPrinter
};

struct InstallResult {
    RoadStep step = RoadStep::kDone;  // where the road stopped
    QCDIERR code = QCDIERR_SUCCESS;   // the catalogue or installation code of that step
    DWORD lastError = 0;              // the spooler's last answer (m_dwLastError)
    std::string message;
    bool ok() const { return step == RoadStep::kDone; }
};

InstallResult installFromMedia(const InstallOptions& options);

}  // namespace qivsinstall
