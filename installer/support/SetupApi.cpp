/*
 * Loads the Windows setup library at run time and forwards calls to it through bound function
 * pointers. The constructor prepares the search path (on Windows 95 also copies in the system
 * folder), loads the library and binds the exports in the order of kRows, reporting success
 * through pbResult. A wrapper tests its pointer before the call, so an object whose construction
 * failed can still be used: the call returns its failure value or takes a fallback, and the log
 * tells why. The destructor releases the library first and then removes the copies it made.
 */
#include "installer/support/SetupApi.h"

#include <cstdint>
#include <vector>

#include "installer/support/CommonFunction.h"
#include "installer/support/DetailLog.h"
#include "installer/support/Environment.h"

namespace {

// Bare names, so LoadLibrary follows the loader's search order, which includes PATH. The same
// names also serve to build the full paths of the copies.
constexpr char kSetupApiDLLName[] = "SetupApi.DLL";
constexpr char kCfgMgr32DLLName[] = "CFGMGR32.DLL";
// MAX_PATH is 260 and counts the terminator, which leaves 259 characters for the text.
constexpr int kSystemDirLimit = MAX_PATH - 1;

// One bound export: its name, the name constant the log shows it under (null: the name
// stands in the line itself) and the exit point of its absence.
struct BindRow {
    const char* exportName;
    const char* constantName;
    int exitPoint;
};

// The position in this table is the index used in kBindFunctions, so a row may be added or moved
// only together with that list. The exit points run on from the constructor's own: index 0 has 7
// and index 29 has 36. The exports whose name ends in A carry a constant name, the others null,
// and bindOne picks the form of its log lines by that.
const BindRow kRows[] = {
    {"SetupOpenInfFileA", "DEF_SETUP_OPEN_INF_FILE", 7},
    {"SetupCloseInfFile", nullptr, 8},
    {"SetupGetInfInformationA", "DEF_SETUP_GET_INF_INFORMATION", 9},
    {"SetupOpenAppendInfFileA", "DEF_SETUP_OPEN_APPEND_INF_FILE", 10},
    {"SetupPromptForDiskA", "DEF_SETUP_PROMPT_FOR_DISK", 11},
    {"SetupGetLineTextA", "DEF_SETUP_GET_LINE_TEXT", 12},
    {"SetupFindFirstLineA", "DEF_SETUP_FIND_FIRST_LINE", 13},
    {"SetupGetStringFieldA", "DEF_SETUP_GET_STRING_FIELD", 14},
    {"SetupGetTargetPathA", "DEF_SETUP_GET_TARGET_PATH", 15},
    {"SetupCopyOEMInfA", "DEF_SETUP_COPY_OEM_INF", 16},
    {"SetupOpenFileQueue", nullptr, 17},
    {"SetupCloseFileQueue", nullptr, 18},
    {"SetupQueueCopyA", "DEF_SETUP_QUEUE_COPY", 19},
    {"SetupCommitFileQueueA", "DEF_SETUP_COMMIT_FILE_QUEUE", 20},
    {"SetupDefaultQueueCallbackA", "DEF_SETUP_DEFAULT_QUEUE_CALLBACK", 21},
    {"SetupInitDefaultQueueCallback", nullptr, 22},
    {"SetupTermDefaultQueueCallback", nullptr, 23},
    {"SetupFindNextLine", nullptr, 24},
    {"SetupGetSourceFileLocationA", "DEF_SETUP_GET_SOURCE_FILE_LOCATION", 25},
    {"SetupGetSourceInfoA", "DEF_SETUP_GET_SOURCE_INFO", 26},
    {"SetupInstallFromInfSectionA", "DEF_SETUP_INSTALL_FROM_INF_SECTION", 27},
    {"SetupDecompressOrCopyFileA", "DEF_SETUP_DECOMPRESS_OR_COPY_FILE", 28},
    {"SetupDiGetClassDevsA", "DEF_SETUP_DI_GET_CLASS_DEVS", 29},
    {"SetupDiEnumDeviceInfo", nullptr, 30},
    {"SetupDiGetDeviceRegistryPropertyA", "DEF_SETUP_DI_GET_DEVICE_REGISTRY_PROPERTY", 31},
    {"SetupDiDestroyDeviceInfoList", nullptr, 32},
    {"SetupGetFileCompressionInfoA", "DEF_SETUP_GET_FILE_COMPRESSION_INFO", 33},
    {"SetupDiCallClassInstaller", nullptr, 34},
    {"SetupDiSetClassInstallParamsA", "DEF_SETUP_DI_SET_CLASS_INSTALL_PARAMS", 35},
    {"SetupDiGetDeviceInstanceIdA", "DEF_SETUP_DI_GET_DEVICE_INSTANCE_ID", 36},
};

// Gives a null text a form that can be joined and printed.
const char* shown(LPCSTR text) {
    return text ? text : "";
}

// Keeps the low 32 bits to suit the %X of the log. In a 64-bit process the upper half is lost, so
// the result is fit for display only.
unsigned handleWord(const void* handle) {
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(handle));
}

