// Version resources (version.dll). A module built for the stand-in carries its version
// strings as "name=value" lines in the ELF section ".qivs_version" (cmake: qivs_module_version);
// GetFileVersionInfoW lays them out in a block of our own that VerQueryValueW reads with
// Windows' sub-block paths. Every block has the one translation 0409/04b0 unless the lines
// give "Translation=llllcccc". The fixed file information ("\\") takes its numbers from
// "FixedFileVersion" and "FixedProductVersion" (else the FileVersion and ProductVersion
// strings) and its system from "FileOS" (else 32-bit Windows on NT); those lines are no
// strings. The A forms share the block; their string values are converted to narrow text
// stored after the wide ones.
#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <cwchar>
#include <string>
#include <utility>
#include <vector>

#include <windows.h>

#include "platform/core/elfsections.h"
#include "platform/core/root.h"
#include "platform/core/text.h"
#include "platform/module/module.h"

namespace {

constexpr char kSectionName[] = ".qivs_version";
// VerQueryValueW refuses a block that does not begin with this number.
constexpr uint32_t kMagic = 0x52455651;  // "QVER"

// The block: this header, the fixed file information, then per string a pair of counts (units
// with the NUL) followed by the name's and the value's wchar_t units; the narrow copies of the
// values (A block only) follow the last string.
struct BlockHeader {
    uint32_t magic;
    // Bytes up to the end of the wide strings. The narrow copies are not counted, so in an A block
    // this is also the offset where they start.
    uint32_t size;
    // Must stay directly before codePage: the Translation query hands out a pointer to this field
    // and calls it 4 bytes long.
    uint16_t language;
    uint16_t codePage;
    uint32_t count;
};
// 4 + 4 + 2 + 2 + 4 bytes with no padding.
static_assert(sizeof(BlockHeader) == 16, "BlockHeader");
// 16 + 52 = 68, the offset of the first pair of counts. VerQueryValueA also uses it to tell a
// string from the fixed parts before it.
constexpr size_t kStringsStart = sizeof(BlockHeader) + sizeof(VS_FIXEDFILEINFO);

// The text of the section in a 64-bit little-endian ELF file; only its headers and the
// section are read. False when there is none.
bool findVersionSection(int fd, std::string& text) {
    platform::ElfSections sections;
    // A file whose sections cannot be read and one without this section end alike, in false.
    const Elf64_Shdr* section = sections.read(fd) ? sections.find(kSectionName) : nullptr;
    std::vector<uint8_t> bytes;
    if (!section || !sections.contents(*section, bytes, 1u << 20))
        return false;
    text.assign(bytes.begin(), bytes.end());
    // Cuts at the first NUL, so that bytes after the lines do not become part of the last value.
    text.resize(std::strlen(text.c_str()));
    return true;
}

// The parsed lines. The order of values matters, because the narrow copies are found by a string's
// place in it. A name given twice is kept twice, and lookups take the first.
struct VersionStrings {
    uint16_t language = 0x0409;
    uint16_t codePage = 0x04b0;
    std::vector<std::pair<std::wstring, std::wstring>> values;
    // Empty means that fixedInfoOf falls back to the FileVersion string.
    std::wstring fixedFileVersion;
    std::wstring fixedProductVersion;
    DWORD fileOS = VOS_NT_WINDOWS32;
};

// "a.b.c.d" as the two 32-bit halves; missing or unreadable parts are 0.
void versionNumbers(const std::wstring& text, DWORD& ms, DWORD& ls) {
    // Scanning stops at the first part that does not fit, and the rest keep their zeros: "6.10"
    // gives ms 0x0006000A and ls 0.
    unsigned parts[4] = {0, 0, 0, 0};
    std::swscanf(text.c_str(), L"%u.%u.%u.%u", &parts[0], &parts[1], &parts[2], &parts[3]);
    // Each part keeps its low 16 bits only, so 65537 would count as 1.
    ms = ((parts[0] & 0xFFFFu) << 16) | (parts[1] & 0xFFFFu);
    ls = ((parts[2] & 0xFFFFu) << 16) | (parts[3] & 0xFFFFu);
}

// The case must match here, unlike in findString. The pointer leads into strings and lasts only as
// long as they do.
const std::wstring* stringValue(const VersionStrings& strings, const wchar_t* name) {
    for (const auto& kv : strings.values)
        if (kv.first == name)
            return &kv.second;
    return nullptr;
}

std::string ansiOf(const std::wstring& text) {
    const int length =
        WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    // The length includes the NUL, so 1 is an empty text and 0 a failed conversion; both give an
    // empty result.
    if (length <= 1)
        return std::string();
    std::string out(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, &out[0], length, nullptr, nullptr);
    // Drops the NUL that the conversion wrote.
    out.resize(static_cast<size_t>(length) - 1);
    return out;
}

VS_FIXEDFILEINFO fixedInfoOf(const VersionStrings& strings) {
    // Fields not set below, such as the date and the file flags, stay 0.
    VS_FIXEDFILEINFO info{};
    info.dwSignature = VS_FFI_SIGNATURE;
    info.dwStrucVersion = VS_FFI_STRUCVERSION;
    const std::wstring* file = stringValue(strings, L"FileVersion");
    const std::wstring* product = stringValue(strings, L"ProductVersion");
    // The fixed line wins over the string, which may hold free text. With neither, the version is
    // 0.0.0.0.
    versionNumbers(!strings.fixedFileVersion.empty() ? strings.fixedFileVersion
                                                     : (file ? *file : std::wstring()),
                   info.dwFileVersionMS, info.dwFileVersionLS);
    versionNumbers(!strings.fixedProductVersion.empty() ? strings.fixedProductVersion
                                                        : (product ? *product : std::wstring()),
                   info.dwProductVersionMS, info.dwProductVersionLS);
    info.dwFileFlagsMask = VS_FFI_FILEFLAGSMASK;
    info.dwFileOS = strings.fileOS;
    info.dwFileType = VFT_DLL;
    return info;
}

VersionStrings parseLines(const std::string& text) {
    VersionStrings out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        // The last line may lack its newline; at then passes the end and the loop stops.
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        // Only the first "=" splits, so "Comments=a=b" has the value "a=b".
        const size_t eq = line.find('=');
        if (eq == std::string::npos || eq == 0)
            continue;
        const std::wstring name = platform::fromUtf8(line.substr(0, eq));
        const std::wstring value = platform::fromUtf8(line.substr(eq + 1));
        unsigned long translation = 0;
        // "040904b0" gives language 0x0409 and code page 0x04b0. A value of another length fails
        // the test and is kept as an ordinary string.
        if (name == L"Translation" && value.size() == 8 &&
            std::swscanf(value.c_str(), L"%8lx", &translation) == 1) {
            out.language = static_cast<uint16_t>(translation >> 16);
            out.codePage = static_cast<uint16_t>(translation & 0xFFFF);
            continue;
        }
        unsigned long fileOS = 0;
        // Read as hexadecimal: "40004" is VOS_NT_WINDOWS32, the default. A value that is no number
        // becomes a string.
        if (name == L"FileOS" && std::swscanf(value.c_str(), L"%lx", &fileOS) == 1) {
            out.fileOS = static_cast<DWORD>(fileOS);
            continue;
        }
        if (name == L"FixedFileVersion" || name == L"FixedProductVersion") {
            (name == L"FixedFileVersion" ? out.fixedFileVersion : out.fixedProductVersion) = value;
            continue;
        }
        out.values.emplace_back(name, value);
    }
    return out;
}

