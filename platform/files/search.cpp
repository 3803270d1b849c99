// Folder listings: FindFirstFileW lists in name order without case, "." and ".." first.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/root.h"
#include "platform/core/text.h"
#include "platform/files/filesystem.h"

namespace {

using namespace platform;

class FindObject : public KernelObject {
  public:
    std::vector<WIN32_FIND_DATAW> entries;
    size_t next = 0;
};

bool matchWildcard(const std::wstring& pattern, const std::wstring& name) {
    size_t p = 0, n = 0, starP = std::wstring::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == L'?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == L'*') {
            starP = p++;
            starN = n;
        } else if (starP != std::wstring::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == L'*')
        ++p;
    return p == pattern.size();
}

}  // namespace

namespace {

// Cuts a search path into its folder and its name pattern ("C:x" searches C:\ for "x").
void splitSearchPath(const std::wstring& path, std::wstring& folder, std::wstring& pattern) {
    const size_t cut = path.find_last_of(L"\\/");
    if (cut != std::wstring::npos) {
        folder = path.substr(0, cut + 1);
        pattern = path.substr(cut + 1);
    } else if (path.size() == 2 && path[1] == L':') {
        folder = path + L"\\";
    } else if (path.size() > 2 && path[1] == L':') {
        folder = path.substr(0, 2) + L"\\";
        pattern = path.substr(2);
    } else {
        folder = L".";
        pattern = path;
    }
}

struct Entry {
    std::wstring name;
    std::string host;
};

// The folder's entries the pattern matches, in name order without case, "." and ".." first,
// as NTFS lists a folder. False (last error set) when the folder cannot be read.
bool listMatches(const std::string& hostFolder, const std::wstring& pattern,
                 std::vector<Entry>& found) {
    auto hostOf = [&](const std::string& name) {
        return hostFolder == "/" ? "/" + name : hostFolder + "/" + name;
    };
    DIR* dir = ::opendir(hostFolder.c_str());
    if (!dir) {
        SetLastError(errorFromErrno(errno, false));
        return false;
    }
    const std::wstring want = foldCase(pattern == L"*.*" ? std::wstring(L"*") : pattern);
    const bool atDriveRoot = hostFolder == rootDirectory() || hostFolder == "/";
    while (dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (atDriveRoot && (name == "." || name == ".."))
            continue;
        std::wstring wide = fromUtf8(name);
        if (matchWildcard(want, foldCase(wide)))
            found.push_back({wide, hostOf(name)});
    }
    ::closedir(dir);
    std::sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) {
        bool ad = a.name == L"." || a.name == L"..";
        bool bd = b.name == L"." || b.name == L"..";
        if (ad != bd)
            return ad;
        int c = compareNoCase(a.name, b.name);
        return c != 0 ? c < 0 : a.name < b.name;
    });
    return true;
}

std::string hostChild(const std::string& hostFolder, const std::wstring& name) {
    return (hostFolder == "/" ? "/" : hostFolder + "/") + toUtf8(name);
}

bool isPlainName(const std::wstring& pattern) {
    return pattern.find_first_of(L"*?") == std::wstring::npos && pattern != L"." &&
           pattern != L"..";
}

// The find record of an entry from its lstat record (and what the mapping saw of it).
void fillFindData(const Entry& e, const struct stat& lst, WIN32_FIND_DATAW& data,
                  const HostEntry* seen = nullptr) {
    struct stat st = lst;
    if (S_ISLNK(lst.st_mode) && ::stat(e.host.c_str(), &st) != 0)
        st = lst;
    std::memset(&data, 0, sizeof data);
    WIN32_FILE_ATTRIBUTE_DATA info;
    fillFileData(e.host, lst, st, info, seen);
    data.dwFileAttributes = info.dwFileAttributes;
    data.ftCreationTime = info.ftCreationTime;
    data.ftLastAccessTime = info.ftLastAccessTime;
    data.ftLastWriteTime = info.ftLastWriteTime;
    data.nFileSizeHigh = info.nFileSizeHigh;
    data.nFileSizeLow = info.nFileSizeLow;
    copyToUtf16(data.cFileName, MAX_PATH, e.name);
}