// The mark (1) in the log means that the export was not bound and nothing was called; (2) in the
// two functions below means that the call was made.
void writeUnbound(const char* method, const char* result, const char* pointer) {
    kWriteDetailLog("CSetupApi::%s() return %s (1) LastError=%u %s is NULL.\n", method, result,
                    GetLastError(), pointer);
}

// Reads the last error itself, so it has to follow the forwarded call directly or the logged
// number belongs to something else. It does not put the error back after logging; a method whose
// caller needs it must save it.
void writeResult(const char* method, int result) {
    kWriteDetailLogLevel("CSetupApi::%s() return [%d] (2) LastError=%u\n", method, result,
                         GetLastError());
}

// As writeResult, for calls that return a handle. INVALID_HANDLE_VALUE shows as FFFFFFFF.
void writeHandleResult(const char* method, const void* handle) {
    kWriteDetailLogLevel("CSetupApi::%s() return [%X] (2) LastError=%u\n", method,
                         handleWord(handle), GetLastError());
}

// Fn is deduced from the pointer member passed in. The slot is written only when the export
// exists, so a failed binding leaves it null as the constructor set it.
template <typename Fn>
bool bindOne(HMODULE module, Fn& slot, const BindRow& row) {
    FARPROC proc = GetProcAddress(module, row.exportName);
    if (!proc) {
        if (row.constantName) {
            kWriteDetailLog(
                "CSetupApi::CSetupApi() return (%d) LastError=%u GetProcAddress fail.\n",
                row.exitPoint, GetLastError());
            kWriteDetailLog("  %s=[%s]\n", row.constantName, row.exportName);
        } else {
            kWriteDetailLog(
                "CSetupApi::CSetupApi() return (%d) LastError=%u GetProcAddress(%s) fail.\n",
                row.exitPoint, GetLastError(), row.exportName);
        }
        return false;
    }
    slot = reinterpret_cast<Fn>(reinterpret_cast<void*>(proc));
    return true;
}

// The system folder, at most 259 characters, with the two lines of a failure under the
// method's name.
BOOL systemDirectory(const char* method, CString& strSystemDir) {
    if (!CCommonFunction::kStdAfxGetSystemDirectory(strSystemDir)) {
        kWriteDetailLog("CSetupApi::%s\n", method);
        kWriteDetailLog("  CCommonFunction::kStdAfxGetSystemDirectory return FALSE.\n");
        return FALSE;
    }
    // 259 characters pass; 260 are refused and logged as need[261] expect[260], both with the
    // terminator counted.
    if (strSystemDir.GetLength() > kSystemDirLimit) {
        kWriteDetailLog("CSetupApi::%s\n", method);
        kWriteDetailLog("  Buffer size be lack. need[%d] expect[%d]\n",
                        strSystemDir.GetLength() + 1, MAX_PATH);
        return FALSE;
    }
    return TRUE;
}

}  // namespace

