/*
 * Shared ground for the file calls: Windows paths become Linux ones, and Linux errors, modes and
 * times become Windows values. A call maps its path first and can hand the HostEntry filled by
 * that mapping on to statBoth, missingError and creationTimeOf, which spares further looks at the
 * disk. The two stat records, one of the link and one of its target, then feed attributesOf and
 * fillFileData. Some helpers set the last error themselves, while others return an error code or
 * leave errno for the caller to translate. No state is kept here between calls.
 */
#include "platform/files/filesystem.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "platform/core/clock.h"
#include "platform/core/faults.h"
#include "platform/core/root.h"

namespace platform {

std::shared_ptr<FileObject> fileObject(HANDLE handle) {
    auto f = lookupHandleAs<FileObject>(handle);
    if (!f)
        SetLastError(ERROR_INVALID_HANDLE);
    return f;
}

std::string parentOf(const std::string& host) {
    // Works on the text alone: "/a/b" gives "/a", "/a" gives "/" and "a" gives ".". A trailing
    // slash counts as the cut, so "/a/b/" gives "/a/b".
    size_t slash = host.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return host.substr(0, slash);
}

bool isDirectory(const std::string& host) {
    // stat follows links, so a link to a folder counts as one; a path that cannot be examined
    // counts as no folder.
    struct stat st;
    return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

DWORD missingError(const std::string& host) {
    return isDirectory(parentOf(host)) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

DWORD missingError(const std::string& host, const HostEntry& seen) {
    // Missing means that the folder was there, FolderMissing that it was not.
    if (seen.seen == HostEntry::Seen::Missing)
        return ERROR_FILE_NOT_FOUND;
    if (seen.seen == HostEntry::Seen::FolderMissing)
        return ERROR_PATH_NOT_FOUND;
    // The other states say nothing about absence, so the parent folder is looked up on disk now.
    return missingError(host);
}

bool mapPath(LPCWSTR path, std::string& host) {
    // Null and empty are tested before the mapping reads the path, and all three failures give the
    // same error.
    if (!path || !*path || !toHostPath(path, host)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    return true;
}

bool mapPath(LPCWSTR path, std::string& host, HostEntry& seen) {
    if (!path || !*path || !toHostPath(path, host, seen)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    return true;
}

bool endsWithSeparator(LPCWSTR path) {
    // The path must not be null: wcslen reads it at once. An empty path has no last character and
    // gives false.
    size_t n = std::wcslen(path);
    return n > 0 && isPathSeparator(path[n - 1]);
}

bool fireFault(const char* point, LPCWSTR subject) {
    faults::Fault f;
    // A null subject is matched as an empty string. On a hit the caller must return its failure
    // value without touching the last error again.
    if (!faults::hit(point, subject ? subject : L"", &f))
        return false;
    SetLastError(f.error);
    return true;
}

bool transferFault(const char* point, const std::wstring& path, DWORD& count) {
    faults::Fault fault;
    if (!faults::hit(point, path, &fault))
        return true;
    // A negative partialBytes fails the transfer outright; zero or more only caps it. With count
    // 4096, a value of 100 cuts it to 100, while 5000 leaves 4096. The comparison is done in long
    // long so that neither side is narrowed first.
    if (fault.partialBytes < 0) {
        SetLastError(fault.error);
        return false;
    }
    count = static_cast<DWORD>(std::min<long long>(count, fault.partialBytes));
    return true;
}

DWORD errorFromErrno(int err, bool creating) {
    switch (err) {
        case ENOENT:
            return ERROR_FILE_NOT_FOUND;
        case ENOTDIR:
            return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EISDIR:
        case EROFS:
            return ERROR_ACCESS_DENIED;
        case EEXIST:
            // Opening a new file and the other operations report an existing name with different
            // Windows codes; creating picks between them.
            return creating ? ERROR_FILE_EXISTS : ERROR_ALREADY_EXISTS;
        case ENOTEMPTY:
            return ERROR_DIR_NOT_EMPTY;
        case ENOSPC:
            return ERROR_DISK_FULL;
        case ENAMETOOLONG:
            return ERROR_FILENAME_EXCED_RANGE;
        case EMFILE:
        case ENFILE:
            return ERROR_TOO_MANY_OPEN_FILES;
        case EXDEV:
            return ERROR_NOT_SAME_DEVICE;
        case ENOMEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        default:
            return ERROR_GEN_FAILURE;
    }
}

namespace {

// The record through a final link; the link's own when it dangles.
void followLink(const std::string& host, const struct stat& lst, struct stat& st) {
    // Without a link the lstat record already describes the object, which saves the second call.
    if (!S_ISLNK(lst.st_mode) || ::stat(host.c_str(), &st) != 0)
        st = lst;
}

}  // namespace

bool statBoth(const std::string& host, const HostEntry& seen, struct stat& lst, struct stat& st) {
    if (seen.seen == HostEntry::Seen::Unknown)
        return statBoth(host, lst, st);
    // Nothing was called here, so errno means nothing after this false; missingError with the same
    // HostEntry gives the error.
    if (seen.seen == HostEntry::Seen::Missing || seen.seen == HostEntry::Seen::FolderMissing)
        return false;
    lst = seen.lst;
    // The mapping's record is that of the link itself, so a link still costs one stat for its
    // target.
    followLink(host, lst, st);
    return true;
}

bool statBoth(const std::string& host, struct stat& lst, struct stat& st) {
    if (::lstat(host.c_str(), &lst) != 0)
        return false;
    followLink(host, lst, st);
    return true;
}

DWORD attributesOf(const struct stat& lst, const struct stat& st) {
    DWORD a = 0;
    // Only this bit comes from the link's own record; the rest describe the target. A link to a
    // folder therefore gives REPARSE_POINT and DIRECTORY together.
    if (S_ISLNK(lst.st_mode))
        a |= FILE_ATTRIBUTE_REPARSE_POINT;
    if (S_ISDIR(st.st_mode)) {
        a |= FILE_ATTRIBUTE_DIRECTORY;
    } else if (!(st.st_mode & S_IWUSR)) {
        a |= FILE_ATTRIBUTE_READONLY;
    }
    // The sticky bit stores the hidden attribute; applyAttributes writes the same bit, so the two
    // must change together.
    if (st.st_mode & S_ISVTX)
        a |= FILE_ATTRIBUTE_HIDDEN;
    // NORMAL is valid only on its own, so it is given just when no other bit was set.
    if (a == 0)
        a = FILE_ATTRIBUTE_NORMAL;
    return a;
}

bool applyAttributes(const std::string& host, DWORD attributes) {
    struct stat st;
    if (::lstat(host.c_str(), &st) != 0)
        return false;
    if (S_ISLNK(st.st_mode))
        return true;  // a link has no attributes of its own here
    // Keeps the permission and special bits and drops the file type, so that bits not touched
    // below survive the chmod.
    mode_t mode = st.st_mode & 07777;
    if (!S_ISDIR(st.st_mode)) {
        if (attributes & FILE_ATTRIBUTE_READONLY) {
            mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
        } else {
            // Gives write back to the owner, and to the group if it can read: 0444 becomes 0664
            // and 0400 becomes 0600. Others do not regain it.
            mode |= S_IWUSR;
            if (mode & S_IRGRP)
                mode |= S_IWGRP;
        }
    }
    if (attributes & FILE_ATTRIBUTE_HIDDEN) {
        mode |= S_ISVTX;
    } else {
        mode &= ~static_cast<mode_t>(S_ISVTX);
    }
    return ::chmod(host.c_str(), mode) == 0;
}

struct timespec toTimespec(uint64_t fileTime) {
    // File times count 100 ns ticks from their own epoch; the difference is negative for moments
    // before 1970.
    int64_t t = static_cast<int64_t>(fileTime) - static_cast<int64_t>(kFileTimeUnixEpoch);
    int64_t sec = t / 10000000;
    int64_t rem = t % 10000000;
    // Division truncates toward zero, but tv_nsec must not be negative, so one second is borrowed.
    // For t = -1, sec 0 and rem -1 become sec -1 and rem 9999999, which is 999999900 ns.
    if (rem < 0) {
        rem += 10000000;
        --sec;
    }
    struct timespec ts;
    ts.tv_sec = static_cast<time_t>(sec);
    ts.tv_nsec = static_cast<long>(rem * 100);
    return ts;
}

uint64_t fromTimespec(const struct timespec& ts) {
    // Anything finer than 100 ns is dropped, so a time taken through toTimespec and back is exact,
    // but not the other way round.
    int64_t v = static_cast<int64_t>(ts.tv_sec) * 10000000 + ts.tv_nsec / 100 +
                static_cast<int64_t>(kFileTimeUnixEpoch);
    // A moment before the file time epoch cannot be held in the unsigned result and becomes 0.
    return v < 0 ? 0 : static_cast<uint64_t>(v);
}

namespace {

// A birth time after the last write means the content was set back in time.
uint64_t creationFrom(const struct timespec& birth, const struct stat& st) {
    uint64_t born = fromTimespec(birth);
    uint64_t write = fromTimespec(st.st_mtim);
    return born > write ? write : born;
}

bool birthSeen(const HostEntry* seen, bool follow, struct timespec& birth) {
    // The birth time seen belongs to the path itself. When a link is to be followed it would be
    // the link's and not the target's, so it is refused. On false, birth is left unset.
    if (!seen || seen->seen != HostEntry::Seen::Present || !seen->birthKnown ||
        (follow && S_ISLNK(seen->lst.st_mode)))
        return false;
    birth = seen->birth;
    return true;
}

}  // namespace

uint64_t creationTimeOf(const std::string& host, const struct stat& st, bool follow,
                        const HostEntry* seen) {
    struct timespec birth;
    // Three sources are tried in turn: the mapping's birth time, statx, and last the write time.
    // The record in st must match follow, because its write time caps the birth time.
    if (birthSeen(seen, follow, birth))
        return creationFrom(birth, st);
    struct statx sx;
    int flags = follow ? 0 : AT_SYMLINK_NOFOLLOW;
    // statx can succeed on a file system that records no birth time, so the mask must confirm the
    // field before it is read.
    if (::statx(AT_FDCWD, host.c_str(), flags, STATX_BTIME, &sx) == 0 &&
        (sx.stx_mask & STATX_BTIME)) {
        birth.tv_sec = sx.stx_btime.tv_sec;
        birth.tv_nsec = sx.stx_btime.tv_nsec;
        return creationFrom(birth, st);
    }
    return fromTimespec(st.st_mtim);
}

void fillFileData(const std::string& host, const struct stat& lst, const struct stat& st,
                  WIN32_FILE_ATTRIBUTE_DATA& data, const HostEntry* seen) {
    data.dwFileAttributes = attributesOf(lst, st);
    data.ftCreationTime = makeFileTime(creationTimeOf(host, st, true, seen));
    data.ftLastAccessTime = makeFileTime(fromTimespec(st.st_atim));
    data.ftLastWriteTime = makeFileTime(fromTimespec(st.st_mtim));
    // A folder reports size 0 instead of the size its Linux entry has. The 64 bits are then split:
    // 0x100000005 gives high 1 and low 5.
    uint64_t size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
    data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
}

void ensureFolder(const std::wstring& windowsPath) {
    std::string host;
    // A path that does not map is passed over, and the caller gets no word of it.
    if (toHostPath(windowsPath, host))
        makeHostDirectories(host);
}

UINT copyOut(const std::wstring& text, LPWSTR buffer, UINT size) {
    // size counts the terminator, but the returned length on success does not. For the 10
    // characters of "C:\Windows", size 10 returns 11 and leaves the buffer alone; size 11 copies
    // and returns 10.
    if (!buffer || size <= text.size())
        return static_cast<UINT>(text.size() + 1);
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = 0;
    return static_cast<UINT>(text.size());
}

}  // namespace platform
