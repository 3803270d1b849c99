// The file name of a companion module that lies beside a module and is named after it.
#pragma once

#include <string>

#include <windows.h>

// The module's full file name less its last 6 characters, then the suffix, "." and the
// extension: tonvexui.dll with "cg" and "dll" gives tonvexcg.dll in the same folder. Empty for
// a null module, an empty suffix or extension, or a file name of fewer than 6 characters.
std::wstring makeSiblingModuleName(HMODULE module, const std::wstring& suffix,
                                   const std::wstring& extension);
