/*
 * Loads the section headers and name table of an ELF file into memory, then answers lookups from
 * them and reads section bytes from the file on demand. A successful read must come first, and its
 * descriptor must stay open, since only its number is kept. A failed read leaves no sections, so
 * find answers null.
 */
#include "platform/core/elfsections.h"

#include <unistd.h>

#include <cstring>

namespace platform {

namespace {

constexpr size_t kMostSections = 4096;
constexpr size_t kMostNameBytes = 1u << 20;

}  // namespace

bool readFileAt(int fd, uint64_t offset, void* out, size_t size) {
    auto* bytes = static_cast<char*>(out);
    while (size > 0) {
        const ssize_t got = ::pread(fd, bytes, size, static_cast<off_t>(offset));
        // End of file gives 0 here, so a range cut short fails instead of looping forever.
        if (got <= 0)
            return false;
        bytes += got;
        offset += static_cast<uint64_t>(got);
        size -= static_cast<size_t>(got);
    }
    return true;
}

bool ElfSections::read(int fd) {
    fd_ = fd;
    sections_.clear();
    names_.clear();
    Elf64_Ehdr header;
    // The name section's index must lie below the section count, which also refuses a count of
    // zero and keeps the lookup below in range.
    if (!readFileAt(fd, 0, &header, sizeof(header)) ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB ||
        header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shnum > kMostSections ||
        header.e_shstrndx >= header.e_shnum)
        return false;
    sections_.resize(header.e_shnum);
    if (!readFileAt(fd, header.e_shoff, sections_.data(), sections_.size() * sizeof(Elf64_Shdr))) {
        sections_.clear();
        return false;
    }
    const Elf64_Shdr& names = sections_[header.e_shstrndx];
    if (names.sh_type == SHT_NOBITS || names.sh_size > kMostNameBytes) {
        sections_.clear();
        return false;
    }
    names_.assign(names.sh_size, '\0');
    if (!readFileAt(fd, names.sh_offset, &names_[0], names_.size())) {
        sections_.clear();
        names_.clear();
        return false;
    }
    return true;
}

const Elf64_Shdr* ElfSections::find(const char* name) const {
    const size_t length = std::strlen(name);
    for (const Elf64_Shdr& section : sections_) {
        // The terminating zero is compared too: ".text" compares six bytes, so ".text.hot" does
        // not match.
        if (section.sh_name < names_.size() && names_.size() - section.sh_name > length &&
            names_.compare(section.sh_name, length + 1, name, length + 1) == 0)
            return &section;
    }
    return nullptr;
}

bool ElfSections::contents(const Elf64_Shdr& section, std::vector<uint8_t>& out,
                           size_t limit) const {
    out.clear();
    if (section.sh_type == SHT_NOBITS)
        return true;
    if (section.sh_size > limit)
        return false;
    out.resize(section.sh_size);
    return readFileAt(fd_, section.sh_offset, out.data(), out.size());
}

bool ElfSections::part(const Elf64_Shdr& section, uint64_t offset, void* out, size_t size) const {
    // Subtracting avoids the overflow offset + size could have: in a 20-byte section, offset 8
    // leaves 12, so size 16 fails.
    if (section.sh_type == SHT_NOBITS || offset > section.sh_size ||
        size > section.sh_size - offset)
        return false;
    return readFileAt(fd_, section.sh_offset + offset, out, size);
}

}  // namespace platform
