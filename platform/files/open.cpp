// Opening files and folders: CreateFileW with Windows' dispositions, sharing and attribute
// rules.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/core/root.h"
#include "platform/files/filesystem.h"

namespace platform {

namespace {

// Every refused open answers INVALID_HANDLE_VALUE with its error.
HANDLE fail(DWORD err) {
    SetLastError(err);
    return INVALID_HANDLE_VALUE;
}

// The path an open names, as it is before the open.
struct OpenTarget {
    std::string host;
    HostEntry seen;  // what the mapping saw
    struct stat lst;
    struct stat st;
    bool exists = false;
};

// Reads what is at the path; a dangling link counts as nothing.
void lookAt(OpenTarget& target) {
    target.exists = statBoth(target.host, target.seen, target.lst, target.st);
    if (target.exists && S_ISLNK(target.lst.st_mode) && S_ISLNK(target.st.st_mode))
        target.exists = false;
}

// The arguments Windows refuses before it looks at the file; 0 when they are right.
DWORD argumentError(DWORD disposition, unsigned kinds) {
    if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING)
        return ERROR_INVALID_PARAMETER;
    if (disposition == TRUNCATE_EXISTING && !(kinds & kWrite))
        return ERROR_INVALID_PARAMETER;
    return 0;
}

std::shared_ptr<FileObject> newFileObject(const OpenTarget& target, LPCWSTR fileName, DWORD access,
                                          unsigned kinds) {
    auto object = std::make_shared<FileObject>();
    object->host = target.host;
    object->path = fileName;
    object->access = access;
    object->kinds = kinds;
    object->appendOnly =
        (access & FILE_APPEND_DATA) && !(access & (FILE_WRITE_DATA | GENERIC_WRITE | GENERIC_ALL));
    object->regular = !target.exists || S_ISREG(target.st.st_mode);
    return object;
}

// A folder opens only with backup semantics, and never to be created or emptied.
DWORD openFolder(FileObject& object, DWORD disposition, DWORD flags) {
    if (!(flags & FILE_FLAG_BACKUP_SEMANTICS) || disposition == CREATE_ALWAYS ||
        disposition == TRUNCATE_EXISTING)
        return ERROR_ACCESS_DENIED;
    if (disposition == CREATE_NEW)
        return ERROR_FILE_EXISTS;
    object.fd = ::open(object.host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (object.fd < 0)
        return errorFromErrno(errno, false);
    object.isDirectory = true;
    return 0;
}

// Whether the folder a missing file would go in is there (the mapping may have seen it).
bool inFolder(const OpenTarget& target) {
    if (target.seen.seen == HostEntry::Seen::FolderMissing)
        return false;
    return target.seen.seen == HostEntry::Seen::Missing || isDirectory(parentOf(target.host));
}

// What the disposition and the file's attributes refuse; 0 when the file may be opened.
DWORD fileOpenError(LPCWSTR fileName, const OpenTarget& target, DWORD disposition, unsigned kinds,
                    DWORD flags, bool truncate) {
    if (endsWithSeparator(fileName))
        return target.exists ? ERROR_ACCESS_DENIED : ERROR_INVALID_NAME;
    if (!target.exists && (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING))
        return missingError(target.host, target.seen);
    if (target.exists && disposition == CREATE_NEW)
        return ERROR_FILE_EXISTS;
    if (!target.exists && !inFolder(target))
        return ERROR_PATH_NOT_FOUND;
    const DWORD existing = target.exists ? attributesOf(target.lst, target.st) : 0;
    if ((existing & FILE_ATTRIBUTE_READONLY) && ((kinds & kWrite) || truncate))
        return ERROR_ACCESS_DENIED;
    if (disposition == CREATE_ALWAYS && (existing & FILE_ATTRIBUTE_HIDDEN) &&
        !(flags & FILE_ATTRIBUTE_HIDDEN))
        return ERROR_ACCESS_DENIED;
    return 0;
}

// Opens the file's descriptor, creating the file when it is missing.
DWORD openDescriptor(FileObject& object, unsigned kinds, bool create, bool truncate) {
    int oflags = O_CLOEXEC;
    if ((kinds & kRead) && (kinds & kWrite)) {
        oflags |= O_RDWR;
    } else if (kinds & kWrite) {
        oflags |= O_WRONLY;
    } else {
        oflags |= O_RDONLY;
    }
    if (create)
        oflags |= O_CREAT | O_EXCL;
    if (truncate && !(kinds & kWrite))
        oflags = (oflags & ~O_ACCMODE) | O_RDWR;
    object.fd = ::open(object.host.c_str(), oflags, 0666);
    return object.fd < 0 ? errorFromErrno(errno, create) : 0;
}

// Takes part in the file's sharing. An open without data access (attributes only) neither
// takes part in sharing nor refuses it. A file this open created goes again when it is refused.
// The share locks are shared byte locks, which only a readable descriptor can take: a
// write-only open takes them on a descriptor of its own.
DWORD joinSharing(FileObject& object, unsigned kinds, DWORD share, bool created) {
    if (!kinds)
        return 0;
    int claimFd = object.fd;
    if (!(kinds & kRead))
        claimFd = object.lockFd = ::open(object.host.c_str(), O_RDONLY | O_CLOEXEC);
    if (claimFd >= 0 && claimSharing(claimFd, kinds, shareKinds(share)))
        return 0;
    const DWORD err = claimFd < 0 ? errorFromErrno(errno, false) : ERROR_SHARING_VIOLATION;
    object.closeAll();
    if (created)
        ::unlink(object.host.c_str());
    return err;
}

// Empties the file and sets the attributes and flags the open asks for.
DWORD finishOpen(FileObject& object, DWORD disposition, DWORD flags, bool created, bool truncate) {
    if (truncate && ::ftruncate(object.fd, 0) != 0) {
        const DWORD err = errorFromErrno(errno, false);
        object.closeAll();
        return err;
    }
    if (created || disposition == CREATE_ALWAYS) {
        const DWORD attrs = flags & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
        if (attrs)
            applyAttributes(object.host, attrs);
    }
    if (object.appendOnly)
        ::lseek(object.fd, 0, SEEK_END);
    object.deleteOnClose = (flags & FILE_FLAG_DELETE_ON_CLOSE) != 0;
    return 0;
}

// Opens the file at its mapped path; created tells whether the open made it.
HANDLE openMapped(LPCWSTR fileName, OpenTarget& target, DWORD access, DWORD share,
                  DWORD disposition, DWORD flags, bool& created) {
    created = false;
    const unsigned kinds = accessKinds(access);
    if (DWORD err = argumentError(disposition, kinds))
        return fail(err);
    lookAt(target);
    auto object = newFileObject(target, fileName, access, kinds);
    if (target.exists && S_ISDIR(target.st.st_mode)) {
        if (DWORD err = openFolder(*object, disposition, flags))
            return fail(err);
        SetLastError(disposition == OPEN_ALWAYS ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
        return makeHandle(object);
    }
    const bool truncate =
        target.exists && (disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING);
    if (DWORD err = fileOpenError(fileName, target, disposition, kinds, flags, truncate))
        return fail(err);
    const bool creating = !target.exists;
    if (DWORD err = openDescriptor(*object, kinds, creating, truncate))
        return fail(err);
    if (DWORD err = joinSharing(*object, kinds, share, creating))
        return fail(err);
    if (DWORD err = finishOpen(*object, disposition, flags, creating, truncate))
        return fail(err);
    created = creating;
    SetLastError(target.exists && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS)
                     ? ERROR_ALREADY_EXISTS
                     : ERROR_SUCCESS);
    return makeHandle(object);
}

}  // namespace

HANDLE openFile(LPCWSTR fileName, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
    OpenTarget target;
    if (!mapPath(fileName, target.host, target.seen))
        return INVALID_HANDLE_VALUE;
    bool created = false;
    return openMapped(fileName, target, access, share, disposition, flags, created);
}

}  // namespace platform

using namespace platform;

extern "C" HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode,
                              LPSECURITY_ATTRIBUTES securityAttributes, DWORD creationDisposition,
                              DWORD flagsAndAttributes, HANDLE) {
    if (fireFault("CreateFileW", fileName))
        return INVALID_HANDLE_VALUE;
    OpenTarget target;
    if (!mapPath(fileName, target.host, target.seen))
        return INVALID_HANDLE_VALUE;
    bool created = false;
    HANDLE handle = openMapped(fileName, target, desiredAccess, shareMode, creationDisposition,
                               flagsAndAttributes, created);
    // A descriptor applies to the file it creates only, as on Windows.
    if (created) {
        const DWORD error = GetLastError();
        keepAccessList(target.host, securityAttributes);
        SetLastError(error);
    }
    return handle;
}
