// The file dialogs answer scripted paths, completed and checked as their flags ask; the shell
// and COM calls beside them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <combaseapi.h>
#include <commdlg.h>
#include <shellapi.h>
#include <windows.h>

#include "platform/testing/FileDialogs.h"
#include "platform/testing/Recorder.h"
#include "platform/testing/TempRoot.h"

namespace {

using platform::testing::recordedFileDialogs;
using platform::testing::scriptFileDialogAnswers;

// These bits add up to 0x180C (0x1000 + 0x800 + 0x8 + 0x4), the number the first test expects in
// the recorded flags. Changing a flag here means changing that number too.
constexpr DWORD kOpenFlags =
    OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
// OFN_OVERWRITEPROMPT is what brings up the replacement question, and OFN_NOREADONLYRETURN is what
// gets locked.json refused in the save cases below.
constexpr DWORD kSaveFlags =
    OFN_NOREADONLYRETURN | OFN_NOCHANGEDIR | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;

// Holds the name buffer between calls, as a real caller would. A call to ask() proposes whatever
// the last one left in file_, since only SetUp writes the "*.json" pattern.
class FileDialogs : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::testing::writeFile(root_.hostPath("Users/Desk/sets.json"), "{}");
        platform::testing::writeFile(root_.hostPath("Users/Desk/locked.json"), "{}");
        // The file was written through its host path and is marked here through the C: path, so
        // root_ must already map one to the other.
        SetFileAttributesW(L"C:\\Users\\Desk\\locked.json", FILE_ATTRIBUTE_READONLY);
        file_.assign(2048, L'\0');
        const std::wstring proposed = L"*.json";
        // copy() writes no terminator. The zeros assigned just before supply it.
        proposed.copy(&file_[0], proposed.size());
    }
    // Runs one dialog against file_. A smaller size only claims a shorter buffer: the string keeps
    // its 2048 characters, so a call with size 10 tests the length check without risking the
    // memory.
    BOOL ask(bool save, DWORD flags, DWORD size = 2048) {
        OPENFILENAMEW ofn{};
        ofn.lStructSize = sizeof(ofn);
        // The filter list ends at a double zero: the one written after *.json and the one the
        // literal adds itself.
        ofn.lpstrFilter = L"Settings sets\0*.json\0";
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = &file_[0];
        ofn.nMaxFile = size;
        ofn.lpstrInitialDir = L"C:\\Users\\Desk";
        ofn.lpstrDefExt = L"json";
        ofn.Flags = flags;
        const BOOL result = save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn);
        // Kept apart because ofn is gone once ask() returns.
        offset_ = ofn.nFileOffset;
        return result;
    }
    // c_str() cuts the text at its first zero. Returning file_ itself would give all 2048
    // characters and match no expected path.
    std::wstring chosen() const { return file_.c_str(); }
    platform::testing::TempRoot root_;
    std::wstring file_;
    WORD offset_ = 0;
};

TEST_F(FileDialogs, TheOpenDialogAnswersAnExistingFileAndRecordsWhatItWasGiven) {
    // The folder is read before and after, since kOpenFlags carries OFN_NOCHANGEDIR and the dialog
    // must leave it alone.
    wchar_t before[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, before);
    scriptFileDialogAnswers({L"C:\\Users\\Desk\\sets.json"});
    ASSERT_TRUE(ask(false, kOpenFlags));
    EXPECT_EQ(chosen(), L"C:\\Users\\Desk\\sets.json");
    // The offset counts the characters before the file name: "C:\" is 3, "Users\" brings it to 9
    // and "Desk\" to 14.
    EXPECT_EQ(offset_, 14);
    const auto records = recordedFileDialogs();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_FALSE(records[0].save);
    ASSERT_EQ(records[0].filters.size(), 1u);
    EXPECT_EQ(records[0].filters[0].first, L"Settings sets");
    EXPECT_EQ(records[0].filters[0].second, L"*.json");
    EXPECT_EQ(records[0].proposedName, L"*.json");
    EXPECT_EQ(records[0].initialFolder, L"C:\\Users\\Desk");
    EXPECT_EQ(records[0].flags, 0x180Cu);
    wchar_t after[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, after);
    EXPECT_EQ(std::wstring(after), std::wstring(before));
}

