// The Setup API, loaded from "SetupApi.DLL" at run time and bound by name: one logged
// wrapper per call the installer makes. A construction that failed leaves the pointers it did
// not reach null, and their wrappers fail without calling anything. On Windows 95 the object
// places working copies of the library and CFGMGR32.DLL in the system folder for its
// lifetime. No locking: the PATH change of construction affects the whole process.
#pragma once

#include <afx.h>
#include <setupapi.h>

// Text parameters are PCSTR and PSTR, so functions that take text need their ANSI exports, whose
// names end in A. An address found by name carries no type, so the compiler cannot catch a
// parameter list here that differs from the export.
typedef HINF (*PFN_SetupOpenInfFile)(PCSTR, PCSTR, DWORD, PUINT);
typedef void (*PFN_SetupCloseInfFile)(HINF);
typedef BOOL (*PFN_SetupGetInfInformation)(LPCVOID, DWORD, PSP_INF_INFORMATION, DWORD, PDWORD);
typedef BOOL (*PFN_SetupOpenAppendInfFile)(PCSTR, HINF, PUINT);
typedef BOOL (*PFN_SetupGetLineText)(PINFCONTEXT, HINF, PCSTR, PCSTR, PSTR, DWORD, PDWORD);
typedef BOOL (*PFN_SetupFindFirstLine)(HINF, PCSTR, PCSTR, PINFCONTEXT);
typedef BOOL (*PFN_SetupGetStringField)(PINFCONTEXT, DWORD, PSTR, DWORD, PDWORD);
typedef BOOL (*PFN_SetupGetTargetPath)(HINF, PINFCONTEXT, PCSTR, PSTR, DWORD, PDWORD);
typedef BOOL (*PFN_SetupCopyOEMInf)(PCSTR, PCSTR, DWORD, DWORD, PSTR, DWORD, PDWORD, PSTR*);
typedef BOOL (*PFN_SetupFindNextLine)(PINFCONTEXT, PINFCONTEXT);
typedef BOOL (*PFN_SetupGetSourceFileLocation)(HINF, PINFCONTEXT, PCSTR, PUINT, PSTR, DWORD,
                                               PDWORD);
typedef BOOL (*PFN_SetupGetSourceInfo)(HINF, UINT, UINT, PSTR, DWORD, PDWORD);
typedef HDEVINFO (*PFN_SetupDiGetClassDevs)(const GUID*, PCSTR, HWND, DWORD);
typedef BOOL (*PFN_SetupDiEnumDeviceInfo)(HDEVINFO, DWORD, PSP_DEVINFO_DATA);
typedef BOOL (*PFN_SetupDiGetDeviceRegistryProperty)(HDEVINFO, PSP_DEVINFO_DATA, DWORD, PDWORD,
                                                     PBYTE, DWORD, PDWORD);
typedef BOOL (*PFN_SetupDiDestroyDeviceInfoList)(HDEVINFO);
// Unlike its BOOL neighbours, this returns a Win32 error code: zero means success, so testing it
// as a truth value reads it backwards.
typedef DWORD (*PFN_SetupGetFileCompressionInfo)(PCSTR, PSTR*, PDWORD, PDWORD, PUINT);

// The bound pointers are addresses inside the loaded library and hold good only while it stays
// loaded, so handles obtained through the wrappers should be closed before the object is
// destroyed.
class CSetupApi {
  public:
    // A constructor has no return value, so the outcome comes back through pbResult, which the
    // creator has to read before relying on the object.
    CSetupApi(BOOL* pbResult, LPCSTR pszFolder);
    virtual ~CSetupApi();
    // A second object would hold the same module handle and the same working copies, leaving two
    // destructors to answer for one set of resources.
    CSetupApi(const CSetupApi&) = delete;
    CSetupApi& operator=(const CSetupApi&) = delete;

