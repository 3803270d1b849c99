// The PE-form views of module images: the import view over a module's import slots, the
// resource directory a module carries, and the lookup that keeps inside it.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include <imagehlp.h>
#include <windows.h>

#include "common/foundation/ProcCast.h"
#include "platform/module/resources.h"
#include "platform/testing/Recorder.h"

namespace {

// Turns the host path into the drive form the loader calls take: Z: stands before the Linux root,
// so "/a/b.dll" becomes "Z:\a\b.dll". Bytes are widened one by one without decoding, so the
// fixture folder's path must be ASCII.
std::wstring fixturePath(const char* name) {
    std::wstring out = L"Z:";
    for (char c : std::string(QIVS_MODULE_FIXTURES) + "/" + name)
        out.push_back(c == '/' ? L'\\' : static_cast<wchar_t>(c));
    return out;
}

// The import-address-table entry of a function in a module's import view, found as a program
// walks it (descriptors, lookup table, hint/name entries); null when it is not listed.
ULONGLONG* importSlot(HMODULE module, const char* dll, const char* function) {
    auto* base = reinterpret_cast<BYTE*>(module);
    ULONG size = 0;
    auto* descriptor = static_cast<IMAGE_IMPORT_DESCRIPTOR*>(
        ImageDirectoryEntryToData(module, TRUE, IMAGE_DIRECTORY_ENTRY_IMPORT, &size));
    // A null view ends the walk at once, so a module without imports gives null rather than a
    // crash. Otherwise the descriptor whose OriginalFirstThunk is zero closes the list.
    for (; descriptor && descriptor->OriginalFirstThunk != 0; ++descriptor) {
        if (strcasecmp(reinterpret_cast<const char*>(base + descriptor->Name), dll) != 0)
            continue;
        // Two parallel tables: lookup says which function is imported, address holds the pointer
        // the module calls through. They must advance together, or a name would be paired with
        // another function's slot.
        auto* lookup = reinterpret_cast<IMAGE_THUNK_DATA64*>(base + descriptor->OriginalFirstThunk);
        auto* address = reinterpret_cast<IMAGE_THUNK_DATA64*>(base + descriptor->FirstThunk);
        for (; address->u1.Function != 0; ++lookup, ++address) {
            // An ordinal import carries a number instead of the offset of a name; adding it to
            // base would point at unrelated memory.
            if (lookup->u1.Ordinal & IMAGE_ORDINAL_FLAG64)
                continue;
            EXPECT_EQ(lookup->u1.AddressOfData % 2, 0u);  // hint/name entries are aligned
            auto* name = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + lookup->u1.AddressOfData);
            // Function names compare with case, unlike the DLL name above. The result points at
            // the slot itself, so a caller can overwrite it.
            if (std::strcmp(name->Name, function) == 0)
                return &address->u1.Function;
        }
    }
    return nullptr;
}

int g_replacementCalls = 0;
// Has MessageBoxW's signature because the module calls it through that slot. It answers IDCANCEL
// where the tests expect IDOK from the platform's box, so the return value alone tells which one
// ran.
int replacementBox(HWND, LPCWSTR, LPCWSTR, UINT) {
    ++g_replacementCalls;
    return IDCANCEL;
}

// Writes an entry as a program patches read-only image memory: lift, write, restore.
bool writeEntry(ULONGLONG* entry, ULONGLONG value) {
    DWORD old = 0;
    if (!VirtualProtect(entry, sizeof(value), PAGE_READWRITE, &old))
        return false;
    SIZE_T written = 0;
    const BOOL ok = WriteProcessMemory(GetCurrentProcess(), entry, &value, sizeof(value), &written);
    DWORD ignored = 0;
    // The old protection goes back even when the write failed. The call needs somewhere to store
    // the protection it replaces, hence the unused variable.
    VirtualProtect(entry, sizeof(value), old, &ignored);
    return ok && written == sizeof(value);
}

