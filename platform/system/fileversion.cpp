// Version resources (version.dll). A module built for the stand-in carries its version
// strings as "name=value" lines in the ELF section ".qivs_version" (cmake: qivs_module_version);
// GetFileVersionInfoW lays them out in a block of our own that VerQueryValueW reads with
// Windows' sub-block paths. Every block has the one translation 0409/04b0 unless the lines
// give "Translation=llllcccc".
#include <elf.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <windows.h>

#include "platform/core/root.h"
#include "platform/core/text.h"
#include "platform/module/module.h"

namespace {

constexpr char kSectionName[] = ".qivs_version";
constexpr uint32_t kMagic = 0x52455651;  // "QVER"

// The block: this header, then per string a pair of counts (units with the NUL) followed by
// the name's and the value's wchar_t units.
struct BlockHeader {
    uint32_t magic;
    uint32_t size;
    uint16_t language;
    uint16_t codePage;
    uint32_t count;
};
static_assert(sizeof(BlockHeader) == 16, "BlockHeader");

// Reads size bytes at offset of an open file; false when the file is shorter.
bool readAt(std::ifstream& in, uint64_t offset, void* out, size_t size) {
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(static_cast<char*>(out), static_cast<std::streamsize>(size));
    return in.good() || (in.eof() && static_cast<size_t>(in.gcount()) == size);
}

// The text of the section in a 64-bit little-endian ELF file; only its headers and the
// section are read. False when there is none.
bool findVersionSection(std::ifstream& in, std::string& text) {
    Elf64_Ehdr header;
    if (!readAt(in, 0, &header, sizeof(header)) ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB ||
        header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shstrndx >= header.e_shnum)
        return false;
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    if (!readAt(in, header.e_shoff, sections.data(), sections.size() * sizeof(Elf64_Shdr)))
        return false;
    const Elf64_Shdr& names = sections[header.e_shstrndx];
    for (const Elf64_Shdr& section : sections) {
        char name[sizeof(kSectionName)] = {};
        if (!readAt(in, names.sh_offset + section.sh_name, name, sizeof(name)) ||
            std::memcmp(name, kSectionName, sizeof(kSectionName)) != 0)
            continue;
        if (section.sh_size > (1u << 20))
            return false;
        text.assign(section.sh_size, '\0');
        if (!readAt(in, section.sh_offset, &text[0], text.size()))
            return false;
        text.resize(std::strlen(text.c_str()));
        return true;
    }
    return false;
}

struct VersionStrings {
    uint16_t language = 0x0409;
    uint16_t codePage = 0x04b0;
    std::vector<std::pair<std::wstring, std::wstring>> values;
};

VersionStrings parseLines(const std::string& text) {
    VersionStrings out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        const size_t eq = line.find('=');
        if (eq == std::string::npos || eq == 0)
            continue;
        const std::wstring name = platform::fromUtf8(line.substr(0, eq));
        const std::wstring value = platform::fromUtf8(line.substr(eq + 1));
        unsigned long translation = 0;
        if (name == L"Translation" && value.size() == 8 &&
            std::swscanf(value.c_str(), L"%8lx", &translation) == 1) {
            out.language = static_cast<uint16_t>(translation >> 16);
            out.codePage = static_cast<uint16_t>(translation & 0xFFFF);
            continue;
        }
        out.values.emplace_back(name, value);
    }
    return out;
}

std::vector<BYTE> makeBlock(const VersionStrings& strings) {
    std::vector<BYTE> block(sizeof(BlockHeader));
    auto putUnits = [&block](const std::wstring& text) {
        const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
        const size_t at = block.size();
        block.resize(at + bytes);
        std::memcpy(block.data() + at, text.c_str(), bytes);
    };
    for (const auto& kv : strings.values) {
        const uint32_t counts[2] = {static_cast<uint32_t>(kv.first.size() + 1),
                                    static_cast<uint32_t>(kv.second.size() + 1)};
        const size_t at = block.size();
        block.resize(at + sizeof(counts));
        std::memcpy(block.data() + at, counts, sizeof(counts));
        putUnits(kv.first);
        putUnits(kv.second);
    }
    BlockHeader header{kMagic, static_cast<uint32_t>(block.size()), strings.language,
                       strings.codePage, static_cast<uint32_t>(strings.values.size())};
    std::memcpy(block.data(), &header, sizeof(header));
    return block;
}

bool blockOf(LPCWSTR fileName, std::vector<BYTE>& block) {
    std::string host;
    std::ifstream in;
    if (fileName && platform::toHostPath(fileName, host))
        in.open(host, std::ios::binary);
    if (!in) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    std::string text;
    if (!findVersionSection(in, text)) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return false;
    }
    block = makeBlock(parseLines(text));
    return true;
}

// The string value's units inside the block, or null.
const wchar_t* findString(const BYTE* block, const std::wstring& name, UINT& units) {
    BlockHeader header;
    std::memcpy(&header, block, sizeof(header));
    size_t at = sizeof(BlockHeader);
    for (uint32_t i = 0; i < header.count && at + 8 <= header.size; ++i) {
        uint32_t counts[2];
        std::memcpy(counts, block + at, sizeof(counts));
        const auto* key = reinterpret_cast<const wchar_t*>(block + at + 8);
        const wchar_t* value = key + counts[0];
        at += 8 + (size_t(counts[0]) + counts[1]) * sizeof(wchar_t);
        if (at > header.size)
            return nullptr;
        if (platform::equalsNoCase(key, name)) {
            units = counts[1];
            return value;
        }
    }
    return nullptr;
}

bool startsWithNoCase(const std::wstring& text, const std::wstring& prefix) {
    return text.size() >= prefix.size() &&
           platform::equalsNoCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace

extern "C" DWORD GetFileVersionInfoSizeW(LPCWSTR fileName, LPDWORD handle) {
    if (handle)
        *handle = 0;
    std::vector<BYTE> block;
    if (!blockOf(fileName, block))
        return 0;
    return static_cast<DWORD>(block.size());
}

extern "C" BOOL GetFileVersionInfoW(LPCWSTR fileName, DWORD, DWORD length, LPVOID data) {
    if (!data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<BYTE> block;
    if (!blockOf(fileName, block))
        return FALSE;
    // A short buffer gets what fits, as Windows does; the header says how much is whole.
    std::memcpy(data, block.data(), std::min<size_t>(length, block.size()));
    if (length < block.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    return TRUE;
}

extern "C" BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, UINT* length) {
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
    if (platform::equalsNoCase(path, L"\\VarFileInfo\\Translation")) {
        *buffer = const_cast<BYTE*>(bytes) + offsetof(BlockHeader, language);
        *length = 4;
        return TRUE;
    }
    wchar_t translation[9];
    std::swprintf(translation, 9, L"%04x%04x", header.language, header.codePage);
    const std::wstring prefix = std::wstring(L"\\StringFileInfo\\") + translation + L"\\";
    if (!startsWithNoCase(path, prefix))
        return FALSE;
    UINT units = 0;
    const wchar_t* value = findString(bytes, path.substr(prefix.size()), units);
    if (!value)
        return FALSE;
    *buffer = const_cast<wchar_t*>(value);
    *length = units;
    return TRUE;
}

namespace {

platform::SystemModuleRegistrar g_version(
    L"version.dll", {{"GetFileVersionInfoSizeW", reinterpret_cast<void*>(&GetFileVersionInfoSizeW)},
                     {"GetFileVersionInfoW", reinterpret_cast<void*>(&GetFileVersionInfoW)},
                     {"VerQueryValueW", reinterpret_cast<void*>(&VerQueryValueW)}});

}  // namespace