TEST_F(FileDialogs, AnswersAreCompletedAndCheckedAsTheFlagsAsk) {
    struct Case {
        bool save;
        DWORD flags;
        std::wstring answer;
        // A case that lists an answer also expects the replacement question to be asked.
        // locked.json lists none, so the read-only refusal has to come without a question.
        std::vector<int> boxAnswers;
        // "sets" shows both completions at once: the initial folder goes in front and the default
        // extension behind, giving C:\Users\Desk\sets.json.
        std::wstring chosen;  // empty: refused
        std::wstring refusal;
    } cases[] = {
        {false, kOpenFlags, L"sets", {}, L"C:\\Users\\Desk\\sets.json", L""},
        {false, kOpenFlags, L"C:\\Users\\Desk\\none.json", {}, L"", L"missing file"},
        {false, kOpenFlags, L"C:\\Nowhere\\sets.json", {}, L"", L"missing folder"},
        {true, kSaveFlags, L"C:\\Users\\Desk\\new", {}, L"C:\\Users\\Desk\\new.json", L""},
        {true, kSaveFlags, L"sets.json", {IDNO}, L"", L"not replaced"},
        {true, kSaveFlags, L"sets.json", {IDYES}, L"C:\\Users\\Desk\\sets.json", L""},
        {true, kSaveFlags, L"locked.json", {}, L"", L"read-only"},
        {true, kSaveFlags, L"", {}, L"", L""},  // cancelled
    };
    for (const Case& c : cases) {
        scriptFileDialogAnswers({c.answer});
        platform::scriptMessageBoxAnswers(c.boxAnswers);
        EXPECT_EQ(ask(c.save, c.flags), c.chosen.empty() ? FALSE : TRUE) << c.answer.c_str();
        // A refused or cancelled dialog returns FALSE with no extended error, which sets it apart
        // from the failures in the next test.
        EXPECT_EQ(CommDlgExtendedError(), 0u);
        // The last record belongs to the call just made.
        const auto record = recordedFileDialogs().back();
        EXPECT_EQ(record.chosen, c.chosen) << c.answer.c_str();
        EXPECT_EQ(record.refusal, c.refusal) << c.answer.c_str();
        EXPECT_EQ(record.askedToReplace, !c.boxAnswers.empty()) << c.answer.c_str();
    }
    // Each replacement asked through a message box.
    EXPECT_EQ(platform::recordedMessageBoxes().size(), 2u);
}

TEST_F(FileDialogs, AShortBufferOrRecordFailsAndWithoutNoChangeDirTheFolderMoves) {
    scriptFileDialogAnswers({L"sets.json", L"sets.json"});
    // The full path takes 23 characters and a terminator, so 10 cannot hold it.
    EXPECT_FALSE(ask(false, kOpenFlags, 10));
    EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
    OPENFILENAMEW small{};
    // The size is the only field set, so the refusal can rest on nothing else in the record.
    small.lStructSize = 76;
    EXPECT_FALSE(GetOpenFileNameW(&small));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
    // OFN_NOCHANGEDIR is left out this time, so choosing a file in Desk makes Desk the current
    // folder.
    ASSERT_TRUE(ask(false, OFN_FILEMUSTEXIST));
    wchar_t now[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, now);
    EXPECT_EQ(std::wstring(now), L"C:\\Users\\Desk");
}

TEST(ShellExecute, RequestsAreRecordedAndNeverRun) {
    platform::testing::TempRoot root;
    // The returned HINSTANCE is really a number: above 32 means success, 32 or less is an error
    // code.
    const auto result = reinterpret_cast<ULONG_PTR>(ShellExecuteW(
        nullptr, L"open", L"https://example.invalid/help", nullptr, nullptr, SW_SHOWNORMAL));
    EXPECT_GT(result, 32u);
    const auto records = platform::recordedShellExecutes();
    // Counted before the second call below, so that the failing request cannot affect it.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].operation, L"open");
    EXPECT_EQ(records[0].file, L"https://example.invalid/help");
    EXPECT_EQ(records[0].show, SW_SHOWNORMAL);
    EXPECT_LE(
        reinterpret_cast<ULONG_PTR>(ShellExecuteW(nullptr, L"open", L"", nullptr, nullptr, 1)),
        32u);
}

// The order matters: the first call sets the thread's apartment, the second finds the same kind
// and answers S_FALSE, and the third asks for another kind and fails.
TEST(ComApartment, CoInitializeEntersASingleThreadedApartment) {
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
    // S_FALSE counts as a successful entry and needs its own CoUninitialize, while the failed call
    // needs none. Hence two calls for three attempts.
    CoUninitialize();
    CoUninitialize();
}

}  // namespace
