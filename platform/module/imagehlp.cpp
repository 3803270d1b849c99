// imagehlp.dll: the PE-form directories of our modules' images. ELF has neither, so a module
// carries its resource directory ready made (section ".qivs_rsrc", cmake:
// qivs_module_resources) and reserves zero-filled room (".qivs_idata", cmake:
// qivs_import_view) in which the import view is laid out on first request: per virtual system
// module an import descriptor, an import address table holding the current values of the
// module's import slots (the GOT entries the dynamic linker filled for functions that module
// exports) and the parallel lookup table with the hint/name entries. The sections are found
// through the file's section headers; every offset counts from the module's base, which is
// its link address 0.
#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <imagehlp.h>
#include <windows.h>

#include "platform/core/elfsections.h"
#include "platform/core/export.h"
#include "platform/core/text.h"
#include "platform/memory/protection.h"
#include "platform/module/imageviews.h"
#include "platform/module/module.h"
#include "platform/text/codepage.h"

namespace platform {

namespace {

constexpr char kResourceSection[] = ".qivs_rsrc";
constexpr char kImportSection[] = ".qivs_idata";
constexpr size_t kLargestTable = 16u << 20;

#if defined(__x86_64__)
constexpr uint32_t kJumpSlot = R_X86_64_JUMP_SLOT;
constexpr uint32_t kGlobalData = R_X86_64_GLOB_DAT;
#elif defined(__aarch64__)
constexpr uint32_t kJumpSlot = R_AARCH64_JUMP_SLOT;
constexpr uint32_t kGlobalData = R_AARCH64_GLOB_DAT;
#endif

// An import slot of the image: the function it is bound to and its offset from the base.
struct SlotReference {
    std::string function;
    uint64_t offset;
};

// A section of the image, by its offset from the base; size 0 when there is none.
struct ImageRange {
    DWORD offset = 0;
    DWORD size = 0;
};

// What was read of a mapped module's file, and its import view once laid out.
struct ImageFacts {
    ImageRange resources;
    ImageRange importRoom;
    std::vector<SlotReference> slots;
    bool viewBuilt = false;
    DWORD viewBytes = 0;       // of the room the view uses
    DWORD directoryBytes = 0;  // its descriptors, the last (empty) one too
    // Import-address-table entries of the view (offsets) and the slots each stands for.
    std::map<uint64_t, std::vector<uint64_t>> entries;
};

// By module base, under the loader's lock.
std::map<HMODULE, ImageFacts>& imageFacts() {
    static auto* facts = new std::map<HMODULE, ImageFacts>;
    return *facts;
}

bool rangeOf(const Elf64_Shdr* section, uint64_t requiredFlags, ImageRange& out) {
    if (!section || (section->sh_flags & requiredFlags) != requiredFlags || section->sh_size == 0 ||
        section->sh_addr + section->sh_size > 0xFFFFFFFFu)
        return false;
    out.offset = static_cast<DWORD>(section->sh_addr);
    out.size = static_cast<DWORD>(section->sh_size);
    return true;
}

// True when [offset, offset + 8) lies in one of the image's GOT sections.
bool inSlotSection(const ElfSections& sections, uint64_t offset) {
    for (const char* name : {".got", ".got.plt"}) {
        const Elf64_Shdr* got = sections.find(name);
        if (got && offset >= got->sh_addr && offset + 8 <= got->sh_addr + got->sh_size &&
            offset % 8 == 0)
            return true;
    }
    return false;
}

// The slot of one relocation when it binds an undefined function through a GOT entry.
void addSlot(const ElfSections& sections, const Elf64_Rela& rela,
             const std::vector<uint8_t>& symbolBytes, const std::vector<uint8_t>& names,
             std::vector<SlotReference>& out) {
    const uint32_t type = ELF64_R_TYPE(rela.r_info);
    const size_t index = ELF64_R_SYM(rela.r_info);
    if ((type != kJumpSlot && type != kGlobalData) || index == 0 ||
        index >= symbolBytes.size() / sizeof(Elf64_Sym) || !inSlotSection(sections, rela.r_offset))
        return;
    Elf64_Sym symbol;
    std::memcpy(&symbol, symbolBytes.data() + index * sizeof(Elf64_Sym), sizeof(symbol));
    if (symbol.st_shndx != SHN_UNDEF || symbol.st_name >= names.size())
        return;
    const char* name = reinterpret_cast<const char*>(names.data()) + symbol.st_name;
    const size_t length = strnlen(name, names.size() - symbol.st_name);
    if (length > 0 && length < names.size() - symbol.st_name)
        out.push_back({std::string(name, length), rela.r_offset});
}

// The slots one relocation table binds to undefined functions.
void readSlots(const ElfSections& sections, const Elf64_Shdr& table,
               std::vector<SlotReference>& out) {
    const auto& all = sections.all();
    if (table.sh_entsize != sizeof(Elf64_Rela) || table.sh_link >= all.size())
        return;
    const Elf64_Shdr& symbols = all[table.sh_link];
    if (symbols.sh_type != SHT_DYNSYM || symbols.sh_entsize != sizeof(Elf64_Sym) ||
        symbols.sh_link >= all.size())
        return;
    std::vector<uint8_t> symbolBytes, names;
    if (!sections.contents(symbols, symbolBytes, kLargestTable) ||
        !sections.contents(all[symbols.sh_link], names, kLargestTable))
        return;
    // Read in blocks: a sanitised program's dynamic relocations run to tens of megabytes.
    constexpr size_t kBlock = 4096;
    std::vector<Elf64_Rela> block(kBlock);
    const uint64_t count = table.sh_size / sizeof(Elf64_Rela);
    for (uint64_t first = 0; first < count; first += kBlock) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(kBlock, count - first));
        if (!sections.part(table, first * sizeof(Elf64_Rela), block.data(), n * sizeof(Elf64_Rela)))
            return;
        for (size_t i = 0; i < n; ++i)
            addSlot(sections, block[i], symbolBytes, names, out);
    }
}

