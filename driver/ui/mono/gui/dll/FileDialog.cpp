/*
 * Builds the system file dialog's in/out buffers, runs the open or save variant and reads the
 * chosen path back from the buffer that carried the proposed name in.
 */
#include "driver/ui/mono/gui/dll/FileDialog.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include <commdlg.h>
#include <shlobj.h>

namespace {

constexpr wchar_t kExtensionConstant[] = L".json";
constexpr size_t kBufferChars = 2048;
constexpr DWORD kOpenFlags =
    OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
constexpr DWORD kSaveFlags =
    OFN_NOREADONLYRETURN | OFN_NOCHANGEDIR | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;

std::wstring extension() {
    const std::wstring constant = kExtensionConstant;
    // The dialog wants its default extension without the dot, and the callers below add their own,
    // so ".json" becomes "json".
    const size_t first = constant.find_first_not_of(L'.');
    return first == std::wstring::npos ? std::wstring() : constant.substr(first);
}

// A zeroed buffer holding the pieces one after another, each with its NUL; what is left over
// stays zero, so a list of pieces ends with a second NUL. Pieces that do not fit are cut.
std::vector<wchar_t> zeroedBuffer(std::initializer_list<std::wstring> pieces) {
    std::vector<wchar_t> buffer(kBufferChars, L'\0');
    size_t at = 0;
    for (const std::wstring& piece : pieces) {
        if (at >= kBufferChars - 1)
            break;
        // The last character is never written, so even a cut piece ends in a NUL.
        const size_t count = std::min(piece.size(), kBufferChars - 1 - at);
        std::copy_n(piece.begin(), count, buffer.begin() + at);
        at += count + 1;
    }
    return buffer;
}

std::wstring proposedName(const std::wstring& defaultName, const std::wstring& ext) {
    // Without a default name the field shows the pattern "*.json"; with "set" it shows "set.json".
    return defaultName.empty() ? L"*." + ext : defaultName + L"." + ext;
}

std::wstring desktopFolder() {
    wchar_t folder[MAX_PATH] = {};
    if (!SHGetSpecialFolderPathW(nullptr, folder, CSIDL_DESKTOP, FALSE))
        folder[0] = L'\0';
    return folder;
}

}  // namespace

std::wstring FileDialog::selectFile(int32_t mode, HWND owner, const std::wstring& filterLabel,
                                    const std::wstring& defaultName) {
    if (mode != 0 && mode != 1)
        return std::wstring();
    const std::wstring ext = extension();
    std::vector<wchar_t> file = zeroedBuffer({proposedName(defaultName, ext)});
    // The filter is a label and pattern pair: label "A" is stored as A, NUL, *.json, NUL, NUL, and
    // the double NUL ends the list.
    const std::vector<wchar_t> filter = zeroedBuffer({filterLabel, L"*." + ext});
    const std::wstring initialFolder = desktopFolder();

    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter.data();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(kBufferChars);
    ofn.lpstrInitialDir = initialFolder.c_str();
    ofn.lpstrDefExt = ext.c_str();
    ofn.Flags = mode == 0 ? kOpenFlags : kSaveFlags;
    const BOOL chosen = mode == 0 ? GetOpenFileNameW(&ofn) : GetSaveFileNameW(&ofn);
    if (!chosen)
        return std::wstring();
    // The buffer is longer than the path, so the text is taken up to the first NUL only.
    return std::wstring(file.begin(), std::find(file.begin(), file.end(), L'\0'));
}