std::vector<BYTE> makeBlock(const VersionStrings& strings, bool narrow) {
    // Leaves room for the header, which is written last, when size and count are known.
    std::vector<BYTE> block(kStringsStart);
    const VS_FIXEDFILEINFO fixed = fixedInfoOf(strings);
    std::memcpy(block.data() + sizeof(BlockHeader), &fixed, sizeof(fixed));
    // Works with offsets, since each resize may move the block. The extra unit copied is the NUL.
    auto putUnits = [&block](const std::wstring& text) {
        const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
        const size_t at = block.size();
        block.resize(at + bytes);
        std::memcpy(block.data() + at, text.c_str(), bytes);
    };
    for (const auto& kv : strings.values) {
        // For the name "A" and the value "xyz" the counts are 2 and 4, and six units follow.
        const uint32_t counts[2] = {static_cast<uint32_t>(kv.first.size() + 1),
                                    static_cast<uint32_t>(kv.second.size() + 1)};
        const size_t at = block.size();
        block.resize(at + sizeof(counts));
        std::memcpy(block.data() + at, counts, sizeof(counts));
        putUnits(kv.first);
        putUnits(kv.second);
    }
    // block.size() is read before the narrow copies are added; taken later, it would no longer
    // mark where they start.
    BlockHeader header{kMagic, static_cast<uint32_t>(block.size()), strings.language,
                       strings.codePage, static_cast<uint32_t>(strings.values.size())};
    std::memcpy(block.data(), &header, sizeof(header));
    // A wide block runs over an empty list. A value that converts to nothing still leaves its NUL,
    // so each text keeps the place of its wide string.
    for (const auto& kv : narrow ? strings.values : decltype(strings.values)()) {
        const std::string value = ansiOf(kv.second);
        block.insert(block.end(), value.begin(), value.end());
        block.push_back(0);
    }
    return block;
}

