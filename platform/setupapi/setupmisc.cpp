// The Setup API's device sets, compressed-file information and INF store, the calls the
// stand-in only exports, and the module's export table.
#include <setupapi.h>

#include <cstring>
#include <fstream>
#include <string>

#include <windows.h>

#include "platform/core/export.h"
#include "platform/core/root.h"
#include "platform/module/module.h"
#include "platform/text/codepage.h"

namespace {

// Every device set of the stand-in machine is empty; its handle is this anchor.
char g_emptyDeviceSet = 0;

// Sets the last error and yields FALSE, so a caller can reject in a single return statement.
BOOL fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// A null path is read as empty text, because the conversion needs a real string to work on.
std::string hostOf(PCSTR path) {
    return platform::hostPath(platform::multiByteToWide(path ? path : ""));
}

// Reads the whole file in binary mode, so the bytes compare exactly and no line ending is altered.
// On failure `bytes` is left as it was. An empty host path counts as a file that can't be read.
bool readFile(const std::string& host, std::string& bytes) {
    std::ifstream in(host, std::ios::binary);
    if (host.empty() || !in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// The "SZDD" header: magic, method 'A', the missing last character, the expanded size.
constexpr char kSzddMagic[] = "SZDD\x88\xF0\x27\x33";
// Eight magic bytes, the method at offset 8, the missing character at 9 and four size bytes at 10
// to 13 make 14.
constexpr size_t kSzddHeader = 14;

// Builds the name a compressed file carries. An extension of three or more characters has its last
// one replaced ("setup.dll" becomes "setup.dl_"); a shorter one gains an underscore ("a.in"
// becomes "a.in_").
std::string compressedName(const std::string& name) {
    std::string alt = name;
    const size_t dot = alt.find_last_of('.');
    const size_t slash = alt.find_last_of("\\/");
    // A dot before the last slash belongs to a folder, so "dir.x\file" counts as having no
    // extension and becomes "dir.x\file._".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return alt + "._";
    // A name ending in its dot already has the separator: "file." becomes "file._".
    if (dot + 1 == alt.size())
        return alt + "_";
    // The difference includes the dot, so more than 3 means at least three extension characters.
    if (alt.size() - dot > 3)
        alt.back() = '_';
    else
        alt += '_';
    return alt;
}

// Only the calls the installer binds but never makes.
BOOL notImplemented() {
    return fail(ERROR_CALL_NOT_IMPLEMENTED);
}

}  // namespace

extern "C" {

// The filters are ignored, since no device could match them. Every call returns the same handle,
// which the other device calls recognise by its address.
QIVS_PLATFORM_API HDEVINFO SetupDiGetClassDevsA(const GUID*, PCSTR, HWND, DWORD) {
    SetLastError(ERROR_SUCCESS);
    return &g_emptyDeviceSet;
}

// The index plays no part: a loop over the devices ends at its first call with
// ERROR_NO_MORE_ITEMS.
QIVS_PLATFORM_API BOOL SetupDiEnumDeviceInfo(HDEVINFO set, DWORD, PSP_DEVINFO_DATA data) {
    if (set != &g_emptyDeviceSet)
        return fail(ERROR_INVALID_HANDLE);
    if (!data)
        return fail(ERROR_INVALID_PARAMETER);
    return fail(ERROR_NO_MORE_ITEMS);
}

// An empty set has no element to ask about, so even a valid handle fails, with
// ERROR_INVALID_PARAMETER.
QIVS_PLATFORM_API BOOL SetupDiGetDeviceRegistryPropertyA(HDEVINFO set, PSP_DEVINFO_DATA, DWORD,
                                                         PDWORD, PBYTE, DWORD, PDWORD) {
    return fail(set == &g_emptyDeviceSet ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
}

// The anchor is static, so nothing is freed and the handle still works for later calls.
QIVS_PLATFORM_API BOOL SetupDiDestroyDeviceInfoList(HDEVINFO set) {
    return set == &g_emptyDeviceSet ? TRUE : fail(ERROR_INVALID_HANDLE);
}

// The result is the error code itself, not a BOOL with a last error. The file is looked for under
// the given name first and then under its compressed name.
QIVS_PLATFORM_API DWORD SetupGetFileCompressionInfoA(PCSTR sourceFileName,
                                                     PSTR* actualSourceFileName,
                                                     PDWORD sourceFileSize, PDWORD targetFileSize,
                                                     PUINT compressionType) {
    if (!sourceFileName || !actualSourceFileName || !sourceFileSize || !targetFileSize ||
        !compressionType)
        return ERROR_INVALID_PARAMETER;
    *actualSourceFileName = nullptr;
    std::string name = sourceFileName;
    std::string bytes;
    if (!readFile(hostOf(name.c_str()), bytes)) {
        // `name` is replaced so that the caller gets the name of the file actually found.
        name = compressedName(sourceFileName);
        if (!readFile(hostOf(name.c_str()), bytes))
            return ERROR_FILE_NOT_FOUND;
    }
    *sourceFileSize = static_cast<DWORD>(bytes.size());
    *targetFileSize = *sourceFileSize;
    *compressionType = FILE_COMPRESSION_NONE;
    // The length test comes first because it keeps the indexing below in range; the highest offset
    // read is 13. Anything without the header is reported as uncompressed, with equal source and
    // target sizes.
    if (bytes.size() >= kSzddHeader && bytes.compare(0, 8, kSzddMagic, 8) == 0 && bytes[8] == 'A') {
        *compressionType = FILE_COMPRESSION_WINLZA;
        *targetFileSize = 0;
        // The expanded size is stored lowest byte first: 00 10 00 00 gives 0x1000, or 4096. Going
        // through unsigned char stops bytes from 0x80 up being sign-extended into the higher bits.
        for (int i = 0; i < 4; ++i)
            *targetFileSize |= static_cast<DWORD>(static_cast<unsigned char>(bytes[10 + i]))
                               << (8 * i);
    }
    // The copy passes to the caller, who releases it with LocalFree. If the allocation fails, the
    // name stays null although the sizes and type are already filled in.
    auto* copy = static_cast<PSTR>(LocalAlloc(LPTR, name.size() + 1));
    if (!copy)
        return ERROR_NOT_ENOUGH_MEMORY;
    std::memcpy(copy, name.c_str(), name.size() + 1);
    *actualSourceFileName = copy;
    return ERROR_SUCCESS;
}

// Copies the INF into the system's INF folder as "oem<n>.inf", the first free number; an INF
// already there with the same bytes is answered with its name.
QIVS_PLATFORM_API BOOL SetupCopyOEMInfA(PCSTR sourceInfFileName, PCSTR, DWORD mediaType,
                                        DWORD copyStyle, PSTR destinationInfFileName,
                                        DWORD destinationInfFileNameSize, PDWORD requiredSize,
                                        PSTR* destinationInfFileNameComponent) {
    if (!sourceInfFileName || mediaType > SPOST_URL)
        return fail(ERROR_INVALID_PARAMETER);
    std::string bytes;
    if (!readFile(hostOf(sourceInfFileName), bytes))
        return fail(ERROR_FILE_NOT_FOUND);
    const std::string folder = "C:\\Windows\\INF";
    std::string target;
    bool exists = false;
    // Stops at the first number that is free or holds the same bytes. With a different INF at oem0
    // and an equal one at oem1, the target is oem1 and nothing will be written.
    for (int n = 0; n < 10000 && target.empty(); ++n) {
        const std::string candidate = folder + "\\oem" + std::to_string(n) + ".inf";
        std::string have;
        if (!readFile(hostOf(candidate.c_str()), have)) {
            target = candidate;
        } else if (have == bytes) {
            target = candidate;
            exists = true;
        }
    }
    if (target.empty())
        return fail(ERROR_FILE_EXISTS);
    // An INF already stored is an error only if the caller forbade overwriting; otherwise its name
    // is returned as a success.
    if (exists && (copyStyle & SP_COPY_NOOVERWRITE))
        return fail(ERROR_FILE_EXISTS);
    // Counts the terminating NUL: "C:\Windows\INF\oem0.inf" has 23 characters and needs 24.
    const DWORD needed = static_cast<DWORD>(target.size() + 1);
    if (requiredSize)
        *requiredSize = needed;
    // Checked before anything is written, so a buffer that is too small leaves the store
    // unchanged. A caller passing no buffer skips this check and still gets the INF stored.
    if (destinationInfFileName && destinationInfFileNameSize < needed)
        return fail(ERROR_INSUFFICIENT_BUFFER);
    if (!exists) {
        const std::string host = hostOf(target.c_str());
        // The INF folder may not exist yet, and opening the output stream would not create it.
        platform::makeHostDirectories(host.substr(0, host.find_last_of('/')));
        std::ofstream out(host, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out)
            return fail(ERROR_WRITE_FAULT);
    }
    if (destinationInfFileName) {
        std::memcpy(destinationInfFileName, target.c_str(), needed);
        // Points into the caller's own buffer, just past the folder and its backslash, so it is
        // valid only as long as that buffer. Without a buffer it is not set.
        if (destinationInfFileNameComponent)
            *destinationInfFileNameComponent = destinationInfFileName + folder.size() + 1;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

}  // extern "C"

namespace {

#define QIVS_SETUP_EXPORT(name) \
    { #name, reinterpret_cast < void*>(&name) }
// Only the text of the name is used, so no function of that name has to be linked; all these
// entries share one address.
#define QIVS_SETUP_UNUSED(name) \
    { #name, reinterpret_cast < void*>(&notImplemented) }

// The table is registered while static objects are constructed. A new call must be added here to
// be exported by name.
platform::SystemModuleRegistrar g_setupapi(L"SetupApi.DLL",
                                           {QIVS_SETUP_EXPORT(SetupOpenInfFileA),
                                            QIVS_SETUP_EXPORT(SetupCloseInfFile),
                                            QIVS_SETUP_EXPORT(SetupGetInfInformationA),
                                            QIVS_SETUP_EXPORT(SetupOpenAppendInfFileA),
                                            QIVS_SETUP_UNUSED(SetupPromptForDiskA),
                                            QIVS_SETUP_EXPORT(SetupGetLineTextA),
                                            QIVS_SETUP_EXPORT(SetupFindFirstLineA),
                                            QIVS_SETUP_EXPORT(SetupGetStringFieldA),
                                            QIVS_SETUP_EXPORT(SetupGetTargetPathA),
                                            QIVS_SETUP_EXPORT(SetupCopyOEMInfA),
                                            QIVS_SETUP_UNUSED(SetupOpenFileQueue),
                                            QIVS_SETUP_UNUSED(SetupCloseFileQueue),
                                            QIVS_SETUP_UNUSED(SetupQueueCopyA),
                                            QIVS_SETUP_UNUSED(SetupCommitFileQueueA),
                                            QIVS_SETUP_UNUSED(SetupDefaultQueueCallbackA),
                                            QIVS_SETUP_UNUSED(SetupInitDefaultQueueCallback),
                                            QIVS_SETUP_UNUSED(SetupTermDefaultQueueCallback),
                                            QIVS_SETUP_EXPORT(SetupFindNextLine),
                                            QIVS_SETUP_EXPORT(SetupGetSourceFileLocationA),
                                            QIVS_SETUP_EXPORT(SetupGetSourceInfoA),
                                            QIVS_SETUP_UNUSED(SetupInstallFromInfSectionA),
                                            QIVS_SETUP_UNUSED(SetupDecompressOrCopyFileA),
                                            QIVS_SETUP_EXPORT(SetupDiGetClassDevsA),
                                            QIVS_SETUP_EXPORT(SetupDiEnumDeviceInfo),
                                            QIVS_SETUP_EXPORT(SetupDiGetDeviceRegistryPropertyA),
                                            QIVS_SETUP_EXPORT(SetupDiDestroyDeviceInfoList),
                                            QIVS_SETUP_EXPORT(SetupGetFileCompressionInfoA),
                                            QIVS_SETUP_UNUSED(SetupDiCallClassInstaller),
                                            QIVS_SETUP_UNUSED(SetupDiSetClassInstallParamsA),
                                            QIVS_SETUP_UNUSED(SetupDiGetDeviceInstanceIdA)});

}  // namespace
