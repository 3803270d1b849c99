// The section headers of a 64-bit little-endian ELF file, read through an open descriptor:
// where the platform finds a module's own sections (resources, the import view) and the build
// tool that patches them. No dependency on the rest of the platform.
#pragma once

#include <elf.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class ElfSections {
  public:
    // False when fd is no such file or its section headers or names run past its end.
    bool read(int fd);
    // The section of that name, or null.
    const Elf64_Shdr* find(const char* name) const;
    const std::vector<Elf64_Shdr>& all() const { return sections_; }
    // The file bytes of a section (none for SHT_NOBITS); false past the file's end or above
    // limit bytes.
    bool contents(const Elf64_Shdr& section, std::vector<uint8_t>& out, size_t limit) const;
    // size bytes of a section's file bytes from offset into it; false past the section's end.
    bool part(const Elf64_Shdr& section, uint64_t offset, void* out, size_t size) const;

  private:
    int fd_ = -1;
    std::vector<Elf64_Shdr> sections_;
    std::string names_;
};

// Reads size bytes at offset; false when the file is shorter.
bool readFileAt(int fd, uint64_t offset, void* out, size_t size);

}  // namespace platform