// Reads the file and builds the block anew on each call, so the size call and the data call agree
// as long as the file and the narrow flag are the same.
bool blockOf(LPCWSTR fileName, std::vector<BYTE>& block, bool narrow = false) {
    std::string host;
    // A null name, a path that cannot be mapped and a file that cannot be opened all end as -1 and
    // share one error.
    const int fd = fileName && platform::toHostPath(fileName, host)
                       ? ::open(host.c_str(), O_RDONLY | O_CLOEXEC)
                       : -1;
    if (fd < 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    std::string text;
    const bool found = findVersionSection(fd, text);
    ::close(fd);
    if (!found) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return false;
    }
    block = makeBlock(parseLines(text), narrow);
    return true;
}

// The string value's units inside the block, or null; index is the string's place.
const wchar_t* findString(const BYTE* block, const std::wstring& name, UINT& units,
                          uint32_t* index = nullptr) {
    BlockHeader header;
    // Copied out, as are the counts below, because the caller's buffer need not be aligned for
    // them.
    std::memcpy(&header, block, sizeof(header));
    size_t at = kStringsStart;
    // The 8 bytes are the pair of counts, which must lie within the wide part before they are
    // read.
    for (uint32_t i = 0; i < header.count && at + 8 <= header.size; ++i) {
        uint32_t counts[2];
        std::memcpy(counts, block + at, sizeof(counts));
        const auto* key = reinterpret_cast<const wchar_t*>(block + at + 8);
        // The name's count includes its NUL, so this lands on the first unit of the value.
        const wchar_t* value = key + counts[0];
        // Moves to the next string: counts of 2 and 4 advance by 8 bytes and six units. If that
        // passes the end, the string is not read.
        at += 8 + (size_t(counts[0]) + counts[1]) * sizeof(wchar_t);
        if (at > header.size)
            return nullptr;
        if (platform::equalsNoCase(key, name)) {
            units = counts[1];
            if (index)
                *index = i;
            return value;
        }
    }
    return nullptr;
}

bool startsWithNoCase(const std::wstring& text, const std::wstring& prefix) {
    return text.size() >= prefix.size() &&
           platform::equalsNoCase(text.substr(0, prefix.size()), prefix);
}

// The block into the caller's buffer: a short buffer gets what fits, as Windows does; the
// header says how much is whole.
BOOL copyBlock(LPCWSTR fileName, DWORD length, LPVOID data, bool narrow) {
    if (!data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<BYTE> block;
    if (!blockOf(fileName, block, narrow))
        return FALSE;
    // Never copies more than the caller's length or the block holds.
    std::memcpy(data, block.data(), std::min<size_t>(length, block.size()));
    if (length < block.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    return TRUE;
}

}  // namespace

extern "C" DWORD GetFileVersionInfoSizeW(LPCWSTR fileName, LPDWORD handle) {
    // Cleared even when the call fails; GetFileVersionInfoW takes no notice of the value passed
    // back to it.
    if (handle)
        *handle = 0;
    std::vector<BYTE> block;
    // Counts no narrow copies, so this size suits GetFileVersionInfoW; the A form's block is
    // longer as soon as there is a string.
    if (!blockOf(fileName, block))
        return 0;
    return static_cast<DWORD>(block.size());
}

extern "C" BOOL GetFileVersionInfoW(LPCWSTR fileName, DWORD, DWORD length, LPVOID data) {
    return copyBlock(fileName, length, data, false);
}

extern "C" BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, UINT* length) {
    // Cleared first, so a failed query leaves null and 0. A found answer points into the caller's
    // block and is good only while that block is.
    if (buffer)
        *buffer = nullptr;
    if (length)
        *length = 0;
    if (!block || !subBlock || !buffer || !length)
        return FALSE;
    const auto* bytes = static_cast<const BYTE*>(block);
    BlockHeader header;
    std::memcpy(&header, bytes, sizeof(header));
    if (header.magic != kMagic)
        return FALSE;
    const std::wstring path(subBlock);
    if (path == L"\\" || path.empty()) {
        *buffer = const_cast<BYTE*>(bytes) + sizeof(BlockHeader);
        *length = sizeof(VS_FIXEDFILEINFO);
        return TRUE;
    }
    // Two 16-bit numbers, the language first, read straight from the header.
    if (platform::equalsNoCase(path, L"\\VarFileInfo\\Translation")) {
        *buffer = const_cast<BYTE*>(bytes) + offsetof(BlockHeader, language);
        *length = 4;
        return TRUE;
    }
    // Eight hexadecimal digits and the NUL.
    wchar_t translation[9];
    std::swprintf(translation, 9, L"%04x%04x", header.language, header.codePage);
    // For the default translation this is "\StringFileInfo\040904b0\". The comparison ignores
    // case, so a path with "040904B0" matches too; another translation finds nothing.
    const std::wstring prefix = std::wstring(L"\\StringFileInfo\\") + translation + L"\\";
    if (!startsWithNoCase(path, prefix))
        return FALSE;
    UINT units = 0;
    // What follows the prefix is the string's name. The length handed back counts units, not
    // bytes, with the NUL.
    const wchar_t* value = findString(bytes, path.substr(prefix.size()), units);
    if (!value)
        return FALSE;
    *buffer = const_cast<wchar_t*>(value);
    *length = units;
    return TRUE;
}

