#include "platform/module/resources.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/core/elfsections.h"
#include "platform/module/imageviews.h"

namespace platform {

namespace {

constexpr char kResourceSectionName[] = ".qivs_rsrc";
constexpr size_t kLargestResourceSection = 64u << 20;

bool isId(LPCWSTR key) {
    return reinterpret_cast<uintptr_t>(key) < 0x10000;
}

WORD idOf(LPCWSTR key) {
    return static_cast<WORD>(reinterpret_cast<uintptr_t>(key));
}

// Names compare with the C locale's letters upper-cased, as the directory keeps them.
wchar_t upper(wchar_t c) {
    return c >= L'a' && c <= L'z' ? c - L'a' + L'A' : c;
}

// Reads a record at an offset of the section; false when it runs past the section's end.
template <typename Record>
bool recordAt(const ResourceSection& section, uint64_t offset, Record& out) {
    if (offset > section.size || sizeof(Record) > section.size - offset)
        return false;
    std::memcpy(&out, section.base + section.offset + offset, sizeof(Record));
    return true;
}

// True when the counted name at offset equals key (a name, compared without case).
bool nameEquals(const ResourceSection& section, DWORD offset, LPCWSTR key) {
    WORD length = 0;
    if (!recordAt(section, offset, length) || offset + 2 + uint64_t(length) * 2 > section.size)
        return false;
    const BYTE* units = section.base + section.offset + offset + 2;
    for (WORD i = 0; i < length; ++i) {
        char16_t unit;
        std::memcpy(&unit, units + 2 * i, sizeof(unit));
        if (key[i] == 0 || upper(static_cast<wchar_t>(unit)) != upper(key[i]))
            return false;
    }
    return key[length] == 0;
}

// The entry of the directory at offset that matches key; false when none does or the
// directory leaves the section.
bool findEntry(const ResourceSection& section, DWORD offset, LPCWSTR key,
               IMAGE_RESOURCE_DIRECTORY_ENTRY& out) {
    IMAGE_RESOURCE_DIRECTORY directory;
    if (!recordAt(section, offset, directory))
        return false;
    const DWORD count = DWORD(directory.NumberOfNamedEntries) + directory.NumberOfIdEntries;
    const uint64_t entries = uint64_t(offset) + sizeof(directory);
    if (entries + uint64_t(count) * sizeof(out) > section.size)
        return false;
    for (DWORD i = 0; i < count; ++i) {
        recordAt(section, entries + i * sizeof(out), out);
        const bool named = (out.Name & IMAGE_RESOURCE_NAME_IS_STRING) != 0;
        if (key == nullptr)
            return true;  // the first one
        if (isId(key)
                ? (!named && out.Name == idOf(key))
                : (named && nameEquals(section, out.Name & ~IMAGE_RESOURCE_NAME_IS_STRING, key)))
            return true;
    }
    return false;
}

// The subdirectory an entry leads to; false when it leads to data.
bool subdirectory(const IMAGE_RESOURCE_DIRECTORY_ENTRY& entry, DWORD& offset) {
    if (!(entry.OffsetToData & IMAGE_RESOURCE_DATA_IS_DIRECTORY))
        return false;
    offset = entry.OffsetToData & ~IMAGE_RESOURCE_DATA_IS_DIRECTORY;
    return true;
}

}  // namespace

bool resourceSectionOf(HMODULE module, ResourceSection& out) {
    const BYTE* directory = nullptr;
    DWORD size = 0;
    if (!resourceDirectoryOf(module, directory, size))
        return false;
    out.base = reinterpret_cast<const BYTE*>(module);
    out.offset = static_cast<DWORD>(directory - out.base);
    out.size = size;
    return true;
}

bool readResourceSection(const std::string& hostPath, std::vector<BYTE>& bytes,
                         ResourceSection& out) {
    const int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ElfSections sections;
    const Elf64_Shdr* found = sections.read(fd) ? sections.find(kResourceSectionName) : nullptr;
    const bool read = found && found->sh_type != SHT_NOBITS && found->sh_addr != 0 &&
                      found->sh_addr + found->sh_size <= 0xFFFFFFFFu &&
                      sections.contents(*found, bytes, kLargestResourceSection);
    ::close(fd);
    if (!read)
        return false;
    out.base = bytes.data();
    out.offset = 0;
    out.size = static_cast<DWORD>(bytes.size());
    out.linkAddress = static_cast<DWORD>(found->sh_addr);
    return true;
}

bool findResourceData(const ResourceSection& section, LPCWSTR type, LPCWSTR name, const BYTE*& data,
                      DWORD& size) {
    data = nullptr;
    size = 0;
    IMAGE_RESOURCE_DIRECTORY_ENTRY entry;
    IMAGE_RESOURCE_DATA_ENTRY record;
    DWORD names = 0;
    DWORD languages = 0;
    if (!type || !name || !findEntry(section, 0, type, entry) || !subdirectory(entry, names) ||
        !findEntry(section, names, name, entry) || !subdirectory(entry, languages) ||
        !findEntry(section, languages, nullptr, entry) ||
        (entry.OffsetToData & IMAGE_RESOURCE_DATA_IS_DIRECTORY) ||
        !recordAt(section, entry.OffsetToData, record))
        return false;
    // The data must lie inside the section, as offsets from the module's base.
    const DWORD address = section.address();
    if (record.OffsetToData < address ||
        uint64_t(record.OffsetToData - address) + record.Size > section.size)
        return false;
    data = section.base + section.offset + (record.OffsetToData - address);
    size = record.Size;
    return true;
}

}  // namespace platform