ImageFacts readFacts(const std::string& path) {
    ImageFacts facts;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ElfSections sections;
    if (fd < 0 || !sections.read(fd)) {
        if (fd >= 0)
            ::close(fd);
        return facts;
    }
    rangeOf(sections.find(kResourceSection), SHF_ALLOC, facts.resources);
    if (rangeOf(sections.find(kImportSection), SHF_ALLOC | SHF_WRITE, facts.importRoom)) {
        for (const Elf64_Shdr& section : sections.all())
            if (section.sh_type == SHT_RELA && (section.sh_flags & SHF_ALLOC))
                readSlots(sections, section, facts.slots);
    }
    ::close(fd);
    return facts;
}

// The facts of the module mapped at base, read once; null for anything else.
ImageFacts* factsOf(HMODULE base) {
    auto& all = imageFacts();
    auto it = all.find(base);
    if (it != all.end())
        return &it->second;
    std::string path;
    if (!hostPathOfBase(base, path))
        return nullptr;
    return &all.emplace(base, readFacts(path)).first->second;
}

// The view's functions per system module, each with the slots it is bound through.
using ImportsByModule = std::map<std::wstring, std::map<std::string, std::vector<uint64_t>>>;

ImportsByModule importsOf(const BYTE* base, const ImageFacts& facts) {
    ImportsByModule out;
    for (const SlotReference& slot : facts.slots) {
        void* value = nullptr;
        std::memcpy(&value, base + slot.offset, sizeof(value));
        if (const std::wstring* module = systemModuleExporting(slot.function, value))
            out[*module][slot.function].push_back(slot.offset);
    }
    return out;
}

DWORD align8(DWORD at) {
    return (at + 7) & ~DWORD(7);
}