// The pointers start out null because the body can return before the binding, and the wrappers
// take null to mean not bound. A constructor has no return value, so pbResult is the caller's only
// direct sign of failure, though the object remains usable in part.
CSetupApi::CSetupApi(BOOL* pbResult, LPCSTR pszFolder)
    : m_hSetupApiDll(nullptr),
      pfnSetupOpenInfFile(nullptr),
      pfnSetupCloseInfFile(nullptr),
      pfnSetupGetInfInformation(nullptr),
      pfnSetupOpenAppendInfFile(nullptr),
      pfnSetupDiskPrompt(nullptr),
      pfnSetupGetLineText(nullptr),
      pfnSetupFindFirstLine(nullptr),
      pfnSetupGetStringField(nullptr),
      pfnSetupGetTargetPath(nullptr),
      pfnSetupCopyOEMInf(nullptr),
      pfnSetupOpenFileQueue(nullptr),
      pfnSetupCloseFileQueue(nullptr),
      pfnSetupQueueCopy(nullptr),
      pfnSetupCommitFileQueue(nullptr),
      pfnSetupDefaultQueueCallback(nullptr),
      pfnSetupInitDefaultQueueCallback(nullptr),
      pfnSetupTermDefaultQueueCallback(nullptr),
      pfnSetupFindNextLine(nullptr),
      pfnSetupGetSourceFileLocation(nullptr),
      pfnSetupGetSourceInfo(nullptr),
      pfnSetupInstallFromInfSection(nullptr),
      pfnSetupDecompressOrCopyFile(nullptr),
      pfnSetupDiGetClassDevs(nullptr),
      pfnSetupDiEnumDeviceInfo(nullptr),
      pfnSetupDiGetDeviceRegistryProperty(nullptr),
      pfnSetupDiDestroyDeviceInfoList(nullptr),
      pfnSetupGetFileCompressionInfo(nullptr),
      pfnSetupDiCallClassInstaller(nullptr),
      pfnSetupDiSetClassInstallParams(nullptr),
      pfnSetupDiGetDeviceInstanceId(nullptr) {
    BOOL dummy = FALSE;
    // Lets the rest of the body write the result without testing pbResult each time; with a null
    // pbResult it lands in dummy and is dropped.
    BOOL& result = pbResult ? *pbResult : dummy;
    result = TRUE;
    const char* folder = shown(pszFolder);

    // Only this platform needs the system folder here. Failing to find it ends the construction,
    // whereas a copy that fails is logged and the load is still tried.
    if (CEnvironment::OsKindFlags == kOsKindWin95) {
        CString strSystemDir;
        if (!systemDirectory("CSetupApi", strSystemDir)) {
            result = FALSE;
            return;
        }
        kPlaceWorkingCopies(folder, strSystemDir);
    }
    // Must come before the load, which uses a bare name and finds the folder through PATH.
    if (!kAppendFolderToPath(folder)) {
        result = FALSE;
        return;
    }
    // The folder comes last in the search, so a library of this name in the program's or the
    // system's folder is taken before it.
    m_hSetupApiDll = LoadLibraryA(kSetupApiDLLName);
    if (!m_hSetupApiDll) {
        kWriteDetailLog("CSetupApi::CSetupApi() return (6) LastError=%u LoadLibrary fail.\n",
                        GetLastError());
        kWriteDetailLog("  strSetupApiDLLName=[%s]\n", kSetupApiDLLName);
        result = FALSE;
        return;
    }
    // The library stays loaded after an incomplete binding, since the pointers bound so far still
    // lead into it. The destructor releases it in either case.
    if (!kBindFunctions())
        result = FALSE;
}

CSetupApi::~CSetupApi() {
    // Released before the copies are deleted, because Windows does not delete a library file that
    // is still mapped.
    if (m_hSetupApiDll) {
        FreeLibrary(m_hSetupApiDll);
        m_hSetupApiDll = nullptr;
    }
    // Only copies this object made: an existing file was never overwritten.
    if (CEnvironment::OsKindFlags == kOsKindWin95) {
        if (!m_strCopySetupApi.IsEmpty())
            DeleteFileA(m_strCopySetupApi);
        if (!m_strCopyCfgMgr32.IsEmpty())
            DeleteFileA(m_strCopyCfgMgr32);
    }
}

// Tries the two files independently, and neither failure stops the construction. A path is
// remembered only for a copy that was really made, which is what the destructor goes by when it
// deletes.
void CSetupApi::kPlaceWorkingCopies(LPCSTR pszFolder, const CString& strSystemDir) {
    const CString strSrcSetuApi = CString(pszFolder) + "\\" + kSetupApiDLLName;
    const CString strDestSetuApi = strSystemDir + "\\" + kSetupApiDLLName;
    // TRUE makes CopyFile fail when the target exists. A library already in the system folder thus
    // stays as it is, and the path member stays empty.
    if (CopyFileA(strSrcSetuApi, strDestSetuApi, TRUE)) {
        m_strCopySetupApi = strDestSetuApi;
    } else {
        kWriteDetailLog("CSetupApi::CSetupApi() return (1) LastError=%u CopyFile fail.\n",
                        GetLastError());
        kWriteDetailLog("  strSrcSetuApi=[%s]\n", strSrcSetuApi.GetString());
        kWriteDetailLog("  strDestSetuApi=[%s]\n", strDestSetuApi.GetString());
    }
    // Handled even if the first copy failed, with its own path member, so one file can be removed
    // without the other.
    const CString strSrcCfgMgr32 = CString(pszFolder) + "\\" + kCfgMgr32DLLName;
    const CString strDestCfgMgr32 = strSystemDir + "\\" + kCfgMgr32DLLName;
    if (CopyFileA(strSrcCfgMgr32, strDestCfgMgr32, TRUE)) {
        m_strCopyCfgMgr32 = strDestCfgMgr32;
    } else {
        kWriteDetailLog("CSetupApi::CSetupApi() return (2) LastError=%u CopyFile fail.\n",
                        GetLastError());
        kWriteDetailLog("  strSrcCfgMgr32=[%s]\n", strSrcCfgMgr32.GetString());
        kWriteDetailLog("  strDestCfgMgr32=[%s]\n", strDestCfgMgr32.GetString());
    }
}

