// The Setup API calls the installer application makes itself, each logged with its result,
// and the copy that expands compressed driver files.
#include <lzexpand.h>

#include "installer/catalogue/DriverInfomation.h"
#include "installer/support/CommonFunction.h"
#include "installer/support/DetailLog.h"

namespace {

// Passing a null pointer to a %s format is undefined behaviour, so a null text is logged as an
// empty one.
const char* shown(LPCSTR text) {
    return text ? text : "";
}

// The compressed file's name: the last character replaced by "_", or "._" appended to a name
// without an extension.
CString compressedNameOf(const CString& strPath, const CString& strExtensionOf) {
    // strExtensionOf only decides which form is used, while strPath is the name that gets changed.
    // This lets a target follow its source: with source "a.dll", the target "b.dll" becomes
    // "b.dl_".
    CString strExtension;
    CCommonFunction::kStdAfxGetPathElement(strExtensionOf, 5, strExtension);
    if (strExtension.IsEmpty() || strExtension == ".")
        return strPath + "._";
    CString strName = strPath;
    strName.SetAt(strName.GetLength() - 1, '_');
    return strName;
}

// Logs the numbered exit with both paths and gives FALSE, so a caller can return the result
// directly. GetLastError is read before the first log call runs, because logging could replace it.
BOOL fail(int nExit, LPCSTR pszSource, LPCSTR pszTarget) {
    kWriteDetailLog(
        "CDriverInfomation::kSetupDecompressOrCopyFile() return FALSE (%d) LastError=%u\n", nExit,
        GetLastError());
    kWriteDetailLog("  pszSource=[%s]\n", shown(pszSource));
    kWriteDetailLog("  pszTarget=[%s]\n", shown(pszTarget));
    return FALSE;
}

}  // namespace

// The handle is stored before logging so that the logged error directly follows the API call;
// after a success that number has no meaning. The caller owns the returned list and must release
// it with kSetupDiDestroyDeviceInfoList.
HDEVINFO CDriverInfomation::kSetupDiGetClassDevs(const GUID* ClassGuid, PCSTR Enumerator,
                                                 HWND hwndParent, DWORD Flags) {
    HDEVINFO hResult = m_pSetupApi->kSetupDiGetClassDevs(ClassGuid, Enumerator, hwndParent, Flags);
    // %X takes 32 bits, so a 64-bit build logs only the low half of the handle.
    // INVALID_HANDLE_VALUE shows as FFFFFFFF.
    kWriteDetailLog("CDriverInfomation::kSetupDiGetClassDevs() return [%X] LastError=%u\n",
                    static_cast<unsigned>(reinterpret_cast<UINT_PTR>(hResult)), GetLastError());
    kWriteDetailLog("  Enumerator=[%s] Flags=[%X]\n", shown(Enumerator), Flags);
    return hResult;
}

// MemberIndex counts from 0. A FALSE with ERROR_NO_MORE_ITEMS in the log is the normal end of an
// enumeration, not a fault.
BOOL CDriverInfomation::kSetupDiEnumDeviceInfo(HDEVINFO DeviceInfoSet, DWORD MemberIndex,
                                               PSP_DEVINFO_DATA DeviceInfoData) {
    const BOOL bResult =
        m_pSetupApi->kSetupDiEnumDeviceInfo(DeviceInfoSet, MemberIndex, DeviceInfoData);
    kWriteDetailLog("CDriverInfomation::kSetupDiEnumDeviceInfo() return [%d] LastError=%u\n",
                    bResult, GetLastError());
    kWriteDetailLog("  MemberIndex=[%u]\n", MemberIndex);
    return bResult;
}

// FALSE with ERROR_INSUFFICIENT_BUFFER is the expected answer when the buffer is too small or only
// the size is asked for; RequiredSize then tells the bytes needed.
BOOL CDriverInfomation::kSetupDiGetDeviceRegistryProperty(
    HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData, DWORD Property,
    PDWORD PropertyRegDataType, PBYTE PropertyBuffer, DWORD PropertyBufferSize,
    PDWORD RequiredSize) {
    const BOOL bResult = m_pSetupApi->kSetupDiGetDeviceRegistryProperty(
        DeviceInfoSet, DeviceInfoData, Property, PropertyRegDataType, PropertyBuffer,
        PropertyBufferSize, RequiredSize);
    kWriteDetailLog(
        "CDriverInfomation::kSetupDiGetDeviceRegistryProperty() return [%d] LastError=%u\n",
        bResult, GetLastError());
    return bResult;
}