    HINF kSetupOpenInfFile(PCSTR FileName, PCSTR InfClass, DWORD InfStyle, PUINT ErrorLine);
    // The API function returns nothing, so pbResult is how a caller learns whether the call could
    // be made.
    void kSetupCloseInfFile(HINF InfHandle, BOOL* pbResult);
    BOOL kSetupGetInfInformation(LPCVOID InfSpec, DWORD SearchControl,
                                 PSP_INF_INFORMATION ReturnBuffer, DWORD ReturnBufferSize,
                                 PDWORD RequiredSize);
    BOOL kSetupOpenAppendInfFile(PCSTR FileName, HINF InfHandle, PUINT ErrorLine);
    // RequiredSize counts the terminating null: a line whose text is abc needs a buffer of 4.
    BOOL kSetupGetLineText(PINFCONTEXT Context, HINF InfHandle, PCSTR Section, PCSTR Key,
                           PSTR ReturnBuffer, DWORD ReturnBufferSize, PDWORD RequiredSize);
    BOOL kSetupFindFirstLine(HINF InfHandle, PCSTR Section, PCSTR Key, PINFCONTEXT Context);
    // Fields count from 1, and index 0 yields the key. For the line "disk = a,b", index 0 gives
    // disk, 1 gives a and 2 gives b.
    BOOL kSetupGetStringField(PINFCONTEXT Context, DWORD FieldIndex, PSTR ReturnBuffer,
                              DWORD ReturnBufferSize, PDWORD RequiredSize);
    BOOL kSetupGetTargetPath(HINF InfHandle, PINFCONTEXT InfContext, PCSTR Section,
                             PSTR ReturnBuffer, DWORD ReturnBufferSize, PDWORD RequiredSize);
    // The same context may be passed for both arguments, which steps through a section in place
    // once kSetupFindFirstLine has filled it.
    BOOL kSetupFindNextLine(PINFCONTEXT ContextIn, PINFCONTEXT ContextOut);
    BOOL kSetupGetSourceFileLocation(HINF InfHandle, PINFCONTEXT InfContext, PCSTR FileName,
                                     PUINT SourceId, PSTR ReturnBuffer, DWORD ReturnBufferSize,
                                     PDWORD RequiredSize);
    // SourceId is the number that kSetupGetSourceFileLocation stores through its own SourceId, so
    // that call comes first when starting from a file name.
    BOOL kSetupGetSourceInfo(HINF InfHandle, UINT SourceId, UINT InfoDesired, PSTR ReturnBuffer,
                             DWORD ReturnBufferSize, PDWORD RequiredSize);
    // The set is the caller's to release with kSetupDiDestroyDeviceInfoList. The API signals
    // failure with INVALID_HANDLE_VALUE, not null.
    HDEVINFO kSetupDiGetClassDevs(const GUID* ClassGuid, PCSTR Enumerator, HWND hwndParent,
                                  DWORD Flags);
    // DeviceInfoData needs its cbSize set before the call. A walk starts at MemberIndex 0 and
    // rises by one until the API fails with ERROR_NO_MORE_ITEMS.
    BOOL kSetupDiEnumDeviceInfo(HDEVINFO DeviceInfoSet, DWORD MemberIndex,
                                PSP_DEVINFO_DATA DeviceInfoData);
    BOOL kSetupDiGetDeviceRegistryProperty(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                           DWORD Property, PDWORD PropertyRegDataType,
                                           PBYTE PropertyBuffer, DWORD PropertyBufferSize,
                                           PDWORD RequiredSize);
    BOOL kSetupDiDestroyDeviceInfoList(HDEVINFO DeviceInfoSet);
    // The API allocates the name it stores through ActualSourceFileName, and the caller frees it
    // with LocalFree.
    DWORD kSetupGetFileCompressionInfo(PCSTR SourceFileName, PSTR* ActualSourceFileName,
                                       PDWORD SourceFileSize, PDWORD TargetFileSize,
                                       PUINT CompressionType);
    // pbApiError tells a refusal of SetupCopyOEMInfA itself from the call being unavailable.
    BOOL kSetupCopyOEMInf(PCSTR SourceInfFileName, PCSTR OEMSourceMediaLocation,
                          DWORD OEMSourceMediaType, DWORD CopyStyle, PSTR DestinationInfFileName,
                          DWORD DestinationInfFileNameSize, PDWORD RequiredSize,
                          PSTR* DestinationInfFileNameComponent, BOOL* pbApiError);

    HMODULE m_hSetupApiDll;
    CString m_strCopySetupApi;
    CString m_strCopyCfgMgr32;

    // These pointers are public, so code that calls one directly, bypassing its wrapper, must test
    // it for null first.
    PFN_SetupOpenInfFile pfnSetupOpenInfFile;
    PFN_SetupCloseInfFile pfnSetupCloseInfFile;
    PFN_SetupGetInfInformation pfnSetupGetInfInformation;
    PFN_SetupOpenAppendInfFile pfnSetupOpenAppendInfFile;
    // The members typed FARPROC have no wrapper in this class, and each must be cast to the
    // function's real signature before it is called.
    FARPROC pfnSetupDiskPrompt;
    PFN_SetupGetLineText pfnSetupGetLineText;
    PFN_SetupFindFirstLine pfnSetupFindFirstLine;
    PFN_SetupGetStringField pfnSetupGetStringField;
    PFN_SetupGetTargetPath pfnSetupGetTargetPath;
    PFN_SetupCopyOEMInf pfnSetupCopyOEMInf;
    FARPROC pfnSetupOpenFileQueue;
    FARPROC pfnSetupCloseFileQueue;
    FARPROC pfnSetupQueueCopy;
    FARPROC pfnSetupCommitFileQueue;
    FARPROC pfnSetupDefaultQueueCallback;
    FARPROC pfnSetupInitDefaultQueueCallback;
    FARPROC pfnSetupTermDefaultQueueCallback;
    PFN_SetupFindNextLine pfnSetupFindNextLine;
    PFN_SetupGetSourceFileLocation pfnSetupGetSourceFileLocation;
    PFN_SetupGetSourceInfo pfnSetupGetSourceInfo;
    FARPROC pfnSetupInstallFromInfSection;
    FARPROC pfnSetupDecompressOrCopyFile;
    PFN_SetupDiGetClassDevs pfnSetupDiGetClassDevs;
    PFN_SetupDiEnumDeviceInfo pfnSetupDiEnumDeviceInfo;
    PFN_SetupDiGetDeviceRegistryProperty pfnSetupDiGetDeviceRegistryProperty;
    PFN_SetupDiDestroyDeviceInfoList pfnSetupDiDestroyDeviceInfoList;
    PFN_SetupGetFileCompressionInfo pfnSetupGetFileCompressionInfo;
    FARPROC pfnSetupDiCallClassInstaller;
    FARPROC pfnSetupDiSetClassInstallParams;
    FARPROC pfnSetupDiGetDeviceInstanceId;

  private:
    // There is no return value, so a copy that could not be placed is not reported to the caller
    // that way.
    void kPlaceWorkingCopies(LPCSTR pszFolder, const CString& strSystemDir);
    BOOL kAppendFolderToPath(LPCSTR pszFolder);
    BOOL kBindFunctions();
};