TEST(ImportView, ListsTheSlotAndAWriteRedirectsTheModulesCalls) {
    HMODULE module = LoadLibraryW(fixturePath("callsbox.dll").c_str());
    ASSERT_NE(module, nullptr);
    auto ask = procCast<int (*)(LPCWSTR)>(GetProcAddress(module, "askThroughImport"));
    ASSERT_NE(ask, nullptr);

    ULONGLONG* slot = importSlot(module, "user32.dll", "MessageBoxW");
    ASSERT_NE(slot, nullptr);
    // The address as this test program sees it; the slot must hold the same one for the module to
    // share the platform's function.
    const ULONGLONG original = reinterpret_cast<ULONGLONG>(&MessageBoxW);
    EXPECT_EQ(*slot, original);
    // Built once: a second request answers the same view.
    EXPECT_EQ(importSlot(module, "USER32.DLL", "MessageBoxW"), slot);

    ASSERT_TRUE(writeEntry(slot, reinterpret_cast<ULONGLONG>(&replacementBox)));
    g_replacementCalls = 0;
    EXPECT_EQ(ask(L"Redirected?"), IDCANCEL);
    EXPECT_EQ(g_replacementCalls, 1);
    // Nothing recorded means the call did not also reach the platform's MessageBoxW.
    EXPECT_TRUE(platform::recordedMessageBoxes().empty());

    // Putting the first address back shows that the redirection lives in the slot alone: the next
    // call is recorded, and the replacement's counter stays at 1.
    ASSERT_TRUE(writeEntry(slot, original));
    EXPECT_EQ(ask(L"Back"), IDOK);
    EXPECT_EQ(g_replacementCalls, 1);
    ASSERT_EQ(platform::recordedMessageBoxes().size(), 1u);
    FreeLibrary(module);
}

// The descriptors of a module's import view before its empty one.
size_t descriptorCount(HMODULE module, ULONG& size) {
    // size receives the byte size of the whole view, its closing empty descriptor included, while
    // the count stops before that one.
    auto* descriptor = static_cast<IMAGE_IMPORT_DESCRIPTOR*>(
        ImageDirectoryEntryToData(module, TRUE, IMAGE_DIRECTORY_ENTRY_IMPORT, &size));
    size_t count = 0;
    for (; descriptor && descriptor->OriginalFirstThunk != 0; ++descriptor)
        ++count;
    return count;
}

// A module freed while something else keeps its image mapped comes back at the same base with
// its old view still in the room: the new view, laid out for slots that changed meanwhile,
// leaves nothing of the old one behind its tables.
TEST(ImportView, AModuleLoadedAgainOverItsOldViewListsOnlyItsNewOne) {
    const std::string host = std::string(QIVS_MODULE_FIXTURES) + "/callsbox.dll";
    HMODULE module = LoadLibraryW(fixturePath("callsbox.dll").c_str());
    ASSERT_NE(module, nullptr);
    // RTLD_NOLOAD loads nothing: it gives a handle only if the image is already mapped, and takes
    // a reference that outlasts the FreeLibrary below.
    void* kept = dlopen(host.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(kept, nullptr);
    ULONGLONG* slot = importSlot(module, "user32.dll", "MessageBoxW");
    ASSERT_NE(slot, nullptr);
    ULONG size = 0;
    const size_t before = descriptorCount(module, size);
    // No longer bound to user32's function, the slot leaves user32 out of the next view.
    ASSERT_TRUE(writeEntry(slot, reinterpret_cast<ULONGLONG>(&replacementBox)));
    // The kept reference leaves the image mapped, so the patched slot still holds replacementBox
    // when the module is loaded again.
    FreeLibrary(module);

    HMODULE again = LoadLibraryW(fixturePath("callsbox.dll").c_str());
    // The rest of the test depends on this: at another base there would be no old view to lay the
    // new one over.
    ASSERT_EQ(again, module) << "the image stayed mapped at its base";
    const size_t after = descriptorCount(again, size);
    // With two descriptors the view is three entries of 20 bytes, and 60 / 20 - 1 = 2. A leftover
    // behind the new tables would make the walk count more than the size allows for.
    EXPECT_EQ(after, size / sizeof(IMAGE_IMPORT_DESCRIPTOR) - 1) << "only the new descriptors";
    EXPECT_EQ(after, before - 1);
    EXPECT_EQ(importSlot(again, "user32.dll", "MessageBoxW"), nullptr);
    FreeLibrary(again);
    dlclose(kept);
}

TEST(ImportView, AModuleWithoutItsSectionsAnswersNull) {
    // The platform library is no module of ours: it has neither section.
    HMODULE platformLibrary = nullptr;
    // FROM_ADDRESS makes the name argument an address inside the wanted module. UNCHANGED_REFCOUNT
    // takes no reference, so this handle is not freed at the end, while user32's is.
    ASSERT_TRUE(GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCWSTR>(&MessageBoxW), &platformLibrary));
    HMODULE user32 = LoadLibraryW(L"user32.dll");
    // An address that belongs to no module's base.
    int local = 0;
    struct Case {
        PVOID base;
        USHORT index;
    } cases[] = {{platformLibrary, IMAGE_DIRECTORY_ENTRY_IMPORT},
                 {platformLibrary, IMAGE_DIRECTORY_ENTRY_RESOURCE},
                 {user32, IMAGE_DIRECTORY_ENTRY_IMPORT},
                 {&local, IMAGE_DIRECTORY_ENTRY_IMPORT},
                 {nullptr, IMAGE_DIRECTORY_ENTRY_RESOURCE}};
    for (const Case& c : cases) {
        // Starts at a non-zero value so that the check sees the call write 0, not merely leave the
        // variable alone.
        ULONG size = 7;
        EXPECT_EQ(ImageDirectoryEntryToData(c.base, TRUE, c.index, &size), nullptr);
        EXPECT_EQ(size, 0u);
    }
    FreeLibrary(user32);
}

