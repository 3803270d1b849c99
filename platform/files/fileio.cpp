// Reading and writing through a file handle: data, size, position and times.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/core/clock.h"
#include "platform/files/filesystem.h"

using namespace platform;

namespace {

// Moves bytes at the handle's file pointer and the pointer past them: at the object's own
// pointer by offset (step(at, left, offset)), or at the descriptor's (plain(at, left)).
template <typename Step, typename Plain>
bool transferAtPointer(FileObject& f, Step step, Plain plain, DWORD count, DWORD& done,
                       bool shortEnds) {
    // Here the kernel keeps the position: each plain step moves the descriptor's own offset.
    if (!f.ownsPointer())
        return transfer(plain, count, done, shortEnds);
    // Held for the whole transfer, so two threads on one handle can't start from the same position
    // and move the same range twice.
    std::lock_guard<std::mutex> lock(f.pointerMutex);
    const off_t from = f.pointer;
    // at counts the bytes already moved. From position 100, a first step of 30 out of 50 bytes is
    // followed by one at offset 130.
    const bool ok = transfer([&](DWORD at, DWORD left) { return step(at, left, from + at); }, count,
                             done, shortEnds);
    // The pointer moves past the bytes that were transferred even when a later step failed.
    f.pointer = from + static_cast<off_t>(done);
    return ok;
}

// Where a seek counts from; false with errno set when it cannot be had.
bool seekBase(FileObject& f, int whence, off_t& base) {
    // For an object that owns its pointer, the caller must hold pointerMutex, because f.pointer is
    // read here without locking.
    if (!f.ownsPointer()) {
        base = whence == SEEK_SET ? 0 : ::lseek(f.fd, 0, whence);
        return base >= 0;
    }
    if (whence != SEEK_END) {
        base = whence == SEEK_SET ? 0 : f.pointer;
        return true;
    }
    // With its own pointer the object has no use for the descriptor's offset, so the end comes
    // from the file's current size.
    struct stat st;
    if (::fstat(f.fd, &st) != 0)
        return false;
    base = st.st_size;
    return true;
}

// Sets the file pointer to a place at or after the file's start; false with errno set.
bool setPointer(FileObject& f, off_t place) {
    // The caller holds pointerMutex here as well, and has already refused negative places.
    if (f.ownsPointer()) {
        f.pointer = place;
        return true;
    }
    return ::lseek(f.fd, place, SEEK_SET) >= 0;
}

// The file pointer now; -1 with errno set when it cannot be had.
off_t currentPointer(FileObject& f) {
    if (!f.ownsPointer())
        return ::lseek(f.fd, 0, SEEK_CUR);
    // Takes the mutex itself, so it must not be called with pointerMutex held: std::mutex can't be
    // locked twice by one thread.
    std::lock_guard<std::mutex> lock(f.pointerMutex);
    return f.pointer;
}

}  // namespace

extern "C" BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPVOID) {
    // Cleared first, so each early failure reports 0 bytes.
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
    // A null buffer is accepted for a transfer of 0 bytes.
    if (!buffer && bytesToRead) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // bytesToRead goes in by reference: an active fault may fail the call or lower the count, and
    // the transfer below uses what is left.
    if (!transferFault("ReadFile", f->path, bytesToRead))
        return FALSE;
    DWORD total = 0;
    char* to = static_cast<char*>(buffer);
    // Both steps fill the buffer from at onwards; transferAtPointer picks pread or read depending
    // on who keeps the position.
    bool ok = transferAtPointer(
        *f,
        [&](DWORD at, DWORD left, off_t offset) { return ::pread(f->fd, to + at, left, offset); },
        [&](DWORD at, DWORD left) { return ::read(f->fd, to + at, left); }, bytesToRead, total,
        f->regular);
    // Stored on failure too, so the caller learns how far the read came. At end of file the call
    // succeeds with 0.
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
    // A folder gets ERROR_ACCESS_DENIED here, whereas ReadFile answers ERROR_INVALID_FUNCTION.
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
    if (f->appendOnly)
        ::lseek(f->fd, 0, SEEK_END);
    DWORD total = 0;
    const char* from = static_cast<const char*>(buffer);
    bool ok = transferAtPointer(
        *f,
        [&](DWORD at, DWORD left, off_t offset) {
            return ::pwrite(f->fd, from + at, left, offset);
        },
        [&](DWORD at, DWORD left) { return ::write(f->fd, from + at, left); }, bytesToWrite, total,
        false);
    if (bytesWritten)
        *bytesWritten = total;
    return ok ? TRUE : FALSE;
}

