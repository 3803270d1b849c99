// The catalogue tests' machine: the sample driver media under C:\Media\x64, a bound Setup
// API, one INF reader and a double of the spooler's folders.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "installer/catalogue/InfFile.h"
#include "installer/support/DetailLog.h"
#include "installer/support/Environment.h"
#include "installer/support/tests/InstallerTestSupport.h"

namespace cataloguetest {

using namespace installertest;

// Gives each catalogue test a fresh reader over the sample INF media, with detail logging on and
// the spooler's folder answers replaced by fixed ones. SetUp prepares the log and the OS kind,
// writes both INF files, then binds the Setup API and builds the reader on it; opening an INF is
// left to the test. The double records the environments it was asked for, so a test can check the
// question as well as the folder. The log setting and OsKindFlags are global, and TearDown resets
// them.
constexpr char kSampleInf[] = "C:\\Media\\x64\\QIVS4536.INF";
constexpr char kLog[] = "C:\\Temp\\detail.log";

// The spooler's folders as the stand-in spooler would answer them, with the environments
// asked for.
class SpoolerFoldersDouble : public CInfSpoolerFolders {
  public:
    BOOL kGetPrinterDriverDirectory(LPCSTR pszEnvironment, CString& strDir) override {
        // A null environment is recorded as "(null)", which keeps it distinct from an empty
        // string; the semicolon ends each request, so two calls read "Windows x64;(null);".
        environments += std::string(pszEnvironment ? pszEnvironment : "(null)") + ";";
        if (failDriverDirectory)
            return FALSE;
        // These answers end in a backslash and the print processor's does not, so callers meet
        // both forms.
        strDir = std::string(pszEnvironment ? pszEnvironment : "") == "Windows NT x86"
                     ? "C:\\Windows\\System32\\spool\\drivers\\w32x86\\"
                     : "C:\\Windows\\System32\\spool\\drivers\\x64\\";
        return TRUE;
    }
    BOOL kGetPrintProcessorDirectory(CString& strDir) override {
        strDir = "C:\\Windows\\System32\\spool\\prtprocs\\x64";
        return TRUE;
    }
    std::string environments;
    bool failDriverDirectory = false;
};

inline std::string sampleFile(const std::string& name) {
    return platform::testing::readFile(std::string(QIVS_TESTDATA_DIR) +
                                       "/sample/installer/media/x64/" + name);
}

class CatalogueTest : public ::testing::Test {
  protected:
    void SetUp() override {
        makeFolder("C:\\Temp");
        kSetDetailLogSetting(TRUE, kLog, 1);
        CEnvironment::OsKindFlags = kOsKindWin7;
        writeMachineFile(kSampleInf, sampleFile("QIVS4536.INF"));
        writeMachineFile("C:\\Media\\x64\\qivslay.inf", sampleFile("qivslay.inf"));
        BOOL bound = FALSE;
        api_ = new CSetupApi(&bound, "C:\\Pkg\\INSTDLL\\DrvInst");
        // A failure here skips the test body, but TearDown still runs; inf_ is then null and
        // deleting it does nothing.
        ASSERT_TRUE(bound);
        inf_ = new CInfFile(api_);
        inf_->kSetSpoolerFolders(&folders_);
    }
    void TearDown() override {
        // The reader goes first because it was built on api_. folders_ is a fixture member and
        // outlives both.
        delete inf_;
        delete api_;
        kSetDetailLogSetting(FALSE, "", 0);
        CEnvironment::OsKindFlags = 0;
    }
    CInfFile& inf() { return *inf_; }
    BOOL openInf(const char* path) { return inf_->kOpen(path); }
    std::string log() const {
        std::string text = readMachineFile(kLog);
        // Drops the carriage returns so that expected log text can be written with plain \n.
        text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
        return text;
    }
    SpoolerFoldersDouble folders_;

  private:
    CSetupApi* api_ = nullptr;
    CInfFile* inf_ = nullptr;
};

}  // namespace cataloguetest