// Lays the view out in the image's room; false when it does not fit.
class ViewWriter {
  public:
    ViewWriter(BYTE* base, ImageFacts& facts) : base_(base), facts_(facts) {}

    bool write(const ImportsByModule& imports) {
        std::vector<std::string> names;
        DWORD tables = 0;
        DWORD strings = 0;
        for (const auto& module : imports) {
            names.push_back(wideToMultiByte(module.first, CP_ACP));
            strings += static_cast<DWORD>(names.back().size() + 1);
            tables +=
                static_cast<DWORD>(2 * (module.second.size() + 1) * sizeof(IMAGE_THUNK_DATA64));
            for (const auto& function : module.second)
                strings +=
                    static_cast<DWORD>((sizeof(WORD) + function.first.size() + 2) & ~size_t(1));
        }
        const DWORD directory =
            static_cast<DWORD>((imports.size() + 1) * sizeof(IMAGE_IMPORT_DESCRIPTOR));
        const uint64_t total = uint64_t(align8(directory)) + tables + strings;
        if (total > facts_.importRoom.size)
            return false;
        // The room may hold a view of an earlier mapping of the same image (a module that
        // stayed mapped after it was freed, whose facts were forgotten): every table's zero
        // entry at its end is this clearing's.
        std::memset(room(0), 0, std::max<uint64_t>(facts_.viewBytes, total));
        facts_.entries.clear();
        nextTable_ = align8(directory);
        nextString_ = nextTable_ + tables;
        size_t index = 0;
        for (const auto& module : imports) {
            writeModule(index, names[index], module.second);
            ++index;
        }
        facts_.viewBytes = static_cast<DWORD>(total);
        facts_.directoryBytes = directory;
        facts_.viewBuilt = true;
        return true;
    }

  private:
    BYTE* room(DWORD at) { return base_ + facts_.importRoom.offset + at; }
    DWORD offsetOf(DWORD at) const { return facts_.importRoom.offset + at; }

    // A name (after a hint of 0 when withHint), ending on an even offset so that every
    // hint/name entry is aligned.
    DWORD putString(const std::string& text, bool withHint) {
        const DWORD at = nextString_;
        const DWORD start = withHint ? sizeof(WORD) : 0;
        std::memcpy(room(at + start), text.c_str(), text.size() + 1);
        nextString_ += start + static_cast<DWORD>(text.size() + 1);
        nextString_ = (nextString_ + 1) & ~DWORD(1);
        return offsetOf(at);
    }

    void writeModule(size_t index, const std::string& name,
                     const std::map<std::string, std::vector<uint64_t>>& functions) {
        const DWORD count = static_cast<DWORD>(functions.size() + 1);
        const DWORD addressTable = nextTable_;
        const DWORD lookupTable = addressTable + count * sizeof(IMAGE_THUNK_DATA64);
        nextTable_ = lookupTable + count * sizeof(IMAGE_THUNK_DATA64);
        IMAGE_IMPORT_DESCRIPTOR descriptor{};
        descriptor.OriginalFirstThunk = offsetOf(lookupTable);
        descriptor.FirstThunk = offsetOf(addressTable);
        descriptor.Name = putString(name, false);
        std::memcpy(room(static_cast<DWORD>(index * sizeof(descriptor))), &descriptor,
                    sizeof(descriptor));
        DWORD entry = 0;
        for (const auto& function : functions) {
            IMAGE_THUNK_DATA64 address{};
            std::memcpy(&address.u1.Function, base_ + function.second.front(), sizeof(ULONGLONG));
            IMAGE_THUNK_DATA64 lookup{};
            lookup.u1.AddressOfData = putString(function.first, true);
            std::memcpy(room(addressTable + entry), &address, sizeof(address));
            std::memcpy(room(lookupTable + entry), &lookup, sizeof(lookup));
            facts_.entries[offsetOf(addressTable + entry)] = function.second;
            entry += sizeof(IMAGE_THUNK_DATA64);
        }
    }

