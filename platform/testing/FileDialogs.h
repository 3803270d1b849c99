// The common file dialogs as tests drive them: the answers of the next dialogs and what each
// dialog was given and did. Cleared for every test.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <windef.h>

namespace platform::testing {

// The paths the next dialogs answer, in order; an empty one cancels, and so does every dialog
// once they are used up. A relative path counts from the dialog's initial folder.
void scriptFileDialogAnswers(const std::vector<std::wstring>& paths);

struct FileDialogRecord {
    bool save = false;
    HWND owner = nullptr;
    std::vector<std::pair<std::wstring, std::wstring>> filters;  // label, pattern
    DWORD filterIndex = 0;
    std::wstring proposedName;  // lpstrFile on entry
    std::wstring initialFolder;
    std::wstring defaultExtension;
    DWORD flags = 0;
    std::wstring answer;   // the scripted path, before checks; empty: cancelled
    std::wstring chosen;   // the path handed back; empty when none was
    std::wstring refusal;  // why the answer was refused: "missing file", "missing folder",
                           // "read-only", "not replaced", "buffer"
    bool askedToReplace = false;
};
std::vector<FileDialogRecord> recordedFileDialogs();

}  // namespace platform::testing
