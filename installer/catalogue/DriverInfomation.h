// The installer application's one door to the driver catalogue: it creates the Setup API
// binding, the INF reader and the candidate list builder, runs the builder and hands out its
// list and the error information of a failed run, and forwards the few Setup API calls the
// application makes itself, plus a copy that expands compressed driver files. Failures are
// reported only by the result codes and the detail log. One thread at a time.
#pragma once

#include <afx.h>

#include "installer/catalogue/CandidateDriverInfomation.h"
#include "installer/catalogue/InfFile.h"
#include "installer/catalogue/QCDIError.h"
#include "installer/support/SetupApi.h"

class CDriverInfomation {
  public:
    CDriverInfomation() = default;
    virtual ~CDriverInfomation();
    CDriverInfomation(const CDriverInfomation&) = delete;
    CDriverInfomation& operator=(const CDriverInfomation&) = delete;

    // Once, before anything else; a second call is refused with QCDIERR_CREATE_CLASS.
    QCDIERR QCDIInitialize(CString strFolder);
    QCDIERR QCDIMakeCandidateDriverList(CString strSearchFolder, LPCSTR pszDispLanguage,
                                        BOOL bListedOnly);
    // Owned by the builder, in reading order.
    CList<CCandidateDriver, CCandidateDriver&>* QCDIGetCandidateDriverList();
    void QCDIGetErrorInfomatio(CString* pstrErrorInfo1, CString* pstrErrorInfo2);

    HDEVINFO kSetupDiGetClassDevs(const GUID* ClassGuid, PCSTR Enumerator, HWND hwndParent,
                                  DWORD Flags);
    BOOL kSetupDiEnumDeviceInfo(HDEVINFO DeviceInfoSet, DWORD MemberIndex,
                                PSP_DEVINFO_DATA DeviceInfoData);
    BOOL kSetupDiGetDeviceRegistryProperty(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                           DWORD Property, PDWORD PropertyRegDataType,
                                           PBYTE PropertyBuffer, DWORD PropertyBufferSize,
                                           PDWORD RequiredSize);
    BOOL kSetupDiDestroyDeviceInfoList(HDEVINFO DeviceInfoSet);
    BOOL kSetupCopyOEMInf(PCSTR SourceInfFileName, PCSTR OEMSourceMediaLocation,
                          DWORD OEMSourceMediaType, DWORD CopyStyle, PSTR DestinationInfFileName,
                          DWORD DestinationInfFileNameSize, PDWORD RequiredSize,
                          PSTR* DestinationInfFileNameComponent, BOOL* pbApiError);
    // Copies a plain source, expands a compressed one (also when only its compressed name
    // "x.dl_" exists); with pstrCompressedCopy, the compressed source is copied beside the
    // target too and its name given back.
    BOOL kSetupDecompressOrCopyFile(LPCSTR pszSource, LPCSTR pszTarget, LPVOID pUnused,
                                    CString* pstrCompressedCopy);

    CSetupApi* m_pSetupApi = nullptr;
    CInfFile* m_pInfFile = nullptr;
    CCandidateDriverInfomation* m_pCandidateDriverInfomation = nullptr;
};