    BYTE* base_;
    ImageFacts& facts_;
    DWORD nextTable_ = 0;
    DWORD nextString_ = 0;
};

PVOID importDirectory(HMODULE module, ImageFacts& facts, ULONG& size) {
    auto* base = reinterpret_cast<BYTE*>(module);
    if (facts.importRoom.size == 0) {
        SetLastError(ERROR_BAD_EXE_FORMAT);
        return nullptr;
    }
    if (!facts.viewBuilt && !ViewWriter(base, facts).write(importsOf(base, facts))) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return nullptr;
    }
    size = facts.directoryBytes;
    return base + facts.importRoom.offset;
}

}  // namespace

bool resourceDirectoryOf(HMODULE module, const BYTE*& directory, DWORD& size) {
    std::lock_guard<std::recursive_mutex> lock(loaderMutex());
    ImageFacts* facts = factsOf(module);
    if (!facts || facts->resources.size < sizeof(IMAGE_RESOURCE_DIRECTORY))
        return false;
    directory = reinterpret_cast<const BYTE*>(module) + facts->resources.offset;
    size = facts->resources.size;
    return true;
}

void importViewWritten(const void* address, size_t size) {
    const auto begin = reinterpret_cast<uintptr_t>(address);
    std::lock_guard<std::recursive_mutex> lock(loaderMutex());
    for (auto& kv : imageFacts()) {
        const auto base = reinterpret_cast<uintptr_t>(kv.first);
        auto& entries = kv.second.entries;
        // The entries the write touched: from the one that may begin before it.
        auto it = entries.lower_bound(begin > base + 7 ? begin - base - 7 : 0);
        for (; it != entries.end() && base + it->first < begin + size; ++it) {
            if (base + it->first + 8 <= begin)
                continue;
            uint64_t value = 0;
            std::memcpy(&value, reinterpret_cast<const void*>(base + it->first), sizeof(value));
            for (uint64_t slot : it->second)
                writeThroughProtection(reinterpret_cast<void*>(base + slot), &value, sizeof(value));
        }
    }
}

void forgetImageViews(HMODULE base) {
    std::lock_guard<std::recursive_mutex> lock(loaderMutex());
    imageFacts().erase(base);
}

}  // namespace platform

extern "C" QIVS_PLATFORM_API PVOID ImageDirectoryEntryToData(PVOID base, BOOLEAN mappedAsImage,
                                                             USHORT directoryEntry, PULONG size) {
    using namespace platform;
    ULONG bytes = 0;
    PVOID found = nullptr;
    if (!mappedAsImage || !base) {
        SetLastError(ERROR_INVALID_PARAMETER);
    } else if (directoryEntry == IMAGE_DIRECTORY_ENTRY_RESOURCE) {
        const BYTE* directory = nullptr;
        DWORD length = 0;
        if (resourceDirectoryOf(static_cast<HMODULE>(base), directory, length)) {
            found = const_cast<BYTE*>(directory);
            bytes = length;
        } else {
            SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        }
    } else if (directoryEntry == IMAGE_DIRECTORY_ENTRY_IMPORT) {
        std::lock_guard<std::recursive_mutex> lock(loaderMutex());
        ImageFacts* facts = factsOf(static_cast<HMODULE>(base));
        if (facts)
            found = importDirectory(static_cast<HMODULE>(base), *facts, bytes);
        else
            SetLastError(ERROR_MOD_NOT_FOUND);
    } else {
        SetLastError(ERROR_INVALID_PARAMETER);
    }
    if (size)
        *size = bytes;
    return found;
}

namespace {

platform::SystemModuleRegistrar g_imagehlp(L"imagehlp.dll",
                                           {{"ImageDirectoryEntryToData",
                                             reinterpret_cast<void*>(&ImageDirectoryEntryToData)}});

}  // namespace