TEST(ImportView, ReachedByNameThroughImagehlp) {
    HMODULE imagehlp = LoadLibraryW(L"imagehlp.dll");
    ASSERT_NE(imagehlp, nullptr);
    // Lookup by name must give the very function the test links to, so both ways share the same
    // views.
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(imagehlp, "ImageDirectoryEntryToData")),
              reinterpret_cast<void*>(&ImageDirectoryEntryToData));
    FreeLibrary(imagehlp);
}

// Opens the fixture module as data and finds its resource section for each test. section_ points
// into the mapped image and owns nothing, so it is valid only until TearDown frees the module.
class ModuleResources : public ::testing::Test {
  protected:
    void SetUp() override {
        module_ =
            LoadLibraryExW(fixturePath("resources.dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(module_, nullptr);
        ASSERT_TRUE(platform::resourceSectionOf(module_, section_));
    }
    void TearDown() override { FreeLibrary(module_); }
    HMODULE module_ = nullptr;
    platform::ResourceSection section_;
};

// A resource id in pointer form: values below 0x10000 are taken as ids, not as addresses of names.
// id(0) would be a null pointer, which findResourceData refuses.
LPCWSTR id(WORD value) {
    return reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(value));
}

TEST_F(ModuleResources, EveryKindOfKeyFindsItsData) {
    // The expected bytes are given with their length because a plain literal would end at its
    // first zero. "pages" and "pag" test both ends of the counted comparison with PAGE: the first
    // has a letter left after four units, the second ends while E is still to be matched. An id
    // does not match a named entry, so custom with id 1 finds nothing.
    struct Case {
        LPCWSTR type;
        LPCWSTR name;
        std::string data;  // empty: not found
    } cases[] = {
        {id(5), L"page", std::string("\x09\x04", 2)},  // the first language: 1033
        {id(5), L"PAGE", std::string("\x09\x04", 2)},
        {id(5), id(7), std::string("\x07\x00", 2)},
        {L"custom", L"first", std::string("\x01\x00\x00\x00", 4)},
        {L"CUSTOM", L"Second", std::string("\x02\x00\x00\x00", 4)},
        {L"custom", id(1), ""},
        {id(5), L"pages", ""},
        {id(5), L"pag", ""},
        {id(6), L"page", ""},
    };
    for (const Case& c : cases) {
        const BYTE* data = nullptr;
        DWORD size = 0;
        const bool found = platform::findResourceData(section_, c.type, c.name, data, size);
        EXPECT_EQ(found, !c.data.empty());
        if (found) {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), c.data);
        }
    }
    const BYTE* manifest = nullptr;
    DWORD size = 0;
    ASSERT_TRUE(platform::findResourceData(section_, id(24), id(2), manifest, size));
    const std::string start = "<?xml version=\"1.0\" encoding=\"UTF-8\"";
    // Checked first so that the comparison below reads no further than the data goes.
    ASSERT_GT(size, start.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(manifest), start.size()), start);
}

