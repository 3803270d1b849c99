// Removing a folder with everything below it, under the folder's path mutex.
#pragma once

#include <string>

// Deletes every file and sub-folder below the folder and then the folder itself (read-only
// and hidden ones too; folder links are removed, not followed). False when anything is left.
bool deleteFolderTree(const std::wstring& folder);

// Deletes the folder (ending in a backslash) with what lies below it, each folder under its own
// path mutex taken from the outer folder in, each file through StorageFileAccess::remove.
// Read-only files and files held open stay, and so does their folder; attributes are never
// changed, and a folder link is removed, not followed. True when the folder itself is gone.
bool deleteTree(const std::wstring& folder);
