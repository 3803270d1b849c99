
/*
 * Implements the Win32 file, search, folder and attribute calls on Linux. A path call maps the
 * Windows path to a host path, checks it with lstat and stat, makes the system call and turns
 * errno into a last-error code. File handles come from openFile, which puts a FileObject behind
 * them; reads, writes, seeks and time calls look that object up and use its descriptor. Windows
 * sharing rules rest on byte locks held through a second descriptor: claimSharing takes them at
 * open, and deletes and moves test them. A search collects its whole listing in the first call and
 * replays it.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "platform/core/bytelock.h"
#include "platform/core/clock.h"
#include "platform/core/faults.h"
#include "platform/core/handle.h"
#include "platform/core/root.h"
#include "platform/core/text.h"
#include "platform/files/filesystem.h"
#include "platform/module/module.h"

namespace platform {

namespace {

// Bytes far beyond any file's end stand for the access a handle holds and the sharing it
// refuses; a handle holds a read lock on each of its bytes, and a new open asks whether any
// other open file description holds the bytes that would conflict with it.
constexpr off_t kShareLockBase = static_cast<off_t>(1) << 62;
// The order is relied on: for kind number k, the access byte is kHasRead + k and the refusal byte
// kDenyRead + k. Writing is k = 1, so it uses bytes 1 and 4.
enum ShareByte { kHasRead, kHasWrite, kHasDelete, kDenyRead, kDenyWrite, kDenyDelete };
// Each value is 1 << k for the same k as in ShareByte; the loops below depend on that.
constexpr unsigned kRead = 1, kWrite = 2, kDelete = 4;

bool lockHeld(int fd, int byte) {
    return byteHeldElsewhere(fd, kShareLockBase + byte);
}

bool takeLock(int fd, int byte) {
    return holdByte(fd, kShareLockBase + byte);
}

// Checks a new open (access kinds wanted, kinds shared) against every open of the file and
// records it when it fits. lockFd is the new open's own descriptor of the file.
bool claimSharing(int lockFd, unsigned want, unsigned share) {
    ::flock(lockFd, LOCK_EX);
    // The exclusive flock taken above makes testing and taking one step. Without it two opens
    // could each find no conflict and then both record themselves.
    bool conflict = false;
    for (unsigned k = 0; k < 3 && !conflict; ++k) {
        unsigned bit = 1u << k;
        // Someone refuses to share a kind that this open wants.
        if ((want & bit) && lockHeld(lockFd, kDenyRead + static_cast<int>(k)))
            conflict = true;
        // The reverse case: someone already holds a kind that this open refuses to share.
        if (!(share & bit) && lockHeld(lockFd, kHasRead + static_cast<int>(k)))
            conflict = true;
    }
    // An open that reads and shares reading takes kHasRead, kDenyWrite and kDenyDelete; a later
    // open for writing then meets kDenyWrite. The locks belong to lockFd, which FileObject closes
    // with the handle's object.
    if (!conflict) {
        for (unsigned k = 0; k < 3; ++k) {
            unsigned bit = 1u << k;
            if (want & bit)
                takeLock(lockFd, kHasRead + static_cast<int>(k));
            if (!(share & bit))
                takeLock(lockFd, kDenyRead + static_cast<int>(k));
        }
    }
    ::flock(lockFd, LOCK_UN);
    return !conflict;
}

// Reduces access rights to the kinds that sharing deals with. Appending counts as writing, and
// attribute rights alone give 0, which makes openFile skip the sharing check.
unsigned accessKinds(DWORD access) {
    unsigned kinds = 0;
    if (access & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA))
        kinds |= kRead;
    if (access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA))
        kinds |= kWrite;
    if (access & (DELETE | GENERIC_ALL))
        kinds |= kDelete;
    return kinds;
}

// A share mode of 0 gives 0, so the open refuses all three kinds to others.
unsigned shareKinds(DWORD share) {
    unsigned kinds = 0;
    if (share & FILE_SHARE_READ)
        kinds |= kRead;
    if (share & FILE_SHARE_WRITE)
        kinds |= kWrite;
    if (share & FILE_SHARE_DELETE)
        kinds |= kDelete;
    return kinds;
}

// Owns both descriptors of an open file: fd moves the data, lockFd carries the share locks. They
// are closed when the last shared_ptr goes, so a call still using the object keeps valid
// descriptors after the handle is closed.
class FileObject : public KernelObject {
  public:
    ~FileObject() override { closeAll(); }
    // Closes nothing itself; that is left to the destructor.
    bool onClose() override { return true; }

    // May run twice, as it does when openFile fails and the destructor follows: the descriptors
    // are reset to -1 and the delete flag is cleared.
    void closeAll() {
        if (fd >= 0)
            ::close(fd);
        if (lockFd >= 0)
            ::close(lockFd);
        fd = lockFd = -1;
        // The name goes after the descriptors are closed, by path, so host must still be the path
        // that was opened.
        if (deleteOnClose)
            ::unlink(host.c_str());
        deleteOnClose = false;
    }

    int fd = -1;
    // Stays -1 for folders and for opens without data or delete access, which take no part in
    // sharing.
    int lockFd = -1;
    // The access reduced to kRead, kWrite and kDelete; the data calls test this.
    unsigned kinds = 0;
    // The access as requested, kept because SetFileTime also accepts FILE_WRITE_ATTRIBUTES, which
    // kinds doesn't show.
    DWORD access = 0;
    // When set, WriteFile goes to the end of the file before it writes.
    bool appendOnly = false;
    bool isDirectory = false;
    bool deleteOnClose = false;
    // The Linux path, used for the delete on close and for looking up the creation time.
    std::string host;
    // The path as the caller gave it, against which faults for reads and writes are matched.
    std::wstring path;
};

// A search's results as they stood at FindFirstFileW; files made or removed later don't change
// them.
class FindObject : public KernelObject {
  public:
    std::vector<WIN32_FIND_DATAW> entries;
    // Index of the entry to hand out next; equal to entries.size() once the search is used up.
    size_t next = 0;
};

// The returned shared_ptr keeps the object alive through the caller's work, even if another thread
// closes the handle meanwhile.
std::shared_ptr<FileObject> fileObject(HANDLE handle) {
    auto f = lookupHandleAs<FileObject>(handle);
    if (!f)
        SetLastError(ERROR_INVALID_HANDLE);
    return f;
}

// Cuts one component off a Linux path.
std::string parentOf(const std::string& host) {
    // "/srv/a.txt" gives "/srv", "/a.txt" gives "/", and a bare "a.txt" gives ".".
    size_t slash = host.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return host.substr(0, slash);
}

// Follows links, so a link to a folder counts as one; a path that can't be examined counts as no
// folder.
bool isDirectory(const std::string& host) {
    struct stat st;
    return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The error for a path whose last component is missing: the file, or a folder on the way.
DWORD missingError(const std::string& host) {
    // Asks about the parent only: if that folder exists the file is missing, otherwise something
    // earlier in the path is.
    return isDirectory(parentOf(host)) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

// Null and empty paths are refused before toHostPath sees them, and get the same error as a path
// that can't be mapped.
bool mapPath(LPCWSTR path, std::string& host) {
    if (!path || !*path || !toHostPath(path, host)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    return true;
}

// Needs a non-null path; openFile calls it after mapPath has ruled null out.
bool endsWithSeparator(LPCWSTR path) {
    size_t n = std::wcslen(path);
    return n > 0 && isPathSeparator(path[n - 1]);
}

// True means the caller must fail at once, with the last error already set. It runs before the
// callers check their arguments, so a null subject is replaced by an empty string.
bool fireFault(const char* point, LPCWSTR subject) {
    faults::Fault f;
    if (!faults::hit(point, subject ? subject : L"", &f))
        return false;
    SetLastError(f.error);
    return true;
}

// FILETIME counts 100-nanosecond ticks from 1601. Moving the start to 1970 in signed arithmetic
// keeps earlier dates as negative numbers.
struct timespec toTimespec(uint64_t fileTime) {
    int64_t t = static_cast<int64_t>(fileTime) - static_cast<int64_t>(kFileTimeUnixEpoch);
    int64_t sec = t / 10000000;
    int64_t rem = t % 10000000;
    // Division rounds towards zero, but tv_nsec can't be negative. One tick before 1970 gives
    // second 0 and remainder -1, which becomes second -1 and 999999900 nanoseconds.
    if (rem < 0) {
        rem += 10000000;
        --sec;
    }
    struct timespec ts;
    ts.tv_sec = static_cast<time_t>(sec);
    ts.tv_nsec = static_cast<long>(rem * 100);
    return ts;
}

// Drops what is finer than 100 nanoseconds, so a Linux time may come back slightly earlier after a
// round trip.
uint64_t fromTimespec(const struct timespec& ts) {
    int64_t v = static_cast<int64_t>(ts.tv_sec) * 10000000 + ts.tv_nsec / 100 +
                static_cast<int64_t>(kFileTimeUnixEpoch);
    // A time before 1601 would be negative and turn into a huge unsigned value, so it becomes 0.
    return v < 0 ? 0 : static_cast<uint64_t>(v);
}

// Uses the file system's birth time when there is one and the last write time otherwise. st must
// describe the same file as host.
uint64_t creationTimeOf(const std::string& host, const struct stat& st, bool follow) {
    struct statx sx;
    int flags = follow ? 0 : AT_SYMLINK_NOFOLLOW;
    // statx can succeed without supplying a birth time, so the returned mask has to be tested as
    // well as the result.
    if (::statx(AT_FDCWD, host.c_str(), flags, STATX_BTIME, &sx) == 0 &&
        (sx.stx_mask & STATX_BTIME)) {
        struct timespec ts;
        ts.tv_sec = sx.stx_btime.tv_sec;
        ts.tv_nsec = sx.stx_btime.tv_nsec;
        // A birth time after the last write means the content was set back in time.
        uint64_t birth = fromTimespec(ts);
        uint64_t write = fromTimespec(st.st_mtim);
        return birth > write ? write : birth;
    }
    return fromTimespec(st.st_mtim);
}

// Size and times describe the target of a link, while the attributes also show the link itself.
// For a dangling link statx fails, so the creation time falls back to the write time in st.
void fillFileData(const std::string& host, const struct stat& lst, const struct stat& st,
                  WIN32_FILE_ATTRIBUTE_DATA& data) {
    data.dwFileAttributes = attributesOf(lst, st);
    data.ftCreationTime = makeFileTime(creationTimeOf(host, st, true));
    data.ftLastAccessTime = makeFileTime(fromTimespec(st.st_atim));
    data.ftLastWriteTime = makeFileTime(fromTimespec(st.st_mtim));
    // Split into two DWORDs: 5 GiB, 0x140000000, gives high 1 and low 0x40000000. A folder reports
    // 0.
    uint64_t size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
    data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
}

// Stats a path without following a final link, and through it.
bool statBoth(const std::string& host, struct stat& lst, struct stat& st) {
    // errno stays as lstat left it on failure, but callers use missingError to tell a missing file
    // from a missing folder.
    if (::lstat(host.c_str(), &lst) != 0)
        return false;
    if (S_ISLNK(lst.st_mode)) {
        // A dangling link still counts as found, with st describing the link. Callers can
        // recognise it because st is then a link too.
        if (::stat(host.c_str(), &st) != 0)
            st = lst;
    } else {
        st = lst;
    }
    return true;
}

// Compares case as it stands, so callers fold both strings first. It remembers just the latest
// star and backs up to it on a mismatch, which is enough because earlier stars need not grow once
// a later one is reached.
bool matchWildcard(const std::wstring& pattern, const std::wstring& name) {
    size_t p = 0, n = 0, starP = std::wstring::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == L'?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == L'*') {
            // The star first stands for no characters; its place and the name position are kept
            // for backing up.
            starP = p++;
            starN = n;
        } else if (starP != std::wstring::npos) {
            // Lets the star take one more character and tries again. With "*ab" and "aab" the
            // first try fails at the second a, and the second try, from position 1, matches.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Stars left over can match nothing, so "a*" accepts "a".
    while (p < pattern.size() && pattern[p] == L'*')
        ++p;
    return p == pattern.size();
}

const std::wstring kWindowsDirectory = L"C:\\Windows";

// Makes a folder of the machine exist (the system folders are there on every machine).
void ensureFolder(const std::wstring& windowsPath) {
    std::string host;
    if (toHostPath(windowsPath, host))
        makeHostDirectories(host);
}

// A buffer that is too small is left untouched and the needed size, terminator included, is
// returned; on success the length excludes the terminator. For the 10 characters of C:\Windows,
// size 10 returns 11 and size 11 returns 10.
UINT copyOut(const std::wstring& text, LPWSTR buffer, UINT size) {
    if (!buffer || size <= text.size())
        return static_cast<UINT>(text.size() + 1);
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = 0;
    return static_cast<UINT>(text.size());
}

// Applies a fault switched on for the call: false (last error set) when the call is to fail,
// otherwise the byte count may be cut to a short transfer.
bool transferFault(const char* point, const std::wstring& path, DWORD& count) {
    faults::Fault fault;
    if (!faults::hit(point, path, &fault))
        return true;
    // A negative partialBytes means that the call fails outright; 0 or more means it goes on with
    // a limit.
    if (fault.partialBytes < 0) {
        SetLastError(fault.error);
        return false;
    }
    // The fault can only lower the count: 100 bytes with a limit of 40 become 40, while 10 bytes
    // stay 10.
    count = static_cast<DWORD>(std::min<long long>(count, fault.partialBytes));
    return true;
}

// Moves up to count bytes with step (a read or write of the bytes from an offset on), going
// on after interruptions and short steps; a step of 0 bytes (end of file) ends it early.
// False with the last error set when a step fails; done counts the bytes moved anyway.
template <typename Step>
bool transfer(Step step, DWORD count, DWORD& done) {
    done = 0;
    while (done < count) {
        // With count 10 and a first step of 4 bytes, the calls are step(0, 10) and then step(4,
        // 6).
        ssize_t n = step(done, count - done);
        if (n < 0) {
            // A signal stopped the step before it moved anything, so the same range is tried
            // again.
            if (errno == EINTR)
                continue;
            SetLastError(errorFromErrno(errno, false));
            return false;
        }
        // Still a success, with done below count; callers that need the full count must compare
        // the two.
        if (n == 0)
            break;
        done += static_cast<DWORD>(n);
    }
    return true;
}

}  // namespace

// Needs the pair that statBoth fills: lst shows whether the name is a link, st gives the rest.
DWORD attributesOf(const struct stat& lst, const struct stat& st) {
    DWORD a = 0;
    if (S_ISLNK(lst.st_mode))
        a |= FILE_ATTRIBUTE_REPARSE_POINT;
    // Read-only means that the owner's write bit is missing. A folder isn't marked read-only,
    // whatever its mode.
    if (S_ISDIR(st.st_mode)) {
        a |= FILE_ATTRIBUTE_DIRECTORY;
    } else if (!(st.st_mode & S_IWUSR)) {
        a |= FILE_ATTRIBUTE_READONLY;
    }
    // The sticky bit stores the hidden attribute, as applyAttributes writes it. A folder that has
    // the bit for other reasons, as /tmp usually does, reads as hidden too.
    if (st.st_mode & S_ISVTX)
        a |= FILE_ATTRIBUTE_HIDDEN;
    // FILE_ATTRIBUTE_NORMAL is valid only on its own, so it is used when no other bit is set.
    if (a == 0)
        a = FILE_ATTRIBUTE_NORMAL;
    return a;
}

// Stores read-only and hidden in the mode bits and ignores the other attributes. A flag that is
// absent is cleared, so callers pass the complete set. errno is set when it returns false.
bool applyAttributes(const std::string& host, DWORD attributes) {
    struct stat st;
    if (::lstat(host.c_str(), &st) != 0)
        return false;
    if (S_ISLNK(st.st_mode))
        return true;  // a link has no attributes of its own here
    // 07777 keeps the permission and special bits and drops the file type, which chmod doesn't
    // take.
    mode_t mode = st.st_mode & 07777;
    // A folder's write bits decide whether entries can be created or removed in it, so the
    // read-only flag leaves them alone.
    if (!S_ISDIR(st.st_mode)) {
        if (attributes & FILE_ATTRIBUTE_READONLY) {
            // 0664 becomes 0444.
            mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
        } else {
            // The group gets write back if it can read, others don't: 0444 becomes 0664, and a
            // file that began as 0666 also ends as 0664.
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

// creating affects EEXIST alone: an open reports ERROR_FILE_EXISTS, other operations
// ERROR_ALREADY_EXISTS. Callers must pass errno before another call can change it.
DWORD errorFromErrno(int err, bool creating) {
    switch (err) {
        case ENOENT:
            return ERROR_FILE_NOT_FOUND;
        // A component on the way is a file and not a folder, so the path is at fault and not the
        // final name.
        case ENOTDIR:
            return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EISDIR:
        case EROFS:
            return ERROR_ACCESS_DENIED;
        case EEXIST:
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

// Tests whether the opens of a file permit the wanted kinds, without recording anything. Deleting
// and moving use it with kDelete, because they work by path and hold no handle of their own.
bool sharingAllows(const std::string& host, unsigned want) {
    // O_NONBLOCK keeps the open from waiting on a named pipe, and O_NOFOLLOW makes a link fail to
    // open, so a link's target isn't tested.
    int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return true;  // nothing open can be checked against
    struct stat st;
    bool ok = true;
    // The same flock as in claimSharing, so no open is seen while it has recorded only part of its
    // locks.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        ::flock(fd, LOCK_EX);
        for (unsigned k = 0; k < 3 && ok; ++k) {
            // Only refusals count here; a handle that shares deletion doesn't stand in the way of
            // a delete.
            if ((want & (1u << k)) && lockHeld(fd, kDenyRead + static_cast<int>(k)))
                ok = false;
        }
        ::flock(fd, LOCK_UN);
    }
    ::close(fd);
    return ok;
}

// Opens or creates a file and returns its handle. The checks come before the system call, so a
// refused request neither creates nor empties a file. On success the last error tells whether an
// existing file was met.
HANDLE openFile(LPCWSTR fileName, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
    std::string host;
    if (!mapPath(fileName, host))
        return INVALID_HANDLE_VALUE;
    // The five dispositions are consecutive, from CREATE_NEW at 1 to TRUNCATE_EXISTING at 5, so a
    // range test covers them.
    if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    unsigned kinds = accessKinds(access);
    if (disposition == TRUNCATE_EXISTING && !(kinds & kWrite)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    struct stat lst, st;
    bool exists = statBoth(host, lst, st);
    if (exists && S_ISLNK(lst.st_mode) && S_ISLNK(st.st_mode))
        exists = false;  // dangling
    auto object = std::make_shared<FileObject>();
    object->host = host;
    object->path = fileName;
    object->access = access;
    object->kinds = kinds;
    // True when appending is the sole write right. FILE_APPEND_DATA together with GENERIC_WRITE
    // gives an ordinary writer that may write anywhere.
    object->appendOnly =
        (access & FILE_APPEND_DATA) && !(access & (FILE_WRITE_DATA | GENERIC_WRITE | GENERIC_ALL));

    if (exists && S_ISDIR(st.st_mode)) {
        // A folder opens just with FILE_FLAG_BACKUP_SEMANTICS and can't be emptied. This branch
        // returns early, so a folder handle takes no share locks and ignores
        // FILE_FLAG_DELETE_ON_CLOSE.
        if (!(flags & FILE_FLAG_BACKUP_SEMANTICS) || disposition == CREATE_ALWAYS ||
            disposition == TRUNCATE_EXISTING) {
            SetLastError(ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
        if (disposition == CREATE_NEW) {
            SetLastError(ERROR_FILE_EXISTS);
            return INVALID_HANDLE_VALUE;
        }
        object->fd = ::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (object->fd < 0) {
            SetLastError(errorFromErrno(errno, false));
            return INVALID_HANDLE_VALUE;
        }
        object->isDirectory = true;
        SetLastError(disposition == OPEN_ALWAYS ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
        return makeHandle(object);
    }
    // Folders have been dealt with above, so a trailing separator here asks for a file as if it
    // were a folder.
    if (endsWithSeparator(fileName)) {
        SetLastError(exists ? ERROR_ACCESS_DENIED : ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    if (!exists && (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING)) {
        SetLastError(missingError(host));
        return INVALID_HANDLE_VALUE;
    }
    if (exists && disposition == CREATE_NEW) {
        SetLastError(ERROR_FILE_EXISTS);
        return INVALID_HANDLE_VALUE;
    }
    // Tested here so a missing folder gives ERROR_PATH_NOT_FOUND; open would report ENOENT, which
    // maps to a missing file.
    if (!exists && !isDirectory(parentOf(host))) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    DWORD existing = exists ? attributesOf(lst, st) : 0;
    bool truncate = exists && (disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING);
    // Checked by attribute and not left to open, because a process running as root can write to a
    // file without write bits.
    if ((existing & FILE_ATTRIBUTE_READONLY) && ((kinds & kWrite) || truncate)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // CREATE_ALWAYS replaces a hidden file only when the caller names the hidden attribute too.
    if (exists && disposition == CREATE_ALWAYS && (existing & FILE_ATTRIBUTE_HIDDEN) &&
        !(flags & FILE_ATTRIBUTE_HIDDEN)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }

    int oflags = O_CLOEXEC;
    // Delete access alone, and attribute access alone, end up with O_RDONLY, as Linux has no open
    // mode for them.
    if ((kinds & kRead) && (kinds & kWrite)) {
        oflags |= O_RDWR;
    } else if (kinds & kWrite) {
        oflags |= O_WRONLY;
    } else {
        oflags |= O_RDONLY;
    }
    bool created = false;
    if (!exists) {
        // O_EXCL makes the open fail if the file has appeared since the check. So created is true
        // only for a file that this call made, which the cleanup below relies on before it
        // unlinks.
        oflags |= O_CREAT | O_EXCL;
        created = true;
    }
    // CREATE_ALWAYS with read access alone still has to empty the file, and ftruncate needs a
    // writable descriptor. kinds stays as it was, so WriteFile refuses the handle all the same.
    if (truncate && !(kinds & kWrite))
        oflags = (oflags & ~O_ACCMODE) | O_RDWR;
    object->fd = ::open(host.c_str(), oflags, 0666);
    if (object->fd < 0) {
        SetLastError(errorFromErrno(errno, created));
        return INVALID_HANDLE_VALUE;
    }
    // An open without data access (attributes only) neither takes part in sharing nor
    // refuses it.
    object->lockFd = kinds ? ::open(host.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    // The sharing check needs an open descriptor, so it comes after the open and its failure has
    // to undo what was done.
    if (kinds && (object->lockFd < 0 || !claimSharing(object->lockFd, kinds, shareKinds(share)))) {
        // Worked out before closeAll, whose calls may change errno.
        DWORD err = object->lockFd < 0 ? errorFromErrno(errno, false) : ERROR_SHARING_VIOLATION;
        object->closeAll();
        if (created)
            ::unlink(host.c_str());
        SetLastError(err);
        return INVALID_HANDLE_VALUE;
    }
    // Emptied only after sharing is granted. With O_TRUNC in the open, a request that is then
    // refused would already have wiped a file others are using.
    if (truncate && ::ftruncate(object->fd, 0) != 0) {
        DWORD err = errorFromErrno(errno, false);
        object->closeAll();
        SetLastError(err);
        return INVALID_HANDLE_VALUE;
    }
    // Applied after the open because permissions are checked at that moment: the new handle can go
    // on writing to a file just made read-only.
    if (created || disposition == CREATE_ALWAYS) {
        DWORD attrs = flags & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
        if (attrs)
            applyAttributes(host, attrs);
    }
    if (object->appendOnly)
        ::lseek(object->fd, 0, SEEK_END);
    // Set once nothing else can fail, so a refused open doesn't delete an existing file when the
    // object is destroyed.
    object->deleteOnClose = (flags & FILE_FLAG_DELETE_ON_CLOSE) != 0;
    // CREATE_ALWAYS and OPEN_ALWAYS succeed either way, so ERROR_ALREADY_EXISTS is how the caller
    // learns that the file was there before.
    SetLastError(exists && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS)
                     ? ERROR_ALREADY_EXISTS
                     : ERROR_SUCCESS);
    return makeHandle(object);
}

}  // namespace platform

using namespace platform;

extern "C" HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode,
                              LPSECURITY_ATTRIBUTES, DWORD creationDisposition,
                              DWORD flagsAndAttributes, HANDLE) {
    // The fault is tested here and not in openFile, so copying and temporary names, which call
    // openFile directly, aren't hit by a fault meant for CreateFileW.
    if (fireFault("CreateFileW", fileName))
        return INVALID_HANDLE_VALUE;
    return openFile(fileName, desiredAccess, shareMode, creationDisposition, flagsAndAttributes);
}

extern "C" BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPVOID) {
    // Zeroed before the checks, so a refused call doesn't leave an old count with the caller.
    if (bytesRead)
        *bytesRead = 0;
    auto f = fileObject(file);
    if (!f)
        return FALSE;
    if (f->isDirectory) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return FALSE;
    }
    if (!(f->kinds & kRead)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // Null is fine when nothing is to be read.
    if (!buffer && bytesToRead) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // May shorten bytesToRead, which makes the call succeed with a short read.
    if (!transferFault("ReadFile", f->path, bytesToRead))
        return FALSE;
    DWORD total = 0;
    char* to = static_cast<char*>(buffer);
    // Reads at the descriptor's own offset, which moves along with each step. At end of file the
    // call still succeeds, with total at 0.
    bool ok = transfer([&](DWORD at, DWORD left) { return ::read(f->fd, to + at, left); },
                       bytesToRead, total);
    // Filled in after a failure too, because the bytes read before it are already in the buffer.
    if (bytesRead)
        *bytesRead = total;
    return ok ? TRUE : FALSE;
}

extern "C" BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten,
                          LPVOID) {
    if (bytesWritten)
        *bytesWritten = 0;
    auto f = fileObject(file);
    if (!f)
        return FALSE;
    if (f->isDirectory || !(f->kinds & kWrite)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (!buffer && bytesToWrite) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!transferFault("WriteFile", f->path, bytesToWrite))
        return FALSE;
    // Another handle may have made the file longer since the last write, so the end is looked up
    // again for each call.
    if (f->appendOnly)
        ::lseek(f->fd, 0, SEEK_END);
    DWORD total = 0;
    const char* from = static_cast<const char*>(buffer);
    // A write may take part of the bytes; transfer goes on from at until the rest is written or a
    // step fails.
    bool ok = transfer([&](DWORD at, DWORD left) { return ::write(f->fd, from + at, left); },
                       bytesToWrite, total);
    if (bytesWritten)
        *bytesWritten = total;
    return ok ? TRUE : FALSE;
}

extern "C" BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER size) {
    auto f = fileObject(file);
    if (!f)
        return FALSE;
    struct stat st;
    if (!size || ::fstat(f->fd, &st) != 0) {
        // errno means something only if fstat ran, which it doesn't for a null size.
        SetLastError(size ? errorFromErrno(errno, false) : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    size->QuadPart = S_ISDIR(st.st_mode) ? 0 : static_cast<LONGLONG>(st.st_size);
    return TRUE;
}

extern "C" DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh) {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size))
        return INVALID_FILE_SIZE;
    // The high half is delivered only on request; without it a caller sees the size modulo 4 GiB.
    if (sizeHigh)
        *sizeHigh = static_cast<DWORD>(static_cast<uint64_t>(size.QuadPart) >> 32);
    // The caller needs this to tell a real low half of 0xFFFFFFFF from INVALID_FILE_SIZE.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size.QuadPart & 0xFFFFFFFF);
}

extern "C" BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER newPointer,
                                 DWORD moveMethod) {
    auto f = fileObject(file);
    if (!f)
        return FALSE;
    // Values other than the three known methods give -1 and are refused below.
    int whence = moveMethod == FILE_BEGIN     ? SEEK_SET
                 : moveMethod == FILE_CURRENT ? SEEK_CUR
                 : moveMethod == FILE_END     ? SEEK_END
                                              : -1;
    if (whence < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Moving by 0 bytes returns the current position or the end without needing the size
    // separately.
    off_t base = whence == SEEK_SET ? 0 : ::lseek(f->fd, 0, whence);
    // Refuses a target before the start: base 10 with distance -20 would be -10. Going past the
    // end is permitted and doesn't lengthen the file by itself.
    if (base < 0 || base + distance.QuadPart < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return FALSE;
    }
    off_t pos = ::lseek(f->fd, base + distance.QuadPart, SEEK_SET);
    if (pos < 0) {
        SetLastError(errorFromErrno(errno, false));
        return FALSE;
    }
    if (newPointer)
        newPointer->QuadPart = pos;
    return TRUE;
}

extern "C" DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD moveMethod) {
    LARGE_INTEGER d, result;
    if (distanceHigh) {
        // Joins the halves as unsigned bits before reading them as signed. High 1 and low 0 mean
        // 4294967296; high -1 and low -1 mean -1.
        d.QuadPart =
            static_cast<LONGLONG>((static_cast<uint64_t>(static_cast<DWORD>(*distanceHigh)) << 32) |
                                  static_cast<DWORD>(distance));
    } else {
        d.QuadPart = distance;
    }
    if (!SetFilePointerEx(file, d, &result, moveMethod))
        return INVALID_SET_FILE_POINTER;
    if (distanceHigh)
        *distanceHigh = static_cast<LONG>(result.QuadPart >> 32);
    // Cleared because a position whose low half is 0xFFFFFFFF looks just like
    // INVALID_SET_FILE_POINTER.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(result.QuadPart & 0xFFFFFFFF);
}

extern "C" BOOL SetEndOfFile(HANDLE file) {
    auto f = fileObject(file);
    if (!f)
        return FALSE;
    if (f->isDirectory || !(f->kinds & kWrite)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // The current position becomes the new size, so callers seek first. Seeking to 100 in a file
    // of 40 bytes and calling this adds 60 zero bytes.
    off_t pos = ::lseek(f->fd, 0, SEEK_CUR);
    if (pos < 0 || ::ftruncate(f->fd, pos) != 0) {
        SetLastError(errorFromErrno(errno, false));
        return FALSE;
    }
    return TRUE;
}

extern "C" BOOL FlushFileBuffers(HANDLE file) {
    auto f = fileObject(file);
    if (!f)
        return FALSE;
    if (!(f->kinds & kWrite)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // fsync waits until the file's data and metadata have been handed to the storage device.
    if (::fsync(f->fd) != 0) {
        SetLastError(errorFromErrno(errno, false));
        return FALSE;
    }
    return TRUE;
}

extern "C" BOOL GetFileTime(HANDLE file, LPFILETIME creationTime, LPFILETIME lastAccessTime,
                            LPFILETIME lastWriteTime) {
    auto f = fileObject(file);
    if (!f)
        return FALSE;
    struct stat st;
    if (::fstat(f->fd, &st) != 0) {
        SetLastError(errorFromErrno(errno, false));
        return FALSE;
    }
    // Each output is optional. The creation time needs the path, since fstat doesn't supply one.
    if (creationTime)
        *creationTime = makeFileTime(creationTimeOf(f->host, st, true));
    if (lastAccessTime)
        *lastAccessTime = makeFileTime(fromTimespec(st.st_atim));
    if (lastWriteTime)
        *lastWriteTime = makeFileTime(fromTimespec(st.st_mtim));
    return TRUE;
}

extern "C" BOOL SetFileTime(HANDLE file, const FILETIME* creationTime,
                            const FILETIME* lastAccessTime, const FILETIME* lastWriteTime) {
    (void)creationTime;  // Linux keeps no settable creation time; it reads as the write time
    auto f = fileObject(file);
    if (!f)
        return FALSE;
    // A handle opened just to change attributes has no data kinds, so the raw access is tested.
    if (!(f->access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_ATTRIBUTES))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // As on Windows, a null pointer, a zero time and the all-ones time leave a time as it is.
    auto pick = [](const FILETIME* t) {
        struct timespec ts;
        ts.tv_sec = 0;
        // The default result: futimens skips a time marked UTIME_OMIT.
        ts.tv_nsec = UTIME_OMIT;
        if (t) {
            uint64_t v = fileTimeValue(*t);
            if (v != 0 && v != ~0ull)
                ts = toTimespec(v);
        }
        return ts;
    };
    // The order is fixed by futimens: access time, then modification time.
    struct timespec times[2] = {pick(lastAccessTime), pick(lastWriteTime)};
    if (::futimens(f->fd, times) != 0) {
        SetLastError(errorFromErrno(errno, false));
        return FALSE;
    }
    return TRUE;
}

extern "C" HANDLE FindFirstFileW(LPCWSTR fileName, LPWIN32_FIND_DATAW findData) {
    if (!fileName || !*fileName || !findData) {
        // An empty name is a path that leads nowhere; a null name or a null result buffer is a
        // wrong argument.
        SetLastError(fileName && findData ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::wstring path = fileName;
    size_t cut = path.find_last_of(L"\\/");
    std::wstring folder, pattern;
    if (cut == std::wstring::npos) {
        // A bare C: gets a folder but no pattern, and is refused further down as not found.
        if (path.size() == 2 && path[1] == L':') {
            folder = path + L"\\";
        } else if (path.size() > 2 && path[1] == L':') {
            // C:a* is searched in the root of the drive, as no current folder per drive is
            // consulted.
            folder = path.substr(0, 2) + L"\\";
            pattern = path.substr(2);
        } else {
            folder = L".";
            pattern = path;
        }
    } else {
        folder = path.substr(0, cut + 1);
        pattern = path.substr(cut + 1);
    }
    // Also catches a path that ends in a separator: a search needs a name or pattern in its last
    // part.
    if (pattern.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // Wildcards work in the last component only.
    if (folder.find_first_of(L"*?") != std::wstring::npos) {
        SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    std::string hostFolder;
    if (!toHostPath(folder, hostFolder) || !isDirectory(hostFolder)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // Taken literally, *.* would skip names without a dot, but Windows callers expect it to list
    // everything. The pattern is folded here and the names in the loop, because matchWildcard
    // respects case.
    std::wstring want = foldCase(pattern == L"*.*" ? std::wstring(L"*") : pattern);
    // The root of a Windows drive has no "." and ".." entries, so they are left out of its
    // listing.
    bool atDriveRoot = hostFolder == rootDirectory() || hostFolder == "/";

    struct Entry {
        std::wstring name;
        std::string host;
    };
    auto hostOf = [&](const std::string& name) {
        // The folder "/" already ends in a slash; joining it like the others would give "//name".
        return hostFolder == "/" ? "/" + name : hostFolder + "/" + name;
    };
    std::vector<Entry> found;
    // A name without wildcards that exists as written is that one file: no listing needed.
    const bool plainName =
        pattern.find_first_of(L"*?") == std::wstring::npos && pattern != L"." && pattern != L"..";
    struct stat plain;
    // lstat also finds a dangling link. If the name exists only in another letter case, this
    // misses and the listing below finds it under its stored spelling.
    if (plainName && ::lstat(hostOf(toUtf8(pattern)).c_str(), &plain) == 0)
        found.push_back({pattern, hostOf(toUtf8(pattern))});
    if (found.empty()) {
        DIR* dir = ::opendir(hostFolder.c_str());
        if (!dir) {
            SetLastError(errorFromErrno(errno, false));
            return INVALID_HANDLE_VALUE;
        }
        while (dirent* e = ::readdir(dir)) {
            std::string name = e->d_name;
            if (atDriveRoot && (name == "." || name == ".."))
                continue;
            // The wide form is for matching and for the caller. The path keeps the original bytes,
            // so the later stat doesn't depend on the conversion being reversible.
            std::wstring wide = fromUtf8(name);
            if (matchWildcard(want, foldCase(wide)))
                found.push_back({wide, hostOf(name)});
        }
        ::closedir(dir);
    }
    // Listed in name order without case, "." and ".." first, as NTFS lists a folder.
    std::sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) {
        bool ad = a.name == L"." || a.name == L"..";
        bool bd = b.name == L"." || b.name == L"..";
        if (ad != bd)
            return ad;
        int c = compareNoCase(a.name, b.name);
        // Names that differ only in case, such as a.txt and A.txt, can both exist on Linux. The
        // second comparison gives them a fixed order.
        return c != 0 ? c < 0 : a.name < b.name;
    });
    auto search = std::make_shared<FindObject>();
    for (const Entry& e : found) {
        struct stat lst, st;
        // An entry removed since the listing is left out and doesn't fail the search.
        if (!statBoth(e.host, lst, st))
            continue;
        WIN32_FIND_DATAW data;
        // Clears the fields that aren't filled below, such as the reserved ones and the short
        // name, so no stray stack contents reach the caller.
        std::memset(&data, 0, sizeof data);
        WIN32_FILE_ATTRIBUTE_DATA info;
        fillFileData(e.host, lst, st, info);
        data.dwFileAttributes = info.dwFileAttributes;
        data.ftCreationTime = info.ftCreationTime;
        data.ftLastAccessTime = info.ftLastAccessTime;
        data.ftLastWriteTime = info.ftLastWriteTime;
        data.nFileSizeHigh = info.nFileSizeHigh;
        data.nFileSizeLow = info.nFileSizeLow;
        copyToUtf16(data.cFileName, MAX_PATH, e.name);
        search->entries.push_back(data);
    }
    // Tested after the stat loop, since entries may have dropped out there. No handle is made, so
    // the caller has nothing to close.
    if (search->entries.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    *findData = search->entries[0];
    // Entry 0 goes out with this call, so FindNextFileW starts at 1.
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
    // next doesn't move here, so further calls keep answering ERROR_NO_MORE_FILES.
    if (search->next >= search->entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *findData = search->entries[search->next++];
    return TRUE;
}

extern "C" BOOL FindClose(HANDLE findFile) {
    // CloseHandle accepts other kinds of handle as well; this lookup limits FindClose to searches.
    if (!lookupHandleAs<FindObject>(findFile)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return CloseHandle(findFile);
}

extern "C" BOOL CreateDirectoryW(LPCWSTR pathName, LPSECURITY_ATTRIBUTES) {
    if (fireFault("CreateDirectoryW", pathName))
        return FALSE;
    std::string host;
    if (!mapPath(pathName, host))
        return FALSE;
    struct stat st;
    // lstat, so a file, a folder or even a dangling link of that name counts as existing.
    if (::lstat(host.c_str(), &st) == 0) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    // One level is created per call; the parent must already be there.
    if (!isDirectory(parentOf(host))) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (::mkdir(host.c_str(), 0777) != 0) {
        // EEXIST can still come up if the name appeared after the check. With creating set,
        // errorFromErrno would call that ERROR_FILE_EXISTS, so it is handled first.
        SetLastError(errno == EEXIST ? ERROR_ALREADY_EXISTS : errorFromErrno(errno, true));
        return FALSE;
    }
    return TRUE;
}

extern "C" BOOL RemoveDirectoryW(LPCWSTR pathName) {
    std::string host;
    if (!mapPath(pathName, host))
        return FALSE;
    struct stat lst, st;
    if (!statBoth(host, lst, st)) {
        SetLastError(missingError(host));
        return FALSE;
    }
    // st follows links, so a link to a folder passes, while a file or a dangling link gets
    // ERROR_DIRECTORY.
    if (!S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_DIRECTORY);
        return FALSE;
    }
    // rmdir refuses a link. Unlinking it removes just the link and leaves the target folder with
    // its contents.
    int rc = S_ISLNK(lst.st_mode) ? ::unlink(host.c_str()) : ::rmdir(host.c_str());
    if (rc != 0) {
        // A file system may report a folder that isn't empty as EEXIST or as ENOTEMPTY; both
        // become ERROR_DIR_NOT_EMPTY.
        SetLastError(errno == EEXIST ? ERROR_DIR_NOT_EMPTY : errorFromErrno(errno, false));
        return FALSE;
    }
    return TRUE;
}

extern "C" BOOL DeleteFileW(LPCWSTR fileName) {
    if (fireFault("DeleteFileW", fileName))
        return FALSE;
    std::string host;
    if (!mapPath(fileName, host))
        return FALSE;
    struct stat lst, st;
    if (!statBoth(host, lst, st)) {
        SetLastError(missingError(host));
        return FALSE;
    }
    // A link is removed without looking at its target, so a link to a folder or to a read-only
    // file can be deleted.
    if (!S_ISLNK(lst.st_mode)) {
        // The file's own write bit doesn't stop unlink on Linux, so the Windows rule has to be
        // applied by hand.
        if (S_ISDIR(st.st_mode) || (attributesOf(lst, st) & FILE_ATTRIBUTE_READONLY)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        // An open handle that didn't grant FILE_SHARE_DELETE blocks the delete; unlink itself
        // would go ahead.
        if (!sharingAllows(host, kDelete)) {
            SetLastError(ERROR_SHARING_VIOLATION);
            return FALSE;
        }
    }
    if (::unlink(host.c_str()) != 0) {
        SetLastError(errorFromErrno(errno, false));
        return FALSE;
    }
    return TRUE;
}

extern "C" BOOL CopyFileW(LPCWSTR existingFileName, LPCWSTR newFileName, BOOL failIfExists) {
    if (fireFault("CopyFileW", existingFileName))
        return FALSE;
    if (!existingFileName || !newFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Writers are shut out while the copy runs, whereas other readers may stay and the source may
    // even be deleted meanwhile.
    HANDLE source = openFile(existingFileName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                             OPEN_EXISTING, 0);
    if (source == INVALID_HANDLE_VALUE)
        return FALSE;
    auto src = lookupHandleAs<FileObject>(source);
    // Read before the copy starts, because reading can change the access time that is to be
    // carried over.
    struct stat st;
    ::fstat(src->fd, &st);
    struct stat lst = st;
    DWORD attributes = attributesOf(lst, st) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    // Without the hidden attribute asked for, an existing hidden destination is refused
    // (ERROR_ACCESS_DENIED), as a read-only one is.
    HANDLE dest =
        openFile(newFileName, GENERIC_WRITE, 0, failIfExists ? CREATE_NEW : CREATE_ALWAYS, 0);
    if (dest == INVALID_HANDLE_VALUE) {
        // Kept aside, since closing the source could change the last error that openFile set for
        // the destination.
        DWORD err = GetLastError();
        CloseHandle(source);
        SetLastError(err);
        return FALSE;
    }
    auto dst = lookupHandleAs<FileObject>(dest);
    std::vector<char> buffer(65536);
    char* data = buffer.data();
    const DWORD chunk = static_cast<DWORD>(buffer.size());
    bool ok = true;
    DWORD err = ERROR_SUCCESS;
    for (;;) {
        DWORD got = 0, put = 0;
        // transfer fills the buffer unless the file ends. 150000 bytes go as 65536, 65536 and
        // 18928, and the next round gets 0 and stops.
        if (!transfer([&](DWORD at, DWORD left) { return ::read(src->fd, data + at, left); }, chunk,
                      got)) {
            ok = false;
            err = GetLastError();
            break;
        }
        if (got == 0)
            break;
        bool wrote = transfer(
            [&](DWORD at, DWORD left) { return ::write(dst->fd, data + at, left); }, got, put);
        // A write that stops short without an error counts as a full disk; the last error is valid
        // only if wrote is false.
        if (!wrote || put != got) {
            ok = false;
            err = wrote ? ERROR_DISK_FULL : GetLastError();
            break;
        }
    }
    // Has to follow the last write, which would otherwise set the modification time to now.
    if (ok) {
        struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(dst->fd, times);
    }
    std::string destHost = dst->host;
    CloseHandle(dest);
    CloseHandle(source);
    // Removes the incomplete copy; err was saved in the loop, since closing and unlinking may
    // disturb the last error.
    if (!ok) {
        ::unlink(destHost.c_str());
        SetLastError(err);
        return FALSE;
    }
    // Done at the end through the path. If neither flag is set, this clears both on the copy.
    applyAttributes(destHost, attributes);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

extern "C" BOOL MoveFileExW(LPCWSTR existingFileName, LPCWSTR newFileName, DWORD flags) {
    if (fireFault("MoveFileExW", existingFileName))
        return FALSE;
    std::string from, to;
    if (!mapPath(existingFileName, from) || !mapPath(newFileName, to))
        return FALSE;
    struct stat lst, st;
    if (!statBoth(from, lst, st)) {
        SetLastError(missingError(from));
        return FALSE;
    }
    // Links and folders carry no share locks to test, so the check is for plain files.
    if (!S_ISLNK(lst.st_mode) && !S_ISDIR(st.st_mode) && !sharingAllows(from, kDelete)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    struct stat dlst, dst;
    if (statBoth(to, dlst, dst)) {
        // The two names lead to one file, so neither the replace flag nor the sharing of a
        // destination applies.
        if (dlst.st_dev == lst.st_dev && dlst.st_ino == lst.st_ino) {
            // Same file under another spelling: a rename to the new letter case.
            std::wstring name = newFileName;
            // Uses the caller's spelling for the last part: for Report.txt to REPORT.TXT, the
            // mapped path may still end in Report.txt and the rename would do nothing.
            size_t cut = name.find_last_of(L"\\/");
            to = parentOf(to) + "/" +
                 toUtf8(cut == std::wstring::npos ? name : name.substr(cut + 1));
        } else {
            // rename overwrites silently, so each condition for replacing a destination is tested
            // before it.
            if (!(flags & MOVEFILE_REPLACE_EXISTING)) {
                SetLastError(ERROR_ALREADY_EXISTS);
                return FALSE;
            }
            if (S_ISDIR(dst.st_mode) || (attributesOf(dlst, dst) & FILE_ATTRIBUTE_READONLY)) {
                SetLastError(ERROR_ACCESS_DENIED);
                return FALSE;
            }
            // A handle on the destination that doesn't share deletion protects it from being
            // replaced.
            if (!sharingAllows(to, kDelete)) {
                SetLastError(ERROR_SHARING_VIOLATION);
                return FALSE;
            }
        }
    } else if (!isDirectory(parentOf(to))) {
        // Names the missing folder as the cause; after a failed rename the error would be
        // ERROR_FILE_NOT_FOUND.
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (::rename(from.c_str(), to.c_str()) == 0)
        return TRUE;
    // EXDEV means that the two paths are on different file systems. The copy may overwrite, as
    // replacing was settled above, and the source goes only after the copy succeeded.
    if (errno == EXDEV && (flags & MOVEFILE_COPY_ALLOWED) && !S_ISDIR(st.st_mode)) {
        if (!CopyFileW(existingFileName, newFileName, FALSE))
            return FALSE;
        ::unlink(from.c_str());
        return TRUE;
    }
    SetLastError(errorFromErrno(errno, false));
    return FALSE;
}

extern "C" BOOL MoveFileW(LPCWSTR existingFileName, LPCWSTR newFileName) {
    // Allows the copy across file systems but not replacing another file.
    return MoveFileExW(existingFileName, newFileName, MOVEFILE_COPY_ALLOWED);
}

extern "C" DWORD GetFileAttributesW(LPCWSTR fileName) {
    std::string host;
    if (!mapPath(fileName, host))
        return INVALID_FILE_ATTRIBUTES;
    struct stat lst, st;
    // A dangling link is found here and reports its own attributes, so PathFileExistsW calls it
    // existing.
    if (!statBoth(host, lst, st)) {
        SetLastError(missingError(host));
        return INVALID_FILE_ATTRIBUTES;
    }
    return attributesOf(lst, st);
}

extern "C" BOOL SetFileAttributesW(LPCWSTR fileName, DWORD fileAttributes) {
    std::string host;
    if (!mapPath(fileName, host))
        return FALSE;
    struct stat st;
    if (::lstat(host.c_str(), &st) != 0) {
        SetLastError(missingError(host));
        return FALSE;
    }
    // Attributes other than read-only and hidden are accepted without effect, so the call can
    // succeed when nothing changed.
    if (!applyAttributes(host, fileAttributes)) {
        SetLastError(errorFromErrno(errno, false));
        return FALSE;
    }
    return TRUE;
}

extern "C" BOOL GetFileAttributesExW(LPCWSTR fileName, GET_FILEEX_INFO_LEVELS infoLevel,
                                     LPVOID info) {
    // Guards the cast at the end: info is taken as a WIN32_FILE_ATTRIBUTE_DATA, which is right for
    // this level alone.
    if (infoLevel != GetFileExInfoStandard || !info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string host;
    if (!mapPath(fileName, host))
        return FALSE;
    struct stat lst, st;
    if (!statBoth(host, lst, st)) {
        SetLastError(missingError(host));
        return FALSE;
    }
    fillFileData(host, lst, st, *static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(info));
    return TRUE;
}

extern "C" BOOL PathFileExistsW(LPCWSTR path) {
    // Null is tested first so it gives false without changing the last error.
    return path && GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

extern "C" BOOL PathIsDirectoryW(LPCWSTR path) {
    if (!path)
        return FALSE;
    DWORD a = GetFileAttributesW(path);
    if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_DIRECTORY))
        return FALSE;
    // Gives 0x10 for a folder, so a comparison with TRUE would fail.
    return static_cast<BOOL>(FILE_ATTRIBUTE_DIRECTORY);
}

extern "C" UINT GetSystemDirectoryW(LPWSTR buffer, UINT size) {
    const std::wstring folder = systemDirectory();
    // The folder is created on demand, so a caller can use the returned path straight away.
    ensureFolder(folder);
    return copyOut(folder, buffer, size);
}

extern "C" UINT GetWindowsDirectoryW(LPWSTR buffer, UINT size) {
    ensureFolder(kWindowsDirectory);
    return copyOut(kWindowsDirectory, buffer, size);
}

extern "C" DWORD GetTempPathW(DWORD bufferLength, LPWSTR buffer) {
    // Ends in a backslash, so callers can append a name directly. It has 16 characters and thus
    // needs a buffer of 17.
    const std::wstring temp = L"C:\\Windows\\Temp\\";
    ensureFolder(temp);
    return copyOut(temp, buffer, bufferLength);
}

extern "C" UINT GetTempFileNameW(LPCWSTR pathName, LPCWSTR prefixString, UINT unique,
                                 LPWSTR tempFileName) {
    if (!pathName || !tempFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::wstring folder = pathName;
    // The name is appended directly below, so the folder needs its separator first.
    if (!folder.empty() && !isPathSeparator(folder.back()))
        folder += L'\\';
    std::string host;
    if (!toHostPath(folder, host) || !isDirectory(host)) {
        SetLastError(ERROR_DIRECTORY);
        return 0;
    }
    // At most three characters of the prefix are used: "report" becomes "rep".
    std::wstring prefix = prefixString ? std::wstring(prefixString).substr(0, 3) : L"";
    auto nameFor = [&](UINT n) {
        // The mask leaves at most four hex digits, so eight places are enough with the terminator.
        wchar_t hex[8];
        std::swprintf(hex, 8, L"%X", n & 0xFFFF);
        return folder + prefix + hex + L".TMP";
    };
    UINT number = unique & 0xFFFF;
    std::wstring name;
    // With a number given, the name is only put together: no file is created and none is looked
    // for.
    if (unique != 0) {
        name = nameFor(number);
    } else {
        UINT start = static_cast<UINT>(GetTickCount() & 0xFFFF);
        // Starts at a number from the tick count, so successive calls tend not to run through the
        // same names, and goes round the 16-bit range.
        for (UINT i = 0; i < 0x10000; ++i) {
            // 0 is replaced by 1 because a return value of 0 means failure: start 0xFFFF with i =
            // 1 wraps to 0 and becomes 1.
            number = ((start + i) & 0xFFFF) ? (start + i) & 0xFFFF : 1;
            name = nameFor(number);
            // CREATE_NEW tests and claims the name in one step. The empty file stays behind after
            // the close, which keeps the name reserved for the caller.
            HANDLE h = openFile(name.c_str(), GENERIC_WRITE, 0, CREATE_NEW, 0);
            if (h != INVALID_HANDLE_VALUE) {
                CloseHandle(h);
                break;
            }
            // A name already in use leads to the next number. Other errors would come back each
            // time, so they end the call with the last error from openFile.
            if (GetLastError() != ERROR_FILE_EXISTS)
                return 0;
            // An empty name after the loop shows that no number was free.
            name.clear();
        }
        if (name.empty()) {
            SetLastError(ERROR_FILE_EXISTS);
            return 0;
        }
    }
    // The caller's buffer is taken to hold MAX_PATH characters, 260 with the terminator, so 259 is
    // the longest name that fits.
    if (name.size() >= MAX_PATH) {
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return 0;
    }
    std::copy(name.begin(), name.end(), tempFileName);
    tempFileName[name.size()] = 0;
    return number;
}
