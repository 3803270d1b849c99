/*
 * Removes folder trees in two ways, both depth first and both serialised by path mutexes.
 * deleteFolderTree takes one mutex for the whole tree and lets removeTree clear attributes and
 * delete what it can. deleteTree alternates with deleteEntries, so a sub-folder is handled under a
 * mutex of its own while the outer ones stay held. In both, a folder link met on the way is
 * removed as an entry and its target is not entered.
 */
#include "common/foundation/FolderTree.h"

#include <windows.h>

#include "common/foundation/StorageFileAccess.h"
#include "common/foundation/Utf16.h"

namespace {

std::wstring withoutSeparator(const std::wstring& folder) {
    return !folder.empty() && folder.back() == L'\\' ? folder.substr(0, folder.size() - 1) : folder;
}

// Empties and removes one folder (given without a final backslash).
bool removeTree(const std::wstring& folder) {
    // Turns false on a failed deletion and stays false; the calls stand left of && so that later
    // entries are still tried.
    bool whole = true;
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = Utf16::toWideZ(data.cFileName, MAX_PATH);
            if (name == L"." || name == L"..")
                continue;
            const std::wstring path = folder + L"\\" + name;
            // DeleteFileW refuses read-only files, so attributes are reset first; the tests below
            // use the attributes the search returned.
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            const bool link = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !link)
                whole = removeTree(path) && whole;
            else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                whole = RemoveDirectoryW(path.c_str()) && whole;
            else
                whole = DeleteFileW(path.c_str()) && whole;
        } while (FindNextFileW(search, &data));
        // An open search handle would keep the folder itself from being removed.
        FindClose(search);
    }
    SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
    return RemoveDirectoryW(folder.c_str()) && whole;
}

}  // namespace

bool deleteFolderTree(const std::wstring& folder) {
    try {
        const std::wstring path = withoutSeparator(folder);
        if (path.empty())
            return false;
        HANDLE mutex = StorageFileAccess::createPathMutex(folder);
        if (!mutex)
            return false;
        WaitForSingleObject(mutex, INFINITE);
        const bool removed = PathIsDirectoryW(path.c_str()) && removeTree(path);
        ReleaseMutex(mutex);
        CloseHandle(mutex);
        return removed;
    } catch (...) {
        return false;
    }
}

namespace {

// Walks one folder whose mutex the caller holds.
void deleteEntries(const std::wstring& folder) {
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW((folder + L"*").c_str(), &data);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::wstring name = Utf16::toWideZ(data.cFileName, MAX_PATH);
        if (name == L"." || name == L"..")
            continue;
        const std::wstring path = folder + name;
        const bool directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (directory && (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
            RemoveDirectoryW(path.c_str());
        else if (directory)
            deleteTree(path + L"\\");
        else
            StorageFileAccess::remove(path);
    } while (FindNextFileW(search, &data));
    FindClose(search);
}

}  // namespace

bool deleteTree(const std::wstring& path) {
    // Without its backslash the search below would also match the folder's siblings.
    const std::wstring folder = withoutSeparator(path) + L"\\";
    // An empty path and a lone backslash both come out as a single backslash and are refused.
    if (folder.size() < 2)
        return false;
    HANDLE mutex = StorageFileAccess::createPathMutex(folder);
    if (!mutex)
        return false;
    bool removed = false;
    try {
        WaitForSingleObject(mutex, INFINITE);
        deleteEntries(folder);
        // deleteEntries reports nothing: RemoveDirectoryW fails on a folder that is not empty, so
        // its result tells whether everything went.
        removed = RemoveDirectoryW(withoutSeparator(folder).c_str()) != FALSE;
    } catch (...) {
    }
    // Reached after an exception too, so the mutex is given back either way.
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    return removed;
}