// The find record of an entry; false when it went away meanwhile.
bool findDataOf(const Entry& e, WIN32_FIND_DATAW& data) {
    struct stat lst;
    if (::lstat(e.host.c_str(), &lst) != 0)
        return false;
    fillFindData(e, lst, data);
    return true;
}

// A search that found the one entry.
HANDLE oneFound(const Entry& e, const struct stat& lst, LPWIN32_FIND_DATAW findData,
                const HostEntry* seen = nullptr) {
    auto search = std::make_shared<FindObject>();
    search->entries.resize(1);
    fillFindData(e, lst, search->entries[0], seen);
    *findData = search->entries[0];
    search->next = 1;
    SetLastError(ERROR_SUCCESS);
    return makeHandle(search);
}

HANDLE fail(DWORD err) {
    SetLastError(err);
    return INVALID_HANDLE_VALUE;
}

// The search of a plain name when the whole path exists as written, or its failure when the
// mapping saw that nothing of that name (in any case) or no folder is there;
// INVALID_HANDLE_VALUE with no error set when it has to be looked for.
HANDLE findExactly(LPCWSTR fileName, const std::wstring& name, LPWIN32_FIND_DATAW findData,
                   bool& answered) {
    Entry e{name, std::string()};
    HostEntry seen;
    answered = toHostPath(fileName, e.host, seen) && seen.seen != HostEntry::Seen::Unknown;
    if (!answered)
        return INVALID_HANDLE_VALUE;
    if (seen.seen == HostEntry::Seen::Missing)
        return fail(ERROR_FILE_NOT_FOUND);
    if (seen.seen == HostEntry::Seen::FolderMissing)
        return fail(ERROR_PATH_NOT_FOUND);
    return oneFound(e, seen.lst, findData, &seen);
}

}  // namespace

extern "C" HANDLE FindFirstFileW(LPCWSTR fileName, LPWIN32_FIND_DATAW findData) {
    if (!fileName || !*fileName || !findData)
        return fail(fileName && findData ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
    std::wstring folder, pattern;
    splitSearchPath(fileName, folder, pattern);
    if (pattern.empty())
        return fail(ERROR_FILE_NOT_FOUND);
    if (folder.find_first_of(L"*?") != std::wstring::npos)
        return fail(ERROR_INVALID_NAME);
    // A name without wildcards that exists as written is that one file (and its folder is a
    // folder): one look at the file system, no listing. Its folder may be written in another
    // case, its name not.
    const bool plainName = isPlainName(pattern);
    if (plainName) {
        bool answered = false;
        HANDLE found = findExactly(fileName, pattern, findData, answered);
        if (answered)
            return found;
    }
    std::string hostFolder;
    if (!toHostPath(folder, hostFolder))
        return fail(ERROR_PATH_NOT_FOUND);
    struct stat plain;
    if (plainName) {
        Entry e{pattern, hostChild(hostFolder, pattern)};
        if (::lstat(e.host.c_str(), &plain) == 0)
            return oneFound(e, plain, findData);
    }
    if (!isDirectory(hostFolder))
        return fail(ERROR_PATH_NOT_FOUND);
    std::vector<Entry> found;
    if (!listMatches(hostFolder, pattern, found))
        return INVALID_HANDLE_VALUE;
    auto search = std::make_shared<FindObject>();
    WIN32_FIND_DATAW data;
    for (const Entry& e : found) {
        if (findDataOf(e, data))
            search->entries.push_back(data);
    }
    if (search->entries.empty())
        return fail(ERROR_FILE_NOT_FOUND);
    *findData = search->entries[0];
    search->next = 1;
    SetLastError(ERROR_SUCCESS);
    return makeHandle(search);
}

extern "C" BOOL FindNextFileW(HANDLE findFile, LPWIN32_FIND_DATAW findData) {
    auto search = lookupHandleAs<FindObject>(findFile);
    if (!search || !findData) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (search->next >= search->entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *findData = search->entries[search->next++];
    return TRUE;
}

extern "C" BOOL FindClose(HANDLE findFile) {
    if (!lookupHandleAs<FindObject>(findFile)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return CloseHandle(findFile);
}
