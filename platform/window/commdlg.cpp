// comdlg32's file dialogs, which never block: each takes the next scripted answer, completes
// and checks it as its flags ask (the default extension, a file or folder that must exist, a
// read-only file, the question before a file is replaced), hands it back and records the lot.
#include <algorithm>
#include <deque>
#include <mutex>

#include <commdlg.h>
#include <windows.h>

#include "platform/core/root.h"
#include "platform/module/module.h"
#include "platform/testing/FileDialogs.h"

namespace platform::window {

namespace {

using testing::FileDialogRecord;

// Windows' OPENFILENAME without the fields of version 5 (pvReserved and after).
constexpr DWORD kSmallestStructure = 136;

// answers is used up from the front, one for each dialog that gets past the structure check;
// records grows at the back. Both are touched under mutex.
struct Dialogs {
    std::mutex mutex;
    std::deque<std::wstring> answers;
    std::vector<FileDialogRecord> records;
};

Dialogs& dialogs() {
    // Created on first use and not deleted, so the pointer the reset hook has captured stays
    // valid. A reset empties both lists but keeps the object.
    static Dialogs* d = [] {
        auto* made = new Dialogs;
        registerResetHook([made] {
            std::lock_guard<std::mutex> lock(made->mutex);
            made->answers.clear();
            made->records.clear();
        });
        return made;
    }();
    return *d;
}

// One value per thread, cleared when a dialog starts, so CommDlgExtendedError reports on the
// calling thread's latest dialog.
thread_local DWORD t_extendedError = 0;

std::wstring nextAnswer() {
    Dialogs& d = dialogs();
    std::lock_guard<std::mutex> lock(d.mutex);
    // Running out of answers gives an empty string, which runFileDialog takes as a cancelled
    // dialog.
    if (d.answers.empty())
        return std::wstring();
    std::wstring answer = std::move(d.answers.front());
    d.answers.pop_front();
    return answer;
}

void record(const FileDialogRecord& r) {
    Dialogs& d = dialogs();
    std::lock_guard<std::mutex> lock(d.mutex);
    d.records.push_back(r);
}

// Splits a double-NUL-terminated list into label and pattern pairs: "Text\0*.txt\0All\0*.*\0\0"
// gives two pairs.
std::vector<std::pair<std::wstring, std::wstring>> filtersOf(LPCWSTR list) {
    std::vector<std::pair<std::wstring, std::wstring>> out;
    while (list && *list) {
        std::wstring label = list;
        list += label.size() + 1;
        std::wstring pattern = list;
        list += pattern.size() + 1;
        // A label without a pattern ends the list, and reading on would pass its end; the pair is
        // still kept, with an empty pattern.
        const bool last = pattern.empty();  // the list's closing NUL: nothing follows
        out.emplace_back(std::move(label), std::move(pattern));
        if (last)
            break;
    }
    return out;
}

// Index of the first character of the file name: 5 for "C:\a\b.txt", 2 for "C:x", 0 for "x", and
// the path's length when it ends in a separator.
size_t nameStart(const std::wstring& path) {
    const size_t separator = path.find_last_of(L"\\/");
    if (separator != std::wstring::npos)
        return separator + 1;
    return path.size() >= 2 && path[1] == L':' ? 2 : 0;
}

// The folder part, without its closing separator ("C:" for "C:x").
std::wstring folderOf(const std::wstring& path) {
    size_t end = nameStart(path);
    if (end > 0 && (path[end - 1] == L'\\' || path[end - 1] == L'/'))
        --end;
    return path.substr(0, end);
}

// "C:x" counts as absolute too, so completed puts no folder in front of it.
bool isAbsolute(const std::wstring& path) {
    return (path.size() >= 2 && path[1] == L':') ||
           (!path.empty() && (path[0] == L'\\' || path[0] == L'/'));
}

std::wstring currentFolder() {
    wchar_t folder[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, folder);
    return folder;
}

// The answer as a full path, with the default extension when its name has none.
std::wstring completed(std::wstring path, const FileDialogRecord& r) {
    // "notes" with the folder "C:\docs" and the extension "txt" becomes "C:\docs\notes.txt".
    if (!isAbsolute(path)) {
        std::wstring folder = r.initialFolder.empty() ? currentFolder() : r.initialFolder;
        if (!folder.empty() && folder.back() != L'\\')
            folder += L'\\';
        path = folder + path;
    }
    // The search starts at the name, so a dot in a folder does not count: "C:\v1.2\notes" still
    // gets the extension.
    if (!r.defaultExtension.empty() && path.find(L'.', nameStart(path)) == std::wstring::npos)
        path += L"." + r.defaultExtension;
    return path;
}

bool fileExists(const std::wstring& path, DWORD& attributes) {
    attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool folderExists(const std::wstring& path) {
    const std::wstring folder = folderOf(path);
    // A bare drive or an empty folder part, as "C:\x" and "\x" leave, is accepted without asking
    // the file system.
    if (folder.empty() || (folder.size() == 2 && folder[1] == L':'))
        return true;
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Asks before an existing file is replaced, as the save dialog does.
bool replaceAllowed(HWND owner, const std::wstring& path) {
    const std::wstring text =
        path.substr(nameStart(path)) + L" already exists.\nDo you want to replace it?";
    return MessageBoxW(owner, text.c_str(), L"Confirm Save As", MB_YESNO | MB_ICONWARNING) == IDYES;
}

// Why the path cannot be the answer; empty when it can.
std::wstring refusalOf(const std::wstring& path, FileDialogRecord& r) {
    // The first test that fails gives the reason. The question about replacing comes last, so
    // nobody is asked about a file already refused as read-only.
    DWORD attributes = 0;
    const bool exists = fileExists(path, attributes);
    if ((r.flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !folderExists(path))
        return L"missing folder";
    if (!r.save && (r.flags & OFN_FILEMUSTEXIST) && !exists)
        return L"missing file";
    if (r.save && exists && (r.flags & OFN_NOREADONLYRETURN) &&
        (attributes & FILE_ATTRIBUTE_READONLY))
        return L"read-only";
    if (r.save && exists && (r.flags & OFN_OVERWRITEPROMPT)) {
        // Set before the question, so the record shows it was asked whatever the reply.
        r.askedToReplace = true;
        if (!replaceAllowed(r.owner, path))
            return L"not replaced";
    }
    return std::wstring();
}

// Writes the path and its offsets into the caller's record; false when the buffer is short.
bool handBack(OPENFILENAMEW& ofn, const std::wstring& path) {
    if (!ofn.lpstrFile || ofn.nMaxFile <= path.size()) {
        // The buffer needs one place more than the path: 10 characters need nMaxFile 11. When it
        // is shorter, its first character receives that needed size, capped at 0xFFFF.
        if (ofn.lpstrFile && ofn.nMaxFile >= 1)
            ofn.lpstrFile[0] = wchar_t(std::min<size_t>(path.size() + 1, 0xFFFF));
        t_extendedError = FNERR_BUFFERTOOSMALL;
        return false;
    }
    std::copy(path.begin(), path.end(), ofn.lpstrFile);
    ofn.lpstrFile[path.size()] = L'\0';
    const size_t name = nameStart(path);
    const size_t dot = path.find_last_of(L'.');
    ofn.nFileOffset = WORD(name);
    // A dot counts only inside the name. "C:\a\b.txt" gives 7, the place after the dot;
    // "C:\v1.2\notes" has none in its name and gives 13, the path's length.
    ofn.nFileExtension = WORD(dot == std::wstring::npos || dot < name ? path.size() : dot + 1);
    if (ofn.lpstrFileTitle && ofn.nMaxFileTitle > 0) {
        // A title too long is cut and is no failure: nMaxFileTitle 4 keeps 3 characters and the
        // NUL.
        const std::wstring title = path.substr(name, ofn.nMaxFileTitle - 1);
        std::copy(title.begin(), title.end(), ofn.lpstrFileTitle);
        ofn.lpstrFileTitle[title.size()] = L'\0';
    }
    return true;
}

// Copies the caller's strings before the dialog runs; handBack later writes over lpstrFile, which
// holds the proposed name until then.
FileDialogRecord recordOf(const OPENFILENAMEW& ofn, bool save) {
    FileDialogRecord r;
    r.save = save;
    r.owner = ofn.hwndOwner;
    r.filters = filtersOf(ofn.lpstrFilter);
    r.filterIndex = ofn.nFilterIndex;
    r.proposedName = ofn.lpstrFile ? ofn.lpstrFile : L"";
    r.initialFolder = ofn.lpstrInitialDir ? ofn.lpstrInitialDir : L"";
    r.defaultExtension = ofn.lpstrDefExt ? ofn.lpstrDefExt : L"";
    r.flags = ofn.Flags;
    return r;
}

BOOL runFileDialog(LPOPENFILENAMEW ofn, bool save) {
    t_extendedError = 0;
    // A bad structure returns before an answer is taken, and leaves no record.
    if (!ofn || ofn->lStructSize < kSmallestStructure) {
        t_extendedError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    FileDialogRecord r = recordOf(*ofn, save);
    r.answer = nextAnswer();
    BOOL result = FALSE;
    // An empty answer means cancelled: the result is FALSE, the extended error stays 0 and the
    // record has no refusal.
    if (!r.answer.empty()) {
        const std::wstring path = completed(r.answer, r);
        r.refusal = refusalOf(path, r);
        // handBack runs only for an accepted path, so a refused one leaves the caller's buffer as
        // it was.
        if (r.refusal.empty() && handBack(*ofn, path)) {
            r.chosen = path;
            result = TRUE;
            if (!(ofn->Flags & OFN_NOCHANGEDIR))
                SetCurrentDirectoryW(folderOf(path).c_str());
        } else if (r.refusal.empty()) {
            // The refusal was still empty, so it was handBack that failed, and the extended error
            // is already set.
            r.refusal = L"buffer";
        }
    }
    record(r);
    return result;
}

}  // namespace

}  // namespace platform::window

namespace platform::testing {

// Replaces the answers still waiting instead of adding to them.
void scriptFileDialogAnswers(const std::vector<std::wstring>& paths) {
    window::Dialogs& d = window::dialogs();
    std::lock_guard<std::mutex> lock(d.mutex);
    d.answers.assign(paths.begin(), paths.end());
}

std::vector<FileDialogRecord> recordedFileDialogs() {
    window::Dialogs& d = window::dialogs();
    std::lock_guard<std::mutex> lock(d.mutex);
    // The caller gets a copy made under the lock, so later dialogs do not change it.
    return d.records;
}

}  // namespace platform::testing

extern "C" BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn) {
    return platform::window::runFileDialog(ofn, false);
}

extern "C" BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn) {
    return platform::window::runFileDialog(ofn, true);
}

extern "C" DWORD CommDlgExtendedError() {
    return platform::window::t_extendedError;
}

namespace {

platform::SystemModuleRegistrar g_comdlg32(
    L"comdlg32.dll", {{"GetOpenFileNameW", reinterpret_cast<void*>(&GetOpenFileNameW)},
                      {"GetSaveFileNameW", reinterpret_cast<void*>(&GetSaveFileNameW)},
                      {"CommDlgExtendedError", reinterpret_cast<void*>(&CommDlgExtendedError)}});

}  // namespace