// PATH gains ";" and the folder, so that a bare-name load searches the folder last. The
// change is never undone.
BOOL CSetupApi::kAppendFolderToPath(LPCSTR pszFolder) {
    // With no buffer the call returns the size needed, terminator included. For the PATH
    // "C:\WINDOWS" that is 11, and 0 means it could not be read.
    const DWORD length = GetEnvironmentVariableA("PATH", nullptr, 0);
    if (length == 0) {
        kWriteDetailLog(
            "CSetupApi::CSetupApi() return (3) LastError=%u GetEnvironmentVariable returned "
            "zero.\n",
            GetLastError());
        return FALSE;
    }
    // For the folder D:\drv this is ";D:\drv", 7 characters. With a length of 11 the buffer gets
    // 11 + 7 + 1 = 19 bytes, more than the second read needs, as the new part is joined in a
    // CString.
    const CString strAppend = CString(";") + pszFolder;
    std::vector<char> buffer(length + static_cast<size_t>(strAppend.GetLength()) + 1, '\0');
    if (GetEnvironmentVariableA("PATH", buffer.data(), static_cast<DWORD>(buffer.size())) == 0) {
        kWriteDetailLog(
            "CSetupApi::CSetupApi() return (4) LastError=%u GetEnvironmentVariable returned "
            "zero.\n",
            GetLastError());
        return FALSE;
    }
    const CString strPath = CString(buffer.data()) + strAppend;
    // Changes the environment of this process and of those it starts later, not the user's
    // settings. A further object of this class appends the folder again.
    SetEnvironmentVariableA("PATH", strPath);
    return TRUE;
}

// Every export is required; the first one missing ends the binding, and the pointers bound
// before it stay bound.
BOOL CSetupApi::kBindFunctions() {
    // The && chain runs from left to right and stops at the first false. If r[9] is missing, the
    // pointers of r[0] to r[8] are set, while those of r[10] to r[29] stay null even if the
    // library has them.
    HMODULE h = m_hSetupApiDll;
    // Index and member must name the same function. The cast in bindOne accepts any pairing, so
    // the compiler does not catch a swapped pair, and the call would go out with the wrong
    // signature.
    const BindRow* r = kRows;
    return bindOne(h, pfnSetupOpenInfFile, r[0]) && bindOne(h, pfnSetupCloseInfFile, r[1]) &&
                   bindOne(h, pfnSetupGetInfInformation, r[2]) &&
                   bindOne(h, pfnSetupOpenAppendInfFile, r[3]) &&
                   bindOne(h, pfnSetupDiskPrompt, r[4]) && bindOne(h, pfnSetupGetLineText, r[5]) &&
                   bindOne(h, pfnSetupFindFirstLine, r[6]) &&
                   bindOne(h, pfnSetupGetStringField, r[7]) &&
                   bindOne(h, pfnSetupGetTargetPath, r[8]) &&
                   bindOne(h, pfnSetupCopyOEMInf, r[9]) &&
                   bindOne(h, pfnSetupOpenFileQueue, r[10]) &&
                   bindOne(h, pfnSetupCloseFileQueue, r[11]) &&
                   bindOne(h, pfnSetupQueueCopy, r[12]) &&
                   bindOne(h, pfnSetupCommitFileQueue, r[13]) &&
                   bindOne(h, pfnSetupDefaultQueueCallback, r[14]) &&
                   bindOne(h, pfnSetupInitDefaultQueueCallback, r[15]) &&
                   bindOne(h, pfnSetupTermDefaultQueueCallback, r[16]) &&
                   bindOne(h, pfnSetupFindNextLine, r[17]) &&
                   bindOne(h, pfnSetupGetSourceFileLocation, r[18]) &&
                   bindOne(h, pfnSetupGetSourceInfo, r[19]) &&
                   bindOne(h, pfnSetupInstallFromInfSection, r[20]) &&
                   bindOne(h, pfnSetupDecompressOrCopyFile, r[21]) &&
                   bindOne(h, pfnSetupDiGetClassDevs, r[22]) &&
                   bindOne(h, pfnSetupDiEnumDeviceInfo, r[23]) &&
                   bindOne(h, pfnSetupDiGetDeviceRegistryProperty, r[24]) &&
                   bindOne(h, pfnSetupDiDestroyDeviceInfoList, r[25]) &&
                   bindOne(h, pfnSetupGetFileCompressionInfo, r[26]) &&
                   bindOne(h, pfnSetupDiCallClassInstaller, r[27]) &&
                   bindOne(h, pfnSetupDiSetClassInstallParams, r[28]) &&
                   bindOne(h, pfnSetupDiGetDeviceInstanceId, r[29])
               ? TRUE
               : FALSE;
}

