/*
 * Loads the message texts of the chosen language from its profile-format file into the shared
 * mapMessage. kIRCFileAnalysis drives the work: it binds the wide profile functions, builds the
 * file path, lists the keys of the language's section, then reads and converts one value per key.
 * LangInfo, the resource path and the file prefix in the shared data must be filled before it
 * runs. kGetKeyName and kGetKeyValue call the bound pointer untested, so they depend on that
 * binding. The section-name check binds its own function and can run earlier, while the language
 * is still being chosen.
 */
#include "installer/support/RscIRCFile.h"

#include <vector>

#include "installer/support/RscCommonInfo.h"

namespace {

// Growth steps of the read buffers, in characters: the larger one for lists of names, the smaller
// one for single values.
constexpr DWORD kListStep = 8192;
constexpr DWORD kTextStep = 4096;

// The step through void* turns the FARPROC into the wanted pointer type. A missing export stays
// null, which the callers test.
template <typename Func>
Func bind(HMODULE module, const char* name) {
    return reinterpret_cast<Func>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Splits a double-terminated list of count characters at its NULs.
template <typename Each>
void splitList(const std::vector<wchar_t>& buffer, DWORD count, Each each) {
    std::wstring name;
    for (DWORD i = 0; i < count && i < buffer.size(); ++i) {
        if (buffer[i] == L'\0') {
            // Two NULs in a row yield no name. With "AB\0CD\0" and count 6, AB is delivered at i =
            // 2 and CD at i = 5.
            if (!name.empty())
                each(name);
            name.clear();
        } else {
            name.push_back(buffer[i]);
        }
    }
    // Delivers the last name when count ends before its NUL.
    if (!name.empty())
        each(name);
}

}  // namespace

// Empties the shared message map as well, so the shared data has to outlive this object, and the
// loaded messages are gone afterwards.
CRscIRCFile::~CRscIRCFile() {
    m_lstKeyName.RemoveAll();
    m_pCommonData->mapMessage.RemoveAll();
}

// Only builds the text; the caller stores it with setErrorMessage.
CString CRscIRCFile::apiError(const char* api, DWORD error, const char* where) const {
    return kFormatErrorMessage("Windows API error.\nAPI=%s, LastCode=%d\nInfomation=%s", api,
                               static_cast<int>(error), where);
}

// The number in the log tells the step that failed: 1 the library, 2 and 3 the two exports, 5 the
// key list, 6 the values. Failures after loading run to the common end, where the library is
// released.
BOOL CRscIRCFile::kIRCFileAnalysis() {
    HMODULE kernel = LoadLibraryA("Kernel32.dll");
    if (!kernel) {
        m_pCommonData->setErrorMessage(apiError("LoadLibrary (Kernel32.dll)", GetLastError(),
                                                "CRscIRCFile::kIRCFileAnalysis"));
        kWriteLog("CRscIRCFile::kIRCFileAnalysis() return FALSE (1) LastError=%u\n",
                  GetLastError());
        return FALSE;
    }
    int exitPoint = 0;
    m_pfnGetPrivateProfileStringW =
        bind<GetPrivateProfileStringWFunc>(kernel, "GetPrivateProfileStringW");
    // Required for success although the steps below read through the string function alone;
    // kGetSectionName binds this pointer for itself.
    m_pfnGetPrivateProfileSectionNamesW =
        bind<GetPrivateProfileSectionNamesWFunc>(kernel, "GetPrivateProfileSectionNamesW");
    if (!m_pfnGetPrivateProfileStringW) {
        m_pCommonData->setErrorMessage(apiError("GetProcAddress (GetPrivateProfileStringW)",
                                                GetLastError(), "CRscIRCFile::kIRCFileAnalysis"));
        exitPoint = 2;
    } else if (!m_pfnGetPrivateProfileSectionNamesW) {
        m_pCommonData->setErrorMessage(apiError("GetProcAddress (GetPrivateProfileSectionNamesW)",
                                                GetLastError(), "CRscIRCFile::kIRCFileAnalysis"));
        exitPoint = 3;
    } else {
        // The order matters: the key list is read from the path built here, and the values are
        // read for the keys in that list.
        kGetIRCFileName();
        if (!kGetKeyName())
            exitPoint = 5;
        else if (!kGetKeyValueAll())
            exitPoint = 6;
    }
    // kernel32 stays mapped in a Windows process, so the bound pointers remain usable after this
    // release.
    FreeLibrary(kernel);
    if (exitPoint != 0) {
        kWriteLog("CRscIRCFile::kIRCFileAnalysis() return FALSE (%d) LastError=%u\n", exitPoint,
                  GetLastError());
        return FALSE;
    }
    return TRUE;
}

// The prefix joins the file name with no separator: folder C:\res, prefix m_ and name en.txt give
// C:\res\m_en.txt.
void CRscIRCFile::kGetIRCFileName() {
    m_pCommonData->strIRCFilePath = m_pCommonData->strResourcePath + "\\" +
                                    m_pCommonData->strIRCFilePrefix +
                                    m_pCommonData->LangInfo.strIRCFileName;
}

BOOL CRscIRCFile::kGetKeyName() {
    CString shortPath;
    m_pCommonData->pRscCommonInfo->kGetShortPathName(m_pCommonData->strIRCFilePath, shortPath);
    const CStringW section(m_pCommonData->LangInfo.strIRCSectionName);
    const CStringW file(shortPath);
    std::vector<wchar_t> buffer;
    DWORD count = 0;
    for (DWORD size = kListStep;; size += kListStep) {
        buffer.assign(size, L'\0');
        // A null key asks for the names of all keys in the section, as a NUL-separated list.
        count = m_pfnGetPrivateProfileStringW(section, nullptr, L"", buffer.data(), size, file);
        // Only logged; whether the method fails rests on the list being empty.
        if (GetLastError() != 0)
            kWriteLog("CRscIRCFile::kGetKeyName GetPrivateProfileString Error LastCode [%d]\n",
                      static_cast<int>(GetLastError()));
        // For a list, size - 2 is the sign of truncation: 8190 from the first buffer of 8192 leads
        // to a second try with 16384.
        if (count != size - 2)
            break;
    }
    m_lstKeyName.RemoveAll();
    splitList(buffer, count,
              [&](const std::wstring& name) { m_lstKeyName.AddTail(CStringW(name.c_str())); });
    if (m_lstKeyName.IsEmpty()) {
        m_pCommonData->setErrorMessage(
            kFormatErrorMessage("There is not a message text.\nIRC File=%s, Section name=%s",
                                m_pCommonData->strIRCFilePath.GetString(),
                                m_pCommonData->LangInfo.strIRCSectionName.GetString()));
        kWriteLog("CRscIRCFile::kGetKeyName() return FALSE (1) LastError=%u\n", GetLastError());
        return FALSE;
    }
    return TRUE;
}

BOOL CRscIRCFile::kGetKeyValueAll() {
    const CStringW section(m_pCommonData->LangInfo.strIRCSectionName);
    const CStringW file(m_pCommonData->strIRCFilePath);
    // Drops the texts of an earlier load first. A conversion failure further down leaves the
    // entries stored up to then in the map.
    m_pCommonData->mapMessage.RemoveAll();
    for (POSITION pos = m_lstKeyName.GetHeadPosition(); pos;) {
        const CStringW& id = m_lstKeyName.GetNext(pos);
        CStringW text;
        kGetKeyValue(section, file, id, text);
        CIRCMessage message;
        message.strIRCSectionName = m_pCommonData->LangInfo.strIRCSectionName;
        if (!kConvWideToMulti(id, message.strMessageID)) {
            kWriteLog("CRscIRCFile::kGetKeyValueAll() return FALSE (1) LastError=%u\n",
                      GetLastError());
            return FALSE;
        }
        if (!kConvWideToMulti(text, message.strMessageText)) {
            kWriteLog("CRscIRCFile::kGetKeyValueAll() return FALSE (2) LastError=%u\n",
                      GetLastError());
            return FALSE;
        }
        // A repeated id replaces its earlier entry.
        m_pCommonData->mapMessage.SetAt(message.strMessageID, message);
    }
    return TRUE;
}

BOOL CRscIRCFile::kGetKeyValue(const CStringW& strSection, const CStringW& strFile,
                               const CStringW& strKey, CStringW& strValue) {
    SetLastError(ERROR_SUCCESS);
    std::vector<wchar_t> buffer;
    for (DWORD size = kTextStep;; size += kTextStep) {
        buffer.assign(size, L'\0');
        const DWORD count =
            m_pfnGetPrivateProfileStringW(strSection, strKey, L"", buffer.data(), size, strFile);
        // A single value signals truncation with size - 1, not size - 2: 4095 from a buffer of
        // 4096 leads to a try with 8192.
        if (count != size - 1)
            break;
    }
    strValue = buffer.data();
    return TRUE;
}

BOOL CRscIRCFile::kConvWideToMulti(const CStringW& strWide, CString& strMulti) {
    // Two bytes a character: a code page that needs more fails the conversion.
    const int size = strWide.GetLength() * 2 + 2;
    std::vector<char> buffer(static_cast<size_t>(size), '\0');
    // The length -1 converts the terminator too, so an empty text still yields 1 and is not taken
    // for the failure value 0. For "AB" the buffer has 6 bytes, of which 3 are written in a
    // single-byte code page.
    if (WideCharToMultiByte(CP_ACP, 0, strWide, -1, buffer.data(), size, nullptr, nullptr) == 0) {
        m_pCommonData->setErrorMessage(
            apiError("WideCharToMultiByte", GetLastError(), "CRscIRCFile::kConvWideToMulti"));
        strMulti.Empty();
        return FALSE;
    }
    strMulti = buffer.data();
    return TRUE;
}

// Has no result value: a failure to load or bind leaves the list empty and sets the error text.
void CRscIRCFile::kGetSectionName(const CString& strIRCFile, CStringList& lstSection) {
    lstSection.RemoveAll();
    HMODULE kernel = LoadLibraryA("Kernel32.dll");
    if (!kernel) {
        m_pCommonData->setErrorMessage(
            apiError("LoadLibrary (Kernel32.dll)", GetLastError(), "CRscIRCFile::kGetSectionName"));
        return;
    }
    m_pfnGetPrivateProfileSectionNamesW =
        bind<GetPrivateProfileSectionNamesWFunc>(kernel, "GetPrivateProfileSectionNamesW");
    if (!m_pfnGetPrivateProfileSectionNamesW) {
        m_pCommonData->setErrorMessage(apiError("GetProcAddress (GetPrivateProfileSectionNamesW)",
                                                GetLastError(), "CRscIRCFile::kGetSectionName"));
        FreeLibrary(kernel);
        return;
    }
    const CStringW file(strIRCFile);
    std::vector<wchar_t> buffer;
    DWORD count = 0;
    for (DWORD size = kListStep;; size += kListStep) {
        buffer.assign(size, L'\0');
        count = m_pfnGetPrivateProfileSectionNamesW(buffer.data(), size, file);
        kWriteLog("CRscIRCFile::kGetSectionName pBuffer %08x\n",
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(buffer.data())));
        if (count != size - 2)
            break;
    }
    splitList(buffer, count, [&](const std::wstring& name) {
        CString narrow(CStringW(name.c_str()));
        lstSection.AddTail(narrow.MakeUpper());
    });
    FreeLibrary(kernel);
}

BOOL CRscIRCFile::kCheckExistSectionName(const CString& strIRCFile, const CString& strSectionName) {
    CStringList sections;
    kGetSectionName(strIRCFile, sections);
    // A file without sections and a failed read look alike here, since kGetSectionName leaves an
    // empty list for both.
    if (sections.IsEmpty()) {
        kWriteLog("CRscIRCFile::kCheckExistSectionName() return FALSE (1) LastError=%u\n",
                  GetLastError());
        return FALSE;
    }
    CString wanted = strSectionName;
    wanted.MakeUpper();
    if (sections.Find(wanted))
        return TRUE;
    kWriteLog("CRscIRCFile::kCheckExistSectionName() return FALSE (2) LastError=%u\n",
              GetLastError());
    return FALSE;
}