TEST_F(ModuleResources, TheRootListsNamedTypesBeforeIdsWithCountedUpperCaseNames) {
    const auto* root = section_.base + section_.offset;
    IMAGE_RESOURCE_DIRECTORY directory;
    std::memcpy(&directory, root, sizeof(directory));
    // These counts must hold before the three entries are copied, as the array's size relies on 1
    // + 2.
    ASSERT_EQ(directory.NumberOfNamedEntries, 1);
    ASSERT_EQ(directory.NumberOfIdEntries, 2);
    IMAGE_RESOURCE_DIRECTORY_ENTRY entries[3];
    std::memcpy(entries, root + sizeof(directory), sizeof(entries));
    ASSERT_TRUE(entries[0].Name & IMAGE_RESOURCE_NAME_IS_STRING);
    EXPECT_EQ(entries[1].Name, 5u);
    EXPECT_EQ(entries[2].Name, 24u);
    // The high bit marks a name; the remaining bits are its offset from the root directory, not
    // from the image's base.
    const DWORD name = entries[0].Name & ~IMAGE_RESOURCE_NAME_IS_STRING;
    WORD length = 0;
    std::memcpy(&length, root + name, sizeof(length));
    ASSERT_EQ(length, 6);
    // The length counts 16-bit units, so 6 letters take 12 bytes after the two-byte count.
    // char16_t is used because wchar_t has 32 bits on Linux.
    std::u16string text(length, u'\0');
    std::memcpy(&text[0], root + name + 2, 2 * length);
    EXPECT_EQ(text, u"CUSTOM");
}

// A directory in memory: an image of 4 KiB whose section lies at 0x400, with type 5, name
// "A", one language and four bytes of data.
class BrokenDirectory : public ::testing::Test {
  protected:
    // Not zero, so that offsets counted from the section and those counted from the image differ
    // and a mix-up shows.
    static constexpr DWORD kSection = 0x400;
    static constexpr DWORD kSize = 0x100;
    void SetUp() override {
        // The image is larger than the section, so a read just past kSize would still hit valid
        // memory: the lookup has to refuse it by the section's size. Assigning also wipes what an
        // earlier SetUp or a test wrote.
        image_.assign(0x1000, 0);
        // A directory takes 16 bytes and an entry 8, so the first level fills 0x00 to 0x17 and the
        // next starts at 0x18. The path runs from type at 0x10 to name at 0x28, language at 0x40
        // and the data entry at 0x48.
        directory(0x00, 0, 1);
        entry(0x10, 5, IMAGE_RESOURCE_DATA_IS_DIRECTORY | 0x18);
        directory(0x18, 1, 0);
        entry(0x28, IMAGE_RESOURCE_NAME_IS_STRING | 0x60, IMAGE_RESOURCE_DATA_IS_DIRECTORY | 0x30);
        directory(0x30, 0, 1);
        entry(0x40, 1033, 0x48);
        // The data's address counts from the image's base, 0x480 here, whereas the directory
        // offsets above count from the section.
        IMAGE_RESOURCE_DATA_ENTRY data{kSection + 0x80, 4, 0, 0};
        put(0x48, data);
        put(0x60, WORD(1));
        put(0x62, u'A');
        // Stored low byte first, this is the text ABCD.
        put(0x80, DWORD(0x44434241));
    }
    template <typename Record>
    void put(DWORD offset, const Record& record) {
        // Offsets are relative to the section, as in the directory itself.
        std::memcpy(image_.data() + kSection + offset, &record, sizeof(record));
    }
    void directory(DWORD offset, WORD named, WORD ids) {
        IMAGE_RESOURCE_DIRECTORY d{};
        d.NumberOfNamedEntries = named;
        d.NumberOfIdEntries = ids;
        put(offset, d);
    }
    void entry(DWORD offset, DWORD name, DWORD target) {
        put(offset, IMAGE_RESOURCE_DIRECTORY_ENTRY{name, target});
    }
    bool find() {
        const BYTE* data = nullptr;
        DWORD size = 0;
        // linkAddress stays 0, so the section's own offset serves as its address. The lower-case
        // key below must match the stored A.
        platform::ResourceSection section{image_.data(), kSection, kSize};
        return platform::findResourceData(section, id(5), L"a", data, size) &&
               data == image_.data() + kSection + 0x80 && size == 4;
    }
    std::vector<BYTE> image_;
};