// An unbound export gives INVALID_HANDLE_VALUE, the value the API itself returns on failure, so
// one test by the caller covers both cases.
HINF CSetupApi::kSetupOpenInfFile(PCSTR FileName, PCSTR InfClass, DWORD InfStyle, PUINT ErrorLine) {
    if (!pfnSetupOpenInfFile) {
        kWriteDetailLog(
            "CSetupApi::kSetupOpenInfFile() return [%X] (1) LastError=%u pfnSetupOpenInfFile is "
            "NULL.\n",
            handleWord(INVALID_HANDLE_VALUE), GetLastError());
        return INVALID_HANDLE_VALUE;
    }
    HINF h = pfnSetupOpenInfFile(FileName, InfClass, InfStyle, ErrorLine);
    writeHandleResult("kSetupOpenInfFile", h);
    return h;
}

// The API returns nothing, so pbResult tells only whether the call was made. It may be null.
void CSetupApi::kSetupCloseInfFile(HINF InfHandle, BOOL* pbResult) {
    if (!pfnSetupCloseInfFile) {
        if (pbResult)
            *pbResult = FALSE;
        writeUnbound("kSetupCloseInfFile", "FALSE", "pfnSetupCloseInfFile");
        return;
    }
    if (pbResult)
        *pbResult = TRUE;
    pfnSetupCloseInfFile(InfHandle);
}

// The arguments pass through unchanged and the size handling is left to the caller. FALSE can mean
// a missing binding or a refused call; the log tells them apart by (1) and (2).
BOOL CSetupApi::kSetupGetInfInformation(LPCVOID InfSpec, DWORD SearchControl,
                                        PSP_INF_INFORMATION ReturnBuffer, DWORD ReturnBufferSize,
                                        PDWORD RequiredSize) {
    if (!pfnSetupGetInfInformation) {
        writeUnbound("kSetupGetInfInformation", "FALSE", "pfnSetupGetInfInformation");
        return FALSE;
    }
    const BOOL result = pfnSetupGetInfInformation(InfSpec, SearchControl, ReturnBuffer,
                                                  ReturnBufferSize, RequiredSize);
    writeResult("kSetupGetInfInformation", result);
    return result;
}

// The file is added to the one already open under InfHandle, so that handle must come from an
// earlier successful open. No new handle results, and closing InfHandle remains the only release.
BOOL CSetupApi::kSetupOpenAppendInfFile(PCSTR FileName, HINF InfHandle, PUINT ErrorLine) {
    if (!pfnSetupOpenAppendInfFile) {
        writeUnbound("kSetupOpenAppendInfFile", "FALSE", "pfnSetupOpenAppendInfFile");
        return FALSE;
    }
    const BOOL result = pfnSetupOpenAppendInfFile(FileName, InfHandle, ErrorLine);
    writeResult("kSetupOpenAppendInfFile", result);
    return result;
}

