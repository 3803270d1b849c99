// The settings sets' file dialog, seen through what the common dialogs were given.
#include "driver/ui/mono/gui/dll/FileDialog.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include "platform/testing/FileDialogs.h"
#include "platform/testing/Recorder.h"
#include "platform/testing/TempRoot.h"

namespace {

using platform::testing::recordedFileDialogs;
using platform::testing::scriptFileDialogAnswers;

// Prepares a desktop folder with one existing file, so that a scripted answer can name a file that
// is there or one that is missing.
class FileDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        wchar_t folder[MAX_PATH] = {};
        ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, folder, CSIDL_DESKTOP, TRUE));
        desktop_ = folder;
        // The folder may already be there from the call above, which asks for its creation, so
        // that one error counts as success.
        ASSERT_TRUE(CreateDirectoryW(desktop_.c_str(), nullptr) ||
                    GetLastError() == ERROR_ALREADY_EXISTS);
        const std::wstring existing = desktop_ + L"\\sets.json";
        HANDLE file = CreateFileW(existing.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        CloseHandle(file);
    }
    // Compared before and after each dialog, because a file dialog can change the current folder
    // of the whole process.
    std::wstring currentFolder() const {
        wchar_t folder[MAX_PATH] = {};
        GetCurrentDirectoryW(MAX_PATH, folder);
        return folder;
    }
    platform::testing::TempRoot root_;
    std::wstring desktop_;
    // A made-up handle, used only to see that the owner is passed through unchanged.
    HWND owner_ = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x4242));
};

// Mode 0 opens and mode 1 saves. An empty default name is proposed as "*.json", while "mine"
// becomes "mine.json"; a typed "sets" comes back as the desktop's sets.json, so the extension is
// added to answers too.
TEST_F(FileDialogTest, OpenAndSaveAskWithTheirFlagsForOneJsonFilterFromTheDesktop) {
    struct Case {
        int32_t mode;
        std::wstring defaultName;
        std::wstring answer;
        bool save;
        DWORD flags;
        std::wstring proposed;
        std::wstring result;
    } cases[] = {
        {0, L"", L"sets.json", false, 0x180C, L"*.json", desktop_ + L"\\sets.json"},
        {0, L"mine", L"sets", false, 0x180C, L"mine.json", desktop_ + L"\\sets.json"},
        {1, L"export", L"new", true, 0x800E, L"export.json", desktop_ + L"\\new.json"},
        {1, L"", L"", true, 0x800E, L"*.json", L""},  // cancelled
    };
    for (const Case& c : cases) {
        const std::wstring before = currentFolder();
        scriptFileDialogAnswers({c.answer});
        EXPECT_EQ(FileDialog::selectFile(c.mode, owner_, L"label", c.defaultName), c.result);
        EXPECT_EQ(currentFolder(), before);
        const auto records = recordedFileDialogs();
        // Fatal, since back() on an empty list is undefined.
        ASSERT_FALSE(records.empty());
        const auto& record = records.back();
        EXPECT_EQ(record.save, c.save);
        EXPECT_EQ(record.owner, owner_);
        EXPECT_EQ(record.flags, c.flags);
        ASSERT_EQ(record.filters.size(), 1u);
        EXPECT_EQ(record.filters[0].first, L"label");
        EXPECT_EQ(record.filters[0].second, L"*.json");
        // Filter indexes count from 1 in the Windows file dialogs, so this is the single filter
        // checked above.
        EXPECT_EQ(record.filterIndex, 1u);
        EXPECT_EQ(record.proposedName, c.proposed);
        EXPECT_EQ(record.initialFolder, desktop_);
        EXPECT_EQ(record.defaultExtension, L"json");
    }
}

// Modes on both sides of the valid pair, 2 and -1, must return before a dialog is recorded, even
// though an answer is waiting.
TEST_F(FileDialogTest, AnUnknownModeShowsNothingAndARefusedFileAnswersEmpty) {
    scriptFileDialogAnswers({L"sets.json"});
    EXPECT_EQ(FileDialog::selectFile(2, owner_, L"label", L"x"), L"");
    EXPECT_EQ(FileDialog::selectFile(-1, owner_, L"label", L"x"), L"");
    EXPECT_TRUE(recordedFileDialogs().empty());
    // The open dialog refuses a missing file.
    scriptFileDialogAnswers({L"none.json"});
    EXPECT_EQ(FileDialog::selectFile(0, owner_, L"label", L""), L"");
    // A cancelled dialog also gives an empty result, so the recorded refusal is what tells the two
    // apart.
    EXPECT_EQ(recordedFileDialogs().back().refusal, L"missing file");
}

// The default name of 3000 characters is longer than the buffer: 2047 characters plus the NUL make
// 2048. The dialog is cancelled because only the proposal matters here.
TEST_F(FileDialogTest, TheNameBufferHolds2048Characters) {
    const std::wstring longName(3000, L'a');
    scriptFileDialogAnswers({L""});
    EXPECT_EQ(FileDialog::selectFile(1, owner_, L"label", longName), L"");
    // The proposal is cut to fit the buffer with its NUL.
    EXPECT_EQ(recordedFileDialogs().back().proposedName.size(), 2047u);
}

}  // namespace