TEST_F(BrokenDirectory, OffsetsLeavingTheSectionFindNothing) {
    // The intact directory must be found first, or the failures below would prove nothing.
    ASSERT_TRUE(find());
    // Each case overwrites one DWORD. Data at 0x4FE starts 0xFE into the section, and its 4 bytes
    // end at 0x102, past 0x100. A data entry at 0xF8 has 8 bytes left of the 16 it needs. The
    // value 0x00200000 at 0x3C sets the named count to 0 and the id count to 32, so the entries
    // would run from 0x40 to 0x140. A name of 0x80 units at 0x60 would end at 0x162.
    struct Case {
        const char* what;
        DWORD offset;
        DWORD value;
    } cases[] = {
        {"data past the section", 0x48, kSection + kSize - 2},
        {"data before the section", 0x48, kSection - 4},
        {"data size past the section", 0x4C, kSize},
        {"data entry outside", 0x44, kSize - 8},
        {"subdirectory outside", 0x14, IMAGE_RESOURCE_DATA_IS_DIRECTORY | kSize},
        {"subdirectory far outside", 0x2C, IMAGE_RESOURCE_DATA_IS_DIRECTORY | 0x7FFFFFF0},
        {"entries run past the end", 0x3C, 0x00200000},
        {"name runs past the end", 0x60, 0x80},
        {"name outside", 0x28, IMAGE_RESOURCE_NAME_IS_STRING | 0x7FFFFFFF},
    };
    for (const Case& c : cases) {
        // Rebuilds the directory so that the damage of one case does not carry into the next.
        SetUp();
        put(c.offset, c.value);
        EXPECT_FALSE(find()) << c.what;
    }
}

TEST(PageProtection, VirtualProtectAnswersTheOldOneAndWritesRespectIt) {
    const long page = ::sysconf(_SC_PAGESIZE);
    void* memory =
        ::mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    DWORD old = 0;
    // Protection works on whole pages, so asking for 8 bytes changes the page they lie in.
    ASSERT_TRUE(VirtualProtect(memory, 8, PAGE_READONLY, &old));
    EXPECT_EQ(old, PAGE_READWRITE);
    const DWORD value = 0x12345678;
    // A non-zero start shows that a failed write sets the count to 0.
    SIZE_T written = 5;
    // A write to a read-only page must be reported as a failure, not end the process with a fault.
    EXPECT_FALSE(WriteProcessMemory(GetCurrentProcess(), memory, &value, sizeof(value), &written));
    EXPECT_EQ(GetLastError(), ERROR_NOACCESS);
    EXPECT_EQ(written, 0u);
    ASSERT_TRUE(VirtualProtect(memory, 8, PAGE_READWRITE, &old));
    EXPECT_EQ(old, PAGE_READONLY);
    EXPECT_TRUE(WriteProcessMemory(GetCurrentProcess(), memory, &value, sizeof(value), &written));
    EXPECT_EQ(written, sizeof(value));
    EXPECT_EQ(*static_cast<DWORD*>(memory), value);
    // A value that is no page protection is refused while the memory is still mapped, so the error
    // concerns the argument and not the address.
    EXPECT_FALSE(VirtualProtect(memory, 8, 0x1234, &old));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    ::munmap(memory, page);
    // The same calls on the page after it is unmapped: they must fail cleanly, with an error about
    // the address this time.
    EXPECT_FALSE(VirtualProtect(memory, 8, PAGE_READWRITE, &old));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);
    EXPECT_FALSE(WriteProcessMemory(GetCurrentProcess(), memory, &value, sizeof(value), &written));
    // Target and source are both valid local variables here, so the handle, which is not this
    // process's, is the one reason to fail.
    EXPECT_FALSE(WriteProcessMemory(reinterpret_cast<HANDLE>(0x1234), &old, &value, 4, &written));
}

}  // namespace
