// The shared state of the installer's resource library and its language and message records.
#pragma once

#include <mutex>

#include <afx.h>

class CRscCommonInfo;
class CRscFile;
class CRscIRCFile;
class CRscLanguage;
class CRscMsg;

// One language of ResourceDef.ini.
class CLangInfo {
  public:
    CLangInfo() = default;
    CLangInfo(const CLangInfo&) = default;
    CLangInfo& operator=(const CLangInfo&) = default;
    virtual ~CLangInfo() = default;
    void Clear() { *this = CLangInfo(); }

    CString strSectionName;
    CString strLMLauncher;
    CString strOmittedName;
    CString strTwoLetter;
    CString strLangID;
    DWORD dwLangID = 0;
    CString strPrimaryLangID;
    DWORD dwPrimaryLangID = 0;
    CString strSubLangID;
    DWORD dwSubLangID = 0;
    CString strPrimaryUSE;
    CString strIRCFileName;
    CString strIRCSectionName;
    CString strSubstituteLangID;
};

// One message of the message file, its text as stored (escapes not yet expanded).
class CIRCMessage {
  public:
    CString strIRCSectionName;
    CString strMessageID;
    CString strMessageText;
};

struct RscCommonData {
    CString strModulePath;
    CString strResourcePath;
    CString strLicensePath;
    HWND hWndOwner = nullptr;
    CString strBoxCaption;
    CLangInfo LangInfo;
    CString strIRCFilePrefix;
    CString strErrorMessage;
    CString strIRCFilePath;
    CMap<CString, LPCSTR, CIRCMessage, const CIRCMessage&> mapMessage;
    CRscCommonInfo* pRscCommonInfo = nullptr;
    CRscFile* pRscFile = nullptr;
    CRscIRCFile* pRscIRCFile = nullptr;
    CRscLanguage* pRscLanguage = nullptr;
    CRscMsg* pRscMsg = nullptr;

    // The error text is also replaced by worker threads (a missing message id), so it is read
    // and written under its own lock.
    void setErrorMessage(const CString& text) {
        std::lock_guard<std::mutex> lock(errorLock);
        strErrorMessage = text;
    }
    CString errorMessage() const {
        std::lock_guard<std::mutex> lock(errorLock);
        return strErrorMessage;
    }
    mutable std::mutex errorLock;
};