// Takes its line either from Context or from InfHandle, Section and Key, as the API does. The
// wrapper checks neither the choice nor the buffer size.
BOOL CSetupApi::kSetupGetLineText(PINFCONTEXT Context, HINF InfHandle, PCSTR Section, PCSTR Key,
                                  PSTR ReturnBuffer, DWORD ReturnBufferSize, PDWORD RequiredSize) {
    if (!pfnSetupGetLineText) {
        writeUnbound("kSetupGetLineText", "FALSE", "pfnSetupGetLineText");
        return FALSE;
    }
    const BOOL result = pfnSetupGetLineText(Context, InfHandle, Section, Key, ReturnBuffer,
                                            ReturnBufferSize, RequiredSize);
    writeResult("kSetupGetLineText", result);
    return result;
}

// The caller tells a missing line by the last error, so the call's own error survives the
// log line.
BOOL CSetupApi::kSetupFindFirstLine(HINF InfHandle, PCSTR Section, PCSTR Key, PINFCONTEXT Context) {
    if (!pfnSetupFindFirstLine) {
        // Nothing has been called yet, so this is the error from before the method; the caller
        // gets it back unchanged.
        const DWORD error = GetLastError();
        writeUnbound("kSetupFindFirstLine", "FALSE", "pfnSetupFindFirstLine");
        SetLastError(error);
        return FALSE;
    }
    const BOOL result = pfnSetupFindFirstLine(InfHandle, Section, Key, Context);
    // Must be read before writeResult, whose log output may replace it, and is set again
    // afterwards as the last step.
    const DWORD error = GetLastError();
    writeResult("kSetupFindFirstLine", result);
    SetLastError(error);
    return result;
}

BOOL CSetupApi::kSetupGetStringField(PINFCONTEXT Context, DWORD FieldIndex, PSTR ReturnBuffer,
                                     DWORD ReturnBufferSize, PDWORD RequiredSize) {
    // Cleared before the pointer test, so the log does not show an error left by earlier work. An
    // unbound export is therefore logged with LastError=0.
    SetLastError(ERROR_SUCCESS);
    if (!pfnSetupGetStringField) {
        writeUnbound("kSetupGetStringField", "FALSE", "pfnSetupGetStringField");
        return FALSE;
    }
    const BOOL result =
        pfnSetupGetStringField(Context, FieldIndex, ReturnBuffer, ReturnBufferSize, RequiredSize);
    writeResult("kSetupGetStringField", result);
    return result;
}

// Like the other text calls, it fills a buffer owned by the caller and reports the needed length
// through RequiredSize. Nothing is allocated here.
BOOL CSetupApi::kSetupGetTargetPath(HINF InfHandle, PINFCONTEXT InfContext, PCSTR Section,
                                    PSTR ReturnBuffer, DWORD ReturnBufferSize,
                                    PDWORD RequiredSize) {
    if (!pfnSetupGetTargetPath) {
        writeUnbound("kSetupGetTargetPath", "FALSE", "pfnSetupGetTargetPath");
        return FALSE;
    }
    const BOOL result = pfnSetupGetTargetPath(InfHandle, InfContext, Section, ReturnBuffer,
                                              ReturnBufferSize, RequiredSize);
    writeResult("kSetupGetTargetPath", result);
    return result;
}

// FALSE is also the ordinary end of a walk through the lines. To a loop that tests only the
// result, an unbound export looks like a section with no further lines.
BOOL CSetupApi::kSetupFindNextLine(PINFCONTEXT ContextIn, PINFCONTEXT ContextOut) {
    if (!pfnSetupFindNextLine) {
        // Goes through the level writer, unlike the unbound case of the other wrappers.
        kWriteDetailLogLevel(
            "CSetupApi::kSetupFindNextLine() return FALSE (1) LastError=%u pfnSetupFindNextLine "
            "is NULL.\n",
            GetLastError());
        return FALSE;
    }
    const BOOL result = pfnSetupFindNextLine(ContextIn, ContextOut);
    writeResult("kSetupFindNextLine", result);
    return result;
}

BOOL CSetupApi::kSetupGetSourceFileLocation(HINF InfHandle, PINFCONTEXT InfContext, PCSTR FileName,
                                            PUINT SourceId, PSTR ReturnBuffer,
                                            DWORD ReturnBufferSize, PDWORD RequiredSize) {
    if (!pfnSetupGetSourceFileLocation) {
        writeUnbound("kSetupGetSourceFileLocation", "FALSE", "pfnSetupGetSourceFileLocation");
        return FALSE;
    }
    const BOOL result = pfnSetupGetSourceFileLocation(InfHandle, InfContext, FileName, SourceId,
                                                      ReturnBuffer, ReturnBufferSize, RequiredSize);
    // Success writes no log line here; only a FALSE from the call is recorded.
    if (!result)
        writeResult("kSetupGetSourceFileLocation", result);
    return result;
}

