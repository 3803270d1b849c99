// The catalogue facade: creation of its three objects, the list run and its error
// information.
#include "installer/catalogue/DriverInfomation.h"

#include <new>

#include "installer/support/DetailLog.h"

// Frees in reverse order of creation, because the builder was given the reader and the reader the
// Setup API binding. Deleting null does nothing, so a start that stopped halfway is covered. The
// candidate list handed out earlier ends here too.
CDriverInfomation::~CDriverInfomation() {
    delete m_pCandidateDriverInfomation;
    m_pCandidateDriverInfomation = nullptr;
    delete m_pInfFile;
    m_pInfFile = nullptr;
    delete m_pSetupApi;
    m_pSetupApi = nullptr;
}

// Objects created before a failure stay in place until the destructor runs. As the guard looks at
// m_pSetupApi alone, a further call is then refused as well.
QCDIERR CDriverInfomation::QCDIInitialize(CString strFolder) {
    // The log prints the name and the caller gets the code, so the two arguments must match.
    auto failed = [](QCDIERR code, const char* name, int nExit, const char* reason) {
        kWriteDetailLog("CDriverInfomation::QCDIInitialize() return %s (%d) LastError=%u %s\n",
                        name, nExit, GetLastError(), reason);
        return code;
    };
    // The application initialises once; replacing live objects would strand its lists.
    if (m_pSetupApi)
        return failed(QCDIERR_CREATE_CLASS, "QCDIERR_CREATE_CLASS", 0, "already initialized.");
    // A constructor cannot return a result, so CSetupApi reports through bResult; a pointer that
    // is not null is not enough.
    BOOL bResult = FALSE;
    m_pSetupApi = new (std::nothrow) CSetupApi(&bResult, strFolder);
    if (!m_pSetupApi || !bResult)
        return failed(QCDIERR_SETUPAPI_NOTLOAD, "QCDIERR_SETUPAPI_NOTLOAD", 1,
                      "new CSetupApi fail.");
    m_pInfFile = new (std::nothrow) CInfFile(m_pSetupApi);
    if (!m_pInfFile)
        return failed(QCDIERR_CREATE_CLASS, "QCDIERR_CREATE_CLASS", 2, "new CInfFile fail.");
    m_pCandidateDriverInfomation = new (std::nothrow) CCandidateDriverInfomation(m_pInfFile);
    if (!m_pCandidateDriverInfomation)
        return failed(QCDIERR_CREATE_CLASS, "QCDIERR_CREATE_CLASS", 3,
                      "new CCandidateDriverInfomation fail.");
    kWriteDetailLog("CDriverInfomation::QCDIInitialize() return QCDIERR_SUCCESS (4) LastError=%u\n",
                    GetLastError());
    return QCDIERR_SUCCESS;
}

// Needs a successful QCDIInitialize, since the builder pointer is null until then. The result is
// handed on unchanged.
QCDIERR CDriverInfomation::QCDIMakeCandidateDriverList(CString strSearchFolder,
                                                       LPCSTR pszDispLanguage, BOOL bListedOnly) {
    const QCDIERR result = m_pCandidateDriverInfomation->kMakeCandidateDriverList(
        strSearchFolder, pszDispLanguage, bListedOnly);
    kWriteDetailLog(
        "CDriverInfomation::QCDIMakeCandidateDriverList() return [%d] (1) LastError=%u\n",
        static_cast<int>(result), GetLastError());
    return result;
}

// Gives the address of the builder's own member: the pointer stays the same from call to call,
// shows the records of later runs, and must not be deleted by the caller.
CList<CCandidateDriver, CCandidateDriver&>* CDriverInfomation::QCDIGetCandidateDriverList() {
    CList<CCandidateDriver, CCandidateDriver&>* pList =
        &m_pCandidateDriverInfomation->m_lstCandidateDriver;
    kWriteDetailLog("CDriverInfomation::QCDIGetCandidateDriverList() return [%p]\n",
                    static_cast<void*>(pList));
    return pList;
}

void CDriverInfomation::QCDIGetErrorInfomatio(CString* pstrErrorInfo1, CString* pstrErrorInfo2) {
    // Either pointer may be null when only one text is wanted; both texts are logged regardless.
    // They describe a fault only after QCDIERR_READINFERR.
    if (pstrErrorInfo1)
        *pstrErrorInfo1 = m_pCandidateDriverInfomation->m_strErrorInfo1;
    if (pstrErrorInfo2)
        *pstrErrorInfo2 = m_pCandidateDriverInfomation->m_strErrorInfo2;
    kWriteDetailLog("CDriverInfomation::QCDIGetErrorInfomatio() pstrErrorInfo1=[%s]\n",
                    m_pCandidateDriverInfomation->m_strErrorInfo1.GetString());
    kWriteDetailLog("CDriverInfomation::QCDIGetErrorInfomatio() pstrErrorInfo2=[%s]\n",
                    m_pCandidateDriverInfomation->m_strErrorInfo2.GetString());
}
