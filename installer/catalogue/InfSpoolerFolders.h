// The spooler folders behind the printer directory ids of an INF: the printer driver folder
// of an environment and the print processor folder. The list builder hands the INF reader
// the spooler functions of the installer; CWinspoolFolders asks "winspool.drv" itself.
#pragma once

#include <afx.h>

class CInfSpoolerFolders {
  public:
    virtual ~CInfSpoolerFolders() = default;
    // GetPrinterDriverDirectoryA, level 1, of the environment; a null environment is the
    // running system's.
    virtual BOOL kGetPrinterDriverDirectory(LPCSTR pszEnvironment, CString& strDir) = 0;
    // GetPrintProcessorDirectoryA, level 1, of the default environment.
    virtual BOOL kGetPrintProcessorDirectory(CString& strDir) = 0;
};

// Binds the two calls by name from "winspool.drv" for each question; a missing library or
// export fails the question.
class CWinspoolFolders : public CInfSpoolerFolders {
  public:
    BOOL kGetPrinterDriverDirectory(LPCSTR pszEnvironment, CString& strDir) override;
    BOOL kGetPrintProcessorDirectory(CString& strDir) override;
};

class CSpoolerFunction;

// The installer's own spooler functions for the running environment's driver folder; other
// environments and the print processor folder are asked of "winspool.drv" as above.
class CSpoolerFunctionFolders : public CWinspoolFolders {
  public:
    explicit CSpoolerFunctionFolders(CSpoolerFunction* pSpoolerFunction)
        : m_pSpoolerFunction(pSpoolerFunction) {}
    BOOL kGetPrinterDriverDirectory(LPCSTR pszEnvironment, CString& strDir) override;

  private:
    CSpoolerFunction* m_pSpoolerFunction;  // not owned
};