extern "C" BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER size) {
    auto f = fileObject(file);
    if (!f)
        return FALSE;
    struct stat st;
    // A null size is tested first, so fstat doesn't run and errno is used only when fstat set it.
    if (!size || ::fstat(f->fd, &st) != 0) {
        SetLastError(size ? errorFromErrno(errno, false) : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // What st_size holds for a folder depends on the file system, so a folder reports 0.
    size->QuadPart = S_ISDIR(st.st_mode) ? 0 : static_cast<LONGLONG>(st.st_size);
    return TRUE;
}

extern "C" DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh) {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size))
        return INVALID_FILE_SIZE;
    // A file of 5 GiB, 0x140000000 bytes, gives 1 here and 0x40000000 as the return value.
    if (sizeHigh)
        *sizeHigh = static_cast<DWORD>(static_cast<uint64_t>(size.QuadPart) >> 32);
    // A low half of 0xFFFFFFFF equals INVALID_FILE_SIZE, so callers need a cleared last error to
    // tell such a size from a failure.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size.QuadPart & 0xFFFFFFFF);
}

extern "C" BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER newPointer,
                                 DWORD moveMethod) {
    auto f = fileObject(file);
    if (!f)
        return FALSE;
    // An unknown method becomes -1, which none of the three whence values uses.
    int whence = moveMethod == FILE_BEGIN     ? SEEK_SET
                 : moveMethod == FILE_CURRENT ? SEEK_CUR
                 : moveMethod == FILE_END     ? SEEK_END
                                              : -1;
    if (whence < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // For a pointer kept in the object, reading the base and storing the new place happen under
    // one lock, so two relative seeks both count.
    std::unique_lock<std::mutex> lock(f->pointerMutex, std::defer_lock);
    if (f->ownsPointer())
        lock.lock();
    off_t base = 0;
    // From position 10, a distance of -20 gives -10 and is refused before the pointer moves. A
    // place past the end is accepted.
    if (!seekBase(*f, whence, base) || base + distance.QuadPart < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return FALSE;
    }
    const off_t pos = base + distance.QuadPart;
    if (!setPointer(*f, pos)) {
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
        // Both halves pass through DWORD so the low one isn't sign-extended over the high one:
        // high -1 and low -16 join to -16.
        d.QuadPart =
            static_cast<LONGLONG>((static_cast<uint64_t>(static_cast<DWORD>(*distanceHigh)) << 32) |
                                  static_cast<DWORD>(distance));
    } else {
        // Without a high half, distance is a signed 32-bit value, so small negative moves work.
        d.QuadPart = distance;
    }
    if (!SetFilePointerEx(file, d, &result, moveMethod))
        return INVALID_SET_FILE_POINTER;
    if (distanceHigh)
        *distanceHigh = static_cast<LONG>(result.QuadPart >> 32);
    // 0xFFFFFFFF can be a valid low half as well as INVALID_SET_FILE_POINTER; the cleared last
    // error tells them apart.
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
    // The file is cut or extended to the pointer, which itself stays put; ftruncate fills an
    // extension with zeros.
    const off_t pos = currentPointer(*f);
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
    // statx works from the stored path here, while the other two times come from the descriptor's
    // fstat. Null pointers are skipped.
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
    // Tests the raw access and not kinds, because FILE_WRITE_ATTRIBUTES alone permits setting
    // times but isn't a kind of data access.
    if (!(f->access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_ATTRIBUTES))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // As on Windows, a null pointer, a zero time and the all-ones time leave a time as it is.
    auto pick = [](const FILETIME* t) {
        struct timespec ts;
        ts.tv_sec = 0;
        // UTIME_OMIT makes futimens leave that time alone and ignore tv_sec.
        ts.tv_nsec = UTIME_OMIT;
        if (t) {
            uint64_t v = fileTimeValue(*t);
            if (v != 0 && v != ~0ull)
                ts = toTimespec(v);
        }
        return ts;
    };
    // futimens expects the access time first and the modification time second.
    struct timespec times[2] = {pick(lastAccessTime), pick(lastWriteTime)};
    if (::futimens(f->fd, times) != 0) {
        SetLastError(errorFromErrno(errno, false));
        return FALSE;
    }
    return TRUE;
}
