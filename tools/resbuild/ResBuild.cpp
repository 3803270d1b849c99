// resbuild: a module's resources from their readable source.
//   resbuild compile SOURCE OUT.c   the resource directory as the C source of the section
//                                   ".qivs_rsrc", its data entries counting from the section
//   resbuild patch MODULE           after the link: the data entries made to count from the
//                                   module's base (the section's link address; modules are
//                                   linked at 0)
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "platform/core/elfsections.h"
#include "tools/resbuild/ResourceDirectory.h"
#include "tools/resbuild/ResourceSource.h"

namespace {

constexpr char kSection[] = ".qivs_rsrc";
// 16u << 20 is 16 MiB (16,777,216 bytes), passed as the limit when patch reads the section's
// contents.
constexpr size_t kLargestSection = 16u << 20;

// Parsing and layout finish before the output is opened, so a LayoutError, which passes up to
// main, leaves an earlier output file as it was.
int compile(const std::string& source, const std::string& output) {
    std::ifstream in(source, std::ios::binary);
    if (!in) {
        std::cerr << "resbuild: cannot read " << source << "\n";
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    const std::vector<uint8_t> directory =
        resbuild::layOutDirectory(resbuild::parseResources(text.str(), source));
    std::ostringstream c;
    // "used" keeps the compiler from dropping an array nothing refers to; aligned(8) carries the
    // directory's own 8-byte data alignment over to memory.
    c << "/* The resource directory of " << source << " (resbuild). */\n"
      << "__attribute__((section(\"" << kSection << "\"), used, aligned(8)))\n"
      << "static const unsigned char qivs_rsrc[" << directory.size() << "] = {";
    for (size_t i = 0; i < directory.size(); ++i) {
        // One byte prints as five characters such as "0x0a," plus the terminating null, so eight
        // are enough.
        char hex[8];
        std::snprintf(hex, sizeof(hex), "0x%02x,", directory[i]);
        c << (i % 16 == 0 ? "\n    " : " ") << hex;
    }
    c << "\n};\n";
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out << c.str();
    // Closing flushes what is still buffered, so a late write error, such as a full disk, shows in
    // the stream state tested next.
    out.close();
    if (!out) {
        std::cerr << "resbuild: cannot write " << output << "\n";
        return 1;
    }
    return 0;
}

int patch(const std::string& module) {
    const int fd = ::open(module.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        std::cerr << "resbuild: cannot open " << module << "\n";
        return 1;
    }
    platform::ElfSections sections;
    const Elf64_Shdr* section = sections.read(fd) ? sections.find(kSection) : nullptr;
    std::vector<uint8_t> bytes;
    // A section without SHF_ALLOC takes no place in the loaded module, so its sh_addr would be no
    // base to add.
    if (!section || !(section->sh_flags & SHF_ALLOC) ||
        !sections.contents(*section, bytes, kLargestSection) || bytes.empty()) {
        std::cerr << "resbuild: " << module << " has no " << kSection << " section\n";
        ::close(fd);
        return 1;
    }
    const resbuild::Patch done = resbuild::patchDataEntries(bytes, section->sh_addr);
    // An AlreadyDone result skips the write and counts as success, so a repeated run leaves the
    // file's bytes alone. Otherwise the whole section goes back to its file offset, which is
    // separate from sh_addr, and a short write counts as failure.
    bool written =
        done == resbuild::Patch::AlreadyDone ||
        ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(section->sh_offset)) ==
            static_cast<ssize_t>(bytes.size());
    // close stands first in the condition so that it runs even when the write failed.
    written = ::close(fd) == 0 && written;
    if (!written) {
        std::cerr << "resbuild: cannot write " << module << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    try {
        if (command == "compile" && argc == 4)
            return compile(argv[2], argv[3]);
        if (command == "patch" && argc == 3)
            return patch(argv[2]);
    } catch (const std::exception& e) {
        // Failures while working return 1; falling out of the try block, on an unknown command or
        // a wrong argument count, returns 2.
        std::cerr << "resbuild: " << e.what() << "\n";
        return 1;
    }
    std::cerr << "usage: resbuild compile SOURCE OUT.c | resbuild patch MODULE\n";
    return 2;
}