// InfoDesired selects which piece of information about the source comes back. SourceId is the
// number that kSetupGetSourceFileLocation delivers for a file, so that call normally comes first.
BOOL CSetupApi::kSetupGetSourceInfo(HINF InfHandle, UINT SourceId, UINT InfoDesired,
                                    PSTR ReturnBuffer, DWORD ReturnBufferSize,
                                    PDWORD RequiredSize) {
    if (!pfnSetupGetSourceInfo) {
        writeUnbound("kSetupGetSourceInfo", "FALSE", "pfnSetupGetSourceInfo");
        return FALSE;
    }
    const BOOL result = pfnSetupGetSourceInfo(InfHandle, SourceId, InfoDesired, ReturnBuffer,
                                              ReturnBufferSize, RequiredSize);
    writeResult("kSetupGetSourceInfo", result);
    return result;
}

// The set belongs to the caller and has to be given back through kSetupDiDestroyDeviceInfoList.
HDEVINFO CSetupApi::kSetupDiGetClassDevs(const GUID* ClassGuid, PCSTR Enumerator, HWND hwndParent,
                                         DWORD Flags) {
    if (!pfnSetupDiGetClassDevs) {
        kWriteDetailLog(
            "CSetupApi::kSetupDiGetClassDevs() return [%X] (1) LastError=%u "
            "pfnSetupDiGetClassDevs is NULL.\n",
            0u, GetLastError());
        // Differs from the API's own failure value, INVALID_HANDLE_VALUE, so a caller has to allow
        // for both.
        return nullptr;
    }
    HDEVINFO set = pfnSetupDiGetClassDevs(ClassGuid, Enumerator, hwndParent, Flags);
    writeHandleResult("kSetupDiGetClassDevs", set);
    return set;
}

// Meant for a loop that raises MemberIndex from 0 until the result is FALSE. That FALSE is the
// normal end of the set and is logged like any other result.
BOOL CSetupApi::kSetupDiEnumDeviceInfo(HDEVINFO DeviceInfoSet, DWORD MemberIndex,
                                       PSP_DEVINFO_DATA DeviceInfoData) {
    if (!pfnSetupDiEnumDeviceInfo) {
        writeUnbound("kSetupDiEnumDeviceInfo", "FALSE", "pfnSetupDiEnumDeviceInfo");
        return FALSE;
    }
    const BOOL result = pfnSetupDiEnumDeviceInfo(DeviceInfoSet, MemberIndex, DeviceInfoData);
    writeResult("kSetupDiEnumDeviceInfo", result);
    return result;
}

// The property arrives as raw bytes, with its registry type in PropertyRegDataType. The wrapper
// neither converts nor terminates them, so the caller has to read the buffer by that type.
BOOL CSetupApi::kSetupDiGetDeviceRegistryProperty(HDEVINFO DeviceInfoSet,
                                                  PSP_DEVINFO_DATA DeviceInfoData, DWORD Property,
                                                  PDWORD PropertyRegDataType, PBYTE PropertyBuffer,
                                                  DWORD PropertyBufferSize, PDWORD RequiredSize) {
    if (!pfnSetupDiGetDeviceRegistryProperty) {
        writeUnbound("kSetupDiGetDeviceRegistryProperty", "FALSE",
                     "pfnSetupDiGetDeviceRegistryProperty");
        return FALSE;
    }
    const BOOL result = pfnSetupDiGetDeviceRegistryProperty(DeviceInfoSet, DeviceInfoData, Property,
                                                            PropertyRegDataType, PropertyBuffer,
                                                            PropertyBufferSize, RequiredSize);
    writeResult("kSetupDiGetDeviceRegistryProperty", result);
    return result;
}

// Has to be called while this object still exists: the pointer leads into the library that the
// destructor releases.
BOOL CSetupApi::kSetupDiDestroyDeviceInfoList(HDEVINFO DeviceInfoSet) {
    if (!pfnSetupDiDestroyDeviceInfoList) {
        writeUnbound("kSetupDiDestroyDeviceInfoList", "FALSE", "pfnSetupDiDestroyDeviceInfoList");
        return FALSE;
    }
    const BOOL result = pfnSetupDiDestroyDeviceInfoList(DeviceInfoSet);
    writeResult("kSetupDiDestroyDeviceInfoList", result);
    return result;
}