namespace {

bool wideOf(LPCSTR text, std::wstring& wide) {
    if (!text)
        return false;
    // The count includes the NUL, so an empty text gives 1 and succeeds with an empty result.
    const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (length <= 0)
        return false;
    wide.assign(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], length);
    wide.resize(static_cast<size_t>(length) - 1);
    return true;
}

}  // namespace

extern "C" DWORD GetFileVersionInfoSizeA(LPCSTR fileName, LPDWORD handle) {
    if (handle)
        *handle = 0;
    std::wstring wide;
    std::vector<BYTE> block;
    if (!wideOf(fileName, wide)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Asks for the narrow copies, so that the size covers the longer block GetFileVersionInfoA
    // writes.
    if (!blockOf(wide.c_str(), block, true))
        return 0;
    return static_cast<DWORD>(block.size());
}

extern "C" BOOL GetFileVersionInfoA(LPCSTR fileName, DWORD, DWORD length, LPVOID data) {
    std::wstring wide;
    if (!wideOf(fileName, wide)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return copyBlock(wide.c_str(), length, data, true);
}

// The wide answer, then for a string its narrow copy: the index-th text after the wide part.
extern "C" BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, UINT* length) {
    std::wstring wide;
    // The wide form also checks the pointers and clears the outputs, so they can be used freely
    // after this.
    if (!wideOf(subBlock, wide) || !VerQueryValueW(block, wide.c_str(), buffer, length))
        return FALSE;
    const auto* bytes = static_cast<const BYTE*>(block);
    BlockHeader header;
    std::memcpy(&header, bytes, sizeof(header));
    const BYTE* value = static_cast<const BYTE*>(*buffer);
    // Strings lie from offset 68 up to header.size; the translation at 8 and the fixed information
    // at 16 come before and need no conversion.
    if (value < bytes + kStringsStart || value >= bytes + header.size)
        return TRUE;  // the fixed information or the translation
    UINT units = 0;
    uint32_t index = 0;
    // The wide query found a string, so the path has its prefix and the name follows the last
    // backslash.
    const size_t slash = wide.rfind(L'\\');
    // Run again only for the string's place; its value and units are already known.
    findString(bytes, wide.substr(slash + 1), units, &index);
    // The texts after the wide part exist only in a block made with narrow set, as
    // GetFileVersionInfoA does.
    const char* text = reinterpret_cast<const char*>(bytes + header.size);
    // Steps over one NUL-terminated text per turn: index 2 skips two and stops at the third.
    for (uint32_t i = 0; i < index; ++i)
        text += std::strlen(text) + 1;
    *buffer = const_cast<char*>(text);
    *length = static_cast<UINT>(std::strlen(text) + 1);
    return TRUE;
}

namespace {

// Enters both the W and the A forms under the one module name.
platform::SystemModuleRegistrar g_version(
    L"version.dll", {{"GetFileVersionInfoSizeW", reinterpret_cast<void*>(&GetFileVersionInfoSizeW)},
                     {"GetFileVersionInfoW", reinterpret_cast<void*>(&GetFileVersionInfoW)},
                     {"VerQueryValueW", reinterpret_cast<void*>(&VerQueryValueW)},
                     {"GetFileVersionInfoSizeA", reinterpret_cast<void*>(&GetFileVersionInfoSizeA)},
                     {"GetFileVersionInfoA", reinterpret_cast<void*>(&GetFileVersionInfoA)},
                     {"VerQueryValueA", reinterpret_cast<void*>(&VerQueryValueA)}});

}  // namespace