BOOL CDriverInfomation::kSetupDiDestroyDeviceInfoList(HDEVINFO DeviceInfoSet) {
    const BOOL bResult = m_pSetupApi->kSetupDiDestroyDeviceInfoList(DeviceInfoSet);
    kWriteDetailLog("CDriverInfomation::kSetupDiDestroyDeviceInfoList() return [%d] LastError=%u\n",
                    bResult, GetLastError());
    return bResult;
}

BOOL CDriverInfomation::kSetupCopyOEMInf(PCSTR SourceInfFileName, PCSTR OEMSourceMediaLocation,
                                         DWORD OEMSourceMediaType, DWORD CopyStyle,
                                         PSTR DestinationInfFileName,
                                         DWORD DestinationInfFileNameSize, PDWORD RequiredSize,
                                         PSTR* DestinationInfFileNameComponent, BOOL* pbApiError) {
    const BOOL bResult =
        m_pSetupApi->kSetupCopyOEMInf(SourceInfFileName, OEMSourceMediaLocation, OEMSourceMediaType,
                                      CopyStyle, DestinationInfFileName, DestinationInfFileNameSize,
                                      RequiredSize, DestinationInfFileNameComponent, pbApiError);
    kWriteDetailLog("CDriverInfomation::kSetupCopyOEMInf() return [%d] LastError=%u\n", bResult,
                    GetLastError());
    return bResult;
}

// A source found to be uncompressed is copied as it is. Otherwise the source is opened under its
// given name, then under its compressed name, and expanded by LZCopy. The unnamed LPVOID is
// ignored.
BOOL CDriverInfomation::kSetupDecompressOrCopyFile(LPCSTR pszSource, LPCSTR pszTarget, LPVOID,
                                                   CString* pstrCompressedCopy) {
    CString strSource, strTarget;
    // The LZ functions keep the path in an OFSTRUCT, which has room for 128 characters, so short
    // names let deeper folders fit.
    if (!CCommonFunction::kGetShortPathName(pszSource, strSource))
        return fail(1, pszSource, pszTarget);
    if (!CCommonFunction::kGetShortPathName(pszTarget, strTarget))
        return fail(2, pszSource, pszTarget);
    // From here on, a non-empty text tells the caller that a second, still compressed copy was
    // made.
    if (pstrCompressedCopy)
        pstrCompressedCopy->Empty();

    if (kIsUncompressedFile(m_pSetupApi, strSource)) {
        const BOOL bCopied = CopyFileA(strSource, strTarget, FALSE);
        if (!bCopied)
            kWriteDetailLog(
                "CDriverInfomation::kSetupDecompressOrCopyFile CopyFile ERROR GetLastCode[%d]\n",
                GetLastError());
        return bCopied;
    }

    OFSTRUCT ofSource{}, ofTarget{};
    CString strOpened = strSource;
    BOOL bCompressedName = FALSE;
    // LZ handles are plain INTs and negative values are error codes, so the test is "below 0" and
    // not a comparison with INVALID_HANDLE_VALUE.
    INT hSource = LZOpenFileA(const_cast<LPSTR>(strOpened.GetString()), &ofSource, OF_READ);
    if (hSource < 0) {
        strOpened = compressedNameOf(strSource, strSource);
        bCompressedName = TRUE;
        hSource = LZOpenFileA(const_cast<LPSTR>(strOpened.GetString()), &ofSource, OF_READ);
        if (hSource < 0)
            return fail(3, strOpened, strTarget);
    }
    // OF_CREATE cuts an existing target to zero length, so the source is opened first: a missing
    // source leaves an old target as it was.
    const INT hTarget = LZOpenFileA(const_cast<LPSTR>(strTarget.GetString()), &ofTarget, OF_CREATE);
    if (hTarget < 0) {
        LZClose(hSource);
        return fail(4, strOpened, strTarget);
    }
    // LZCopy returns the size written or a negative error code. The result is kept so that both
    // handles are closed on success and failure alike.
    const LONG lCopied = LZCopy(hSource, hTarget);
    LZClose(hSource);
    LZClose(hTarget);
    if (lCopied < 0) {
        kWriteDetailLog("  hSource=[%d] hTarget=[%d] LZCopy=[%ld]\n", hSource, hTarget, lCopied);
        return fail(5, strOpened, strTarget);
    }
    // The still compressed file is copied next to the target only if the source was opened under
    // its compressed name. A failure here returns FALSE although the expanded target is already in
    // place.
    if (pstrCompressedCopy && bCompressedName) {
        const CString strCompressedTarget = compressedNameOf(strTarget, strSource);
        if (!CopyFileA(strOpened, strCompressedTarget, FALSE))
            return fail(6, strOpened, strCompressedTarget);
        *pstrCompressedCopy = strCompressedTarget;
    }
    return TRUE;
}