DWORD CSetupApi::kSetupGetFileCompressionInfo(PCSTR SourceFileName, PSTR* ActualSourceFileName,
                                              PDWORD SourceFileSize, PDWORD TargetFileSize,
                                              PUINT CompressionType) {
    if (!pfnSetupGetFileCompressionInfo) {
        kWriteDetailLog(
            "CSetupApi::kSetupGetFileCompressionInfo() return [0] (1) LastError=%u "
            "pfnSetupGetFileCompressionInfo is NULL.\n",
            GetLastError());
        return 0;
    }
    const DWORD result = pfnSetupGetFileCompressionInfo(
        SourceFileName, ActualSourceFileName, SourceFileSize, TargetFileSize, CompressionType);
    // The value is a Windows error code and not a BOOL; the cast only suits the %d of the log.
    writeResult("kSetupGetFileCompressionInfo", static_cast<int>(result));
    return result;
}

// Can succeed even when the constructor reported failure, because it does not depend on the bound
// pointer alone. With a FALSE result, pbApiError tells the cause: TRUE when the function ran and
// failed, FALSE when it could not be reached.
BOOL CSetupApi::kSetupCopyOEMInf(PCSTR SourceInfFileName, PCSTR OEMSourceMediaLocation,
                                 DWORD OEMSourceMediaType, DWORD CopyStyle,
                                 PSTR DestinationInfFileName, DWORD DestinationInfFileNameSize,
                                 PDWORD RequiredSize, PSTR* DestinationInfFileNameComponent,
                                 BOOL* pbApiError) {
    // Cleared first, so the early returns below leave it FALSE.
    if (pbApiError)
        *pbApiError = FALSE;
    // A local pointer, so a function found by the fallback is not kept in the member. Each later
    // call repeats the search, and no pointer into the released library remains.
    PFN_SetupCopyOEMInf copy = pfnSetupCopyOEMInf;
    HMODULE hSystemLibrary = nullptr;
    if (!copy) {
        // The library bound at construction lacks it: the system's own serves this call.
        CString strSystemDir;
        if (!systemDirectory("kSetupCopyOEMInf", strSystemDir))
            return FALSE;
        // A full path, so this load does not follow the bare-name search that the constructor
        // extended through PATH.
        const CString strSetupApiDLLName = strSystemDir + "\\" + kSetupApiDLLName;
        hSystemLibrary = LoadLibraryA(strSetupApiDLLName);
        if (!hSystemLibrary) {
            kWriteDetailLog(
                "CSetupApi::kSetupCopyOEMInf() return FALSE (1) LastError=%u LoadLibrary fail.\n",
                GetLastError());
            kWriteDetailLog("  strSetupApiDLLName=[%s]\n", strSetupApiDLLName.GetString());
            return FALSE;
        }
        copy = reinterpret_cast<PFN_SetupCopyOEMInf>(
            reinterpret_cast<void*>(GetProcAddress(hSystemLibrary, "SetupCopyOEMInfA")));
    }
    // Only the fallback can lead here, when the system's library loaded but has no such export
    // either.
    if (!copy) {
        kWriteDetailLog("CSetupApi::kSetupCopyOEMInf LoadLibrary Error GetLastError [%d]\n",
                        GetLastError());
        if (hSystemLibrary)
            FreeLibrary(hSystemLibrary);
        return FALSE;
    }
    const BOOL result = copy(SourceInfFileName, OEMSourceMediaLocation, OEMSourceMediaType,
                             CopyStyle, DestinationInfFileName, DestinationInfFileNameSize,
                             RequiredSize, DestinationInfFileNameComponent);
    // Saved before FreeLibrary and the log calls, which can change it.
    const DWORD error = GetLastError();
    // Only now may the library go, since the function just called lives in it. After a call
    // through the bound pointer the handle is null and nothing is released.
    if (hSystemLibrary)
        FreeLibrary(hSystemLibrary);
    if (!result) {
        kWriteDetailLog("CSetupApi::kSetupCopyOEMInf pfnSetupCopyOEMInf Error GetLastError [%d]\n",
                        error);
        if (pbApiError)
            *pbApiError = TRUE;
    }
    // writeResult reads the last error itself; setting it again makes the log show the copy's
    // error and not that of the cleanup.
    SetLastError(error);
    writeResult("kSetupCopyOEMInf", result);
    return result;
}
