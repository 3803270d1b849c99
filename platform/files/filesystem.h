// Internals of the file service shared by its sources (not part of the API).
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include <windows.h>

#include "platform/core/handle.h"
#include "platform/core/root.h"

namespace platform {

// Kinds of access an open takes or shares.
constexpr unsigned kRead = 1, kWrite = 2, kDelete = 4;

// An open file or folder.
class FileObject : public KernelObject {
  public:
    ~FileObject() override { closeAll(); }
    bool onClose() override { return true; }

    void closeAll() {
        if (fd >= 0)
            ::close(fd);
        if (lockFd >= 0)
            ::close(lockFd);
        fd = lockFd = -1;
        if (deleteOnClose)
            ::unlink(host.c_str());
        deleteOnClose = false;
    }

    int fd = -1;
    int lockFd = -1;
    unsigned kinds = 0;
    DWORD access = 0;
    bool appendOnly = false;
    bool isDirectory = false;
    bool regular = false;  // a read that comes back short has met the end of the file
    bool deleteOnClose = false;
    std::string host;
    std::wstring path;

    // A regular file's pointer is kept here and its reads and writes name their offset
    // (pread/pwrite), so that a seek costs no system call (readers seek before each buffer
    // fill). A folder, a device and an append-only open move the descriptor's own pointer.
    bool ownsPointer() const { return regular && !isDirectory && !appendOnly; }
    std::mutex pointerMutex;  // one transfer or seek at a time, as the descriptor's pointer
    off_t pointer = 0;
};

// The file object of a handle, or null with ERROR_INVALID_HANDLE.
std::shared_ptr<FileObject> fileObject(HANDLE handle);

// CreateFileW without its fault point (open.cpp).
HANDLE openFile(LPCWSTR fileName, DWORD access, DWORD share, DWORD disposition, DWORD flags);

// Sharing between opens (sharing.cpp). accessKinds and shareKinds turn the calls' flags into
// kinds; claimSharing checks a new open against every open of the file and records it when it
// fits (lockFd is the new open's own descriptor); sharingAllows is true when no open refuses
// to share the given kinds.
unsigned accessKinds(DWORD access);
unsigned shareKinds(DWORD share);
bool claimSharing(int lockFd, unsigned want, unsigned share);
bool sharingAllows(const std::string& host, unsigned want);

// Paths, errors, attributes and times (filesystem.cpp).
// Maps a Windows path; false with ERROR_PATH_NOT_FOUND when it names nothing mapped.
bool mapPath(LPCWSTR path, std::string& host);
// The same, keeping what the mapping saw of the path for the calls below.
bool mapPath(LPCWSTR path, std::string& host, HostEntry& seen);
// Cuts one component off a Linux path.
std::string parentOf(const std::string& host);
bool isDirectory(const std::string& host);
// The error for a path whose last component is missing: the file, or a folder on the way.
DWORD missingError(const std::string& host);
DWORD missingError(const std::string& host, const HostEntry& seen);
bool endsWithSeparator(LPCWSTR path);
DWORD errorFromErrno(int err, bool creating);
// Stats a path without following a final link, and through it.
bool statBoth(const std::string& host, struct stat& lst, struct stat& st);
// The same, from what the mapping saw of the path when it looked (one look less).
bool statBoth(const std::string& host, const HostEntry& seen, struct stat& lst, struct stat& st);
// Windows attributes of a path from its lstat and stat records.
DWORD attributesOf(const struct stat& lst, const struct stat& st);
// Sets read-only and hidden on a path; false with errno set when the change fails.
bool applyAttributes(const std::string& host, DWORD attributes);
struct timespec toTimespec(uint64_t fileTime);
uint64_t fromTimespec(const struct timespec& ts);
// A path's creation time; seen: what the mapping read of it (its birth time, unless the
// path is a link to follow), else the path is looked at again.
uint64_t creationTimeOf(const std::string& host, const struct stat& st, bool follow,
                        const HostEntry* seen = nullptr);
void fillFileData(const std::string& host, const struct stat& lst, const struct stat& st,
                  WIN32_FILE_ATTRIBUTE_DATA& data, const HostEntry* seen = nullptr);
// True (last error set) when a fault switched on for the call makes it fail.
bool fireFault(const char* point, LPCWSTR subject);
// Applies a fault switched on for a transfer: false (last error set) when the call is to fail,
// otherwise the byte count may be cut to a short transfer.
bool transferFault(const char* point, const std::wstring& path, DWORD& count);

// Keeps the DACL of the descriptor a new file or folder was made with (security.cpp); a new
// object without one drops what an earlier object of its inode left.
void keepAccessList(const std::string& host, LPSECURITY_ATTRIBUTES attributes);

// Makes a folder of the machine exist (the system folders are there on every machine).
void ensureFolder(const std::wstring& windowsPath);
// Copies a folder name out with the system-folder calls' size rule.
UINT copyOut(const std::wstring& text, LPWSTR buffer, UINT size);

// Moves up to count bytes with step (a read or write of the bytes from an offset on), going
// on after interruptions and short steps; a step of 0 bytes (end of file) ends it early, and
// so does a short one when shortEnds (a regular file's read: no need to ask again for the 0).
// False with the last error set when a step fails; done counts the bytes moved anyway.
template <typename Step>
bool transfer(Step step, DWORD count, DWORD& done, bool shortEnds = false) {
    done = 0;
    while (done < count) {
        ssize_t n = step(done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            SetLastError(errorFromErrno(errno, false));
            return false;
        }
        if (n == 0)
            break;
        const bool cut = static_cast<DWORD>(n) < count - done;
        done += static_cast<DWORD>(n);
        if (cut && shortEnds)
            break;
    }
    return true;
}

}  // namespace platform
