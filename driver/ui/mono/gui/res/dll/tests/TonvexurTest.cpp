// The built resource module, read as a program walks a PE resource directory: the id entry of
// the type, the named entry of the upper-cased name, the first language, the data at the
// module's base plus the data entry's offset.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <imagehlp.h>
#include <windows.h>

namespace {

constexpr WORD kDialogType = 5;       // RT_DIALOG
constexpr DWORD kChild = 0x40000000;  // WS_CHILD
constexpr DWORD kSetFont = 0x40;      // DS_SETFONT

std::wstring windowsPathOf(const char* linuxPath) {
    std::wstring out = L"Z:";
    for (const char* c = linuxPath; *c; ++c)
        out.push_back(*c == '/' ? L'\\' : static_cast<wchar_t>(*c));
    return out;
}

class Directory {
  public:
    Directory(const BYTE* base, const BYTE* root, ULONG size)
        : base_(base), root_(root), size_(size) {}

    // The entry of the directory at offset matching the id or (when name is not empty) the name.
    bool entry(DWORD offset, WORD id, const std::u16string& name, DWORD& target) const {
        IMAGE_RESOURCE_DIRECTORY directory;
        if (!read(offset, directory))
            return false;
        const DWORD count = DWORD(directory.NumberOfNamedEntries) + directory.NumberOfIdEntries;
        for (DWORD i = 0; i < count; ++i) {
            IMAGE_RESOURCE_DIRECTORY_ENTRY e;
            if (!read(offset + sizeof(directory) + i * sizeof(e), e))
                return false;
            const bool named = e.Name & IMAGE_RESOURCE_NAME_IS_STRING;
            // Named entries come first, as the format asks.
            if (named != (i < directory.NumberOfNamedEntries))
                return false;
            if (named ? !name.empty() && nameAt(e.Name & ~IMAGE_RESOURCE_NAME_IS_STRING) == name
                      : name.empty() && (id == 0 || e.Name == id)) {
                target = e.OffsetToData;
                return true;
            }
        }
        return false;
    }

    const BYTE* data(DWORD offset, DWORD& size) const {
        IMAGE_RESOURCE_DATA_ENTRY entry;
        if (!read(offset, entry))
            return nullptr;
        size = entry.Size;
        return base_ + entry.OffsetToData;
    }

  private:
    template <typename Record>
    bool read(DWORD offset, Record& out) const {
        if (offset + sizeof(Record) > size_)
            return false;
        std::memcpy(&out, root_ + offset, sizeof(Record));
        return true;
    }
    std::u16string nameAt(DWORD offset) const {
        WORD length = 0;
        if (!read(offset, length) || offset + 2 + 2u * length > size_)
            return std::u16string();
        std::u16string out(length, u'\0');
        std::memcpy(&out[0], root_ + offset + 2, 2u * length);
        return out;
    }
    const BYTE* base_;
    const BYTE* root_;
    ULONG size_;
};

class TonvexurTest : public ::testing::TestWithParam<const char16_t*> {
  protected:
    void SetUp() override {
        module_ = LoadLibraryExW(windowsPathOf(QIVS_TONVEXUR_MODULE).c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(module_, nullptr);
    }
    void TearDown() override { FreeLibrary(module_); }
    HMODULE module_ = nullptr;
};

TEST_P(TonvexurTest, TypeAndNameLeadToAnExtendedChildPageTemplate) {
    ULONG size = 0;
    auto* root = static_cast<const BYTE*>(
        ImageDirectoryEntryToData(module_, TRUE, IMAGE_DIRECTORY_ENTRY_RESOURCE, &size));
    ASSERT_NE(root, nullptr);
    const auto* base = reinterpret_cast<const BYTE*>(module_);
    Directory directory(base, root, size);
    DWORD names = 0, languages = 0, dataEntry = 0;
    ASSERT_TRUE(directory.entry(0, kDialogType, u"", names));
    ASSERT_TRUE(names & IMAGE_RESOURCE_DATA_IS_DIRECTORY);
    ASSERT_TRUE(
        directory.entry(names & ~IMAGE_RESOURCE_DATA_IS_DIRECTORY, 0, GetParam(), languages));
    ASSERT_TRUE(languages & IMAGE_RESOURCE_DATA_IS_DIRECTORY);
    ASSERT_TRUE(directory.entry(languages & ~IMAGE_RESOURCE_DATA_IS_DIRECTORY, 0, u"", dataEntry));
    ASSERT_FALSE(dataEntry & IMAGE_RESOURCE_DATA_IS_DIRECTORY);
    DWORD length = 0;
    const BYTE* dialog = directory.data(dataEntry, length);
    ASSERT_GE(dialog, root);
    ASSERT_LE(dialog + length, root + size);
    ASSERT_GE(length, 26u);

    WORD words[13];
    std::memcpy(words, dialog, sizeof(words));
    EXPECT_EQ(words[0], 1);       // dlgVer
    EXPECT_EQ(words[1], 0xFFFF);  // signature
    DWORD style = 0;
    std::memcpy(&style, dialog + 12, sizeof(style));
    EXPECT_EQ(style & (kChild | kSetFont), kChild | kSetFont);
    EXPECT_EQ(words[8], 0);   // no items
    EXPECT_GT(words[11], 0);  // cx at byte 22
    EXPECT_GT(words[12], 0);  // cy at byte 24
    // Menu, class and title are empty: the font follows at byte 32.
    ASSERT_GE(length, 38u + 2 * 13);
    WORD pointSize = 0;
    std::memcpy(&pointSize, dialog + 32, sizeof(pointSize));
    EXPECT_EQ(pointSize, 8);
    std::u16string face(12, u'\0');
    std::memcpy(&face[0], dialog + 38, 2 * face.size());
    EXPECT_EQ(face, u"MS Shell Dlg");

    // The sheet writes a page's size into the template, which lies in read-only memory: only
    // once the protection is lifted.
    auto* cx = const_cast<BYTE*>(dialog + 22);
    const WORD width = 300;
    SIZE_T written = 0;
    EXPECT_FALSE(WriteProcessMemory(GetCurrentProcess(), cx, &width, sizeof(width), &written));
    DWORD old = 0;
    ASSERT_TRUE(VirtualProtect(cx, sizeof(width), PAGE_READWRITE, &old));
    EXPECT_EQ(old, PAGE_READONLY);
    EXPECT_TRUE(WriteProcessMemory(GetCurrentProcess(), cx, &width, sizeof(width), &written));
    DWORD ignored = 0;
    EXPECT_TRUE(VirtualProtect(cx, sizeof(width), old, &ignored));
    WORD now = 0;
    std::memcpy(&now, cx, sizeof(now));
    EXPECT_EQ(now, width);
}

INSTANTIATE_TEST_SUITE_P(PropertyPages, TonvexurTest,
                         ::testing::Values(u"DOCUMENTPROPERTIES", u"DEVICEPROPERTIES"));

}  // namespace
