// Asks the user for the path of a JSON file through the system's open or save dialog; the
// saved settings sets import and export with it.
#pragma once

#include <cstdint>
#include <string>

#include <windows.h>

namespace FileDialog {

// Mode 0 opens an existing file, 1 saves one; any other mode shows nothing. The default name
// comes without extension and may be empty. Answers the chosen full path, or an empty text
// when the user cancelled, the dialog failed or the mode was unknown.
std::wstring selectFile(int32_t mode, HWND owner, const std::wstring& filterLabel,
                        const std::wstring& defaultName);

}  // namespace FileDialog
