// Removing a folder with everything below it, under the folder's path mutex.
#pragma once

#include <string>

// Deletes every file and sub-folder below the folder and then the folder itself (read-only
// and hidden ones too; folder links are removed, not followed). False when anything is left.
bool deleteFolderTree(const std::wstring& folder);
