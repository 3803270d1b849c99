// Deleting, copying and moving files.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/core/text.h"
#include "platform/files/filesystem.h"

using namespace platform;

extern "C" BOOL DeleteFileW(LPCWSTR fileName) {
    // A fault switched on for this call ends it before the path is looked at; fireFault has
    // already set the last error.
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
    // For a link, the link itself is removed, so the target's kind, read-only state and sharing
    // don't matter and the checks are skipped.
    if (!S_ISLNK(lst.st_mode)) {
        // unlink asks for write permission on the folder, not on the file, so a read-only file has
        // to be refused here or it would be deleted.
        if (S_ISDIR(st.st_mode) || (attributesOf(lst, st) & FILE_ATTRIBUTE_READONLY)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        // Linux would unlink a file that is open elsewhere; this keeps the Windows rule that each
        // open must have granted FILE_SHARE_DELETE.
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

namespace {

// Copies the bytes of one open file to another; false with the error when a read or write
// fails or a write comes up short (a full disk).
bool copyContent(const FileObject& src, const FileObject& dst, DWORD& err) {
    std::vector<char> buffer(65536);
    char* data = buffer.data();
    const DWORD chunk = static_cast<DWORD>(buffer.size());
    for (;;) {
        DWORD got = 0, put = 0;
        if (!transfer([&](DWORD at, DWORD left) { return ::read(src.fd, data + at, left); }, chunk,
                      got)) {
            err = GetLastError();
            return false;
        }
        if (got == 0)
            return true;
        bool wrote = transfer(
            [&](DWORD at, DWORD left) { return ::write(dst.fd, data + at, left); }, got, put);
        // transfer can succeed with fewer bytes moved than asked, and that is taken as a full
        // disk. The last error is read only when a write really failed.
        if (!wrote || put != got) {
            err = wrote ? ERROR_DISK_FULL : GetLastError();
            return false;
        }
    }
}

}  // namespace

extern "C" BOOL CopyFileW(LPCWSTR existingFileName, LPCWSTR newFileName, BOOL failIfExists) {
    if (fireFault("CopyFileW", existingFileName))
        return FALSE;
    if (!existingFileName || !newFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The source is opened without FILE_SHARE_WRITE, so the copy fails while another handle has it
    // open for writing, and nobody can open it for writing during the copy.
    HANDLE source = openFile(existingFileName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                             OPEN_EXISTING, 0);
    if (source == INVALID_HANDLE_VALUE)
        return FALSE;
    auto src = lookupHandleAs<FileObject>(source);
    // The times are taken before the first read, which may move the access time. The descriptor
    // has already followed any link, so one stat serves as both arguments of attributesOf.
    struct stat st;
    ::fstat(src->fd, &st);
    struct stat lst = st;
    DWORD attributes = attributesOf(lst, st) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    // Without the hidden attribute asked for, an existing hidden destination is refused
    // (ERROR_ACCESS_DENIED), as a read-only one is.
    HANDLE dest =
        openFile(newFileName, GENERIC_WRITE, 0, failIfExists ? CREATE_NEW : CREATE_ALWAYS, 0);
    if (dest == INVALID_HANDLE_VALUE) {
        // Saved first because CloseHandle may replace the last error.
        DWORD err = GetLastError();
        CloseHandle(source);
        SetLastError(err);
        return FALSE;
    }
    auto dst = lookupHandleAs<FileObject>(dest);
    DWORD err = ERROR_SUCCESS;
    const bool ok = copyContent(*src, *dst, err);
    // Set after the last write, since each write would move the modification time again.
    if (ok) {
        struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(dst->fd, times);
    }
    std::string destHost = dst->host;
    CloseHandle(dest);
    CloseHandle(source);
    // A copy that stopped halfway is removed, so a failed call leaves no partial file under the
    // new name.
    if (!ok) {
        ::unlink(destHost.c_str());
        SetLastError(err);
        return FALSE;
    }
    // Attributes go on last, once the data is written. A value of 0 matters too: it makes the copy
    // writable and visible.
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
    if (!S_ISLNK(lst.st_mode) && !S_ISDIR(st.st_mode) && !sharingAllows(from, kDelete)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    struct stat dlst, dst;
    if (statBoth(to, dlst, dst)) {
        // Equal device and inode numbers mean that the destination lookup arrived at the source
        // itself.
        if (dlst.st_dev == lst.st_dev && dlst.st_ino == lst.st_ino) {
            // Same file under another spelling: a rename to the new letter case.
            std::wstring name = newFileName;
            size_t cut = name.find_last_of(L"\\/");
            // The last component is taken as the caller wrote it. Moving Report.txt to REPORT.TXT
            // may have mapped both names to Report.txt, and renaming a path to itself would change
            // nothing.
            to = parentOf(to) + "/" +
                 toUtf8(cut == std::wstring::npos ? name : name.substr(cut + 1));
        } else {
            if (!(flags & MOVEFILE_REPLACE_EXISTING)) {
                SetLastError(ERROR_ALREADY_EXISTS);
                return FALSE;
            }
            // MOVEFILE_REPLACE_EXISTING doesn't cover a folder or a read-only file; rename alone
            // would replace the read-only one.
            if (S_ISDIR(dst.st_mode) || (attributesOf(dlst, dst) & FILE_ATTRIBUTE_READONLY)) {
                SetLastError(ERROR_ACCESS_DENIED);
                return FALSE;
            }
            if (!sharingAllows(to, kDelete)) {
                SetLastError(ERROR_SHARING_VIOLATION);
                return FALSE;
            }
        }
    } else if (!isDirectory(parentOf(to))) {
        // Without this test rename would fail with ENOENT, which errorFromErrno reports as a
        // missing file and not as a missing folder.
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (::rename(from.c_str(), to.c_str()) == 0)
        return TRUE;
    // rename can't cross file systems. A file may then be copied and its source unlinked; a folder
    // gets ERROR_NOT_SAME_DEVICE. errno must be read before another call changes it.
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
    // Without MOVEFILE_REPLACE_EXISTING, an existing destination other than the source itself
    // fails with ERROR_ALREADY_EXISTS.
    return MoveFileExW(existingFileName, newFileName, MOVEFILE_COPY_ALLOWED);
}
