#include "common/foundation/ZipFileFunctions.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "common/foundation/StringUtil.h"

namespace {

// minizip reads an archive's records a field at a time (one, two or four bytes per call), so
// reads are served from a buffer filled by large ReadFile calls; without it, indexing an
// archive costs a system call per field (64 us per entry). The position is kept here and the
// file's own pointer is set only when the buffer is filled or bytes are written.
constexpr DWORD kReadAhead = 64 * 1024;

struct ZipFile {
    explicit ZipFile(HANDLE h) : handle(h) {}
    HANDLE handle;
    bool failed = false;             // minizip asks for the last error separately
    uint64_t position = 0;           // where the next read or write begins
    uint64_t bufferStart = 0;        // file offset of buffer[0]
    size_t buffered = 0;             // bytes read ahead, from bufferStart
    std::unique_ptr<char[]> buffer;  // kReadAhead bytes, made on the first read
    uint64_t end = UINT64_MAX;       // the file's size once a read has met it
    uint64_t size = UINT64_MAX;      // GetFileSizeEx's answer, kept until a write
};

ZipFile* fileOf(voidpf stream) {
    return static_cast<ZipFile*>(stream);
}

// Where a buffer fill for `want` bytes at the position begins. minizip looks for the archive's
// directory by reading backwards from the end, a kilobyte at a time, each read reaching into
// the one before: such a read fills the buffer so that it ends where the read ends, and the
// next steps back are served from it (one read for the whole scan of a small archive instead
// of one a step). A read near the end of a file whose size is known takes the file's last
// kReadAhead bytes, where that scan begins and the directory lies: a small archive is then
// read once. Any other read fills forwards from where it begins.
uint64_t fillStart(const ZipFile& f, size_t want) {
    const bool stepBack =
        f.buffered > 0 && f.position < f.bufferStart && f.position + want >= f.bufferStart;
    if (stepBack) {
        const uint64_t readEnd = f.position + want;
        return readEnd > kReadAhead ? readEnd - kReadAhead : 0;
    }
    const bool nearEnd =
        f.size != UINT64_MAX && f.position < f.size && f.size - f.position < kReadAhead;
    if (nearEnd)
        return f.size > kReadAhead ? f.size - kReadAhead : 0;
    return f.position;
}

bool moveTo(ZipFile& f, uint64_t position) {
    LARGE_INTEGER distance{};
    distance.QuadPart = static_cast<LONGLONG>(position);
    return SetFilePointerEx(f.handle, distance, nullptr, FILE_BEGIN) != FALSE;
}

// Copies what the buffer holds at the position; 0 when it holds nothing there.
size_t fromBuffer(ZipFile& f, char* out, size_t size) {
    if (f.position < f.bufferStart || f.position >= f.bufferStart + f.buffered)
        return 0;
    const size_t at = static_cast<size_t>(f.position - f.bufferStart);
    const size_t n = std::min(size, f.buffered - at);
    std::memcpy(out, f.buffer.get() + at, n);
    f.position += n;
    return n;
}

voidpf ZCALLBACK openZipFile(voidpf, const void* filename, int mode) {
    if (!filename)
        return nullptr;
    DWORD access = GENERIC_READ;
    DWORD share = FILE_SHARE_READ;
    DWORD disposition = OPEN_EXISTING;
    if (mode & ZLIB_FILEFUNC_MODE_CREATE) {
        access = GENERIC_READ | GENERIC_WRITE;
        share = 0;
        disposition = CREATE_ALWAYS;
    } else if (mode & ZLIB_FILEFUNC_MODE_WRITE) {
        // Readers ask for READ | EXISTING and share the archive; only adding to one writes.
        access = GENERIC_READ | GENERIC_WRITE;
        share = 0;
    }
    try {
        const std::wstring path = StringUtil::ansiToWide(static_cast<const char*>(filename));
        if (path.empty())
            return nullptr;
        HANDLE h = CreateFileW(path.c_str(), access, share, nullptr, disposition,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return nullptr;
        return new ZipFile(h);
    } catch (...) {
        return nullptr;
    }
}

uLong ZCALLBACK readZipFile(voidpf, voidpf stream, void* buf, uLong size) {
    ZipFile& f = *fileOf(stream);
    char* out = static_cast<char*>(buf);
    size_t done = fromBuffer(f, out, size);
    // A damaged directory sends minizip reading far past the end, a field at a time: once the
    // end is known, those reads cost nothing.
    while (done < size && f.position < f.end) {
        const bool direct = size - done >= kReadAhead;
        const uint64_t start = direct ? f.position : fillStart(f, size - done);
        if (!moveTo(f, start)) {
            f.failed = true;
            break;
        }
        DWORD got = 0;
        DWORD want = 0;
        if (direct) {
            // Large reads (entry data) go straight to the caller's buffer.
            want = static_cast<DWORD>(std::min<size_t>(size - done, 0x40000000));
            if (!ReadFile(f.handle, out + done, want, &got, nullptr))
                f.failed = true;
            f.position += got;
            done += got;
        } else {
            if (!f.buffer)
                f.buffer.reset(new char[kReadAhead]);
            want = kReadAhead;
            if (!ReadFile(f.handle, f.buffer.get(), kReadAhead, &got, nullptr))
                f.failed = true;
            f.bufferStart = start;
            f.buffered = got;
            done += fromBuffer(f, out + done, size - done);
        }
        if (got < want && !f.failed)
            f.end = start + got;  // a short read meets the end of the file
        if (got == 0)
            break;
    }
    return static_cast<uLong>(done);
}

uLong ZCALLBACK writeZipFile(voidpf, voidpf stream, const void* buf, uLong size) {
    ZipFile& f = *fileOf(stream);
    f.buffered = 0;  // what was read ahead may be overwritten
    f.end = UINT64_MAX;
    f.size = UINT64_MAX;
    DWORD put = 0;
    if (!moveTo(f, f.position) ||
        !WriteFile(f.handle, buf, static_cast<DWORD>(size), &put, nullptr))
        f.failed = true;
    f.position += put;
    return put;
}

ZPOS64_T ZCALLBACK tellZipFile(voidpf, voidpf stream) {
    return static_cast<ZPOS64_T>(fileOf(stream)->position);
}

// minizip asks for the size twice while opening (once per kind of directory record it looks
// for); an archive opened to read is shared only with readers, so the first answer holds
// until this handle writes.
bool knownSize(ZipFile& f) {
    if (f.size != UINT64_MAX)
        return true;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(f.handle, &size))
        return false;
    f.size = static_cast<uint64_t>(size.QuadPart);
    return true;
}

enum class Seek { kDone, kUnknownOrigin, kBeforeStart };

// The place a seek names, the end being at size. As SetFilePointerEx: a place before the start
// of the file is refused. The target is set only when the seek is done.
Seek seekTarget(uint64_t position, uint64_t size, ZPOS64_T offset, int origin, uint64_t& target) {
    const auto distance = static_cast<LONGLONG>(offset);
    LONGLONG base = 0;
    switch (origin) {
        case ZLIB_FILEFUNC_SEEK_SET:
            break;
        case ZLIB_FILEFUNC_SEEK_CUR:
            base = static_cast<LONGLONG>(position);
            break;
        case ZLIB_FILEFUNC_SEEK_END:
            base = static_cast<LONGLONG>(size);
            break;
        default:
            return Seek::kUnknownOrigin;
    }
    if ((distance < 0 && base + distance < 0) || (distance > 0 && base > INT64_MAX - distance))
        return Seek::kBeforeStart;
    target = static_cast<uint64_t>(base + distance);
    return Seek::kDone;
}

long ZCALLBACK seekZipFile(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    ZipFile& f = *fileOf(stream);
    if (origin == ZLIB_FILEFUNC_SEEK_END && !knownSize(f)) {
        f.failed = true;
        return -1;
    }
    switch (seekTarget(f.position, f.size, offset, origin, f.position)) {
        case Seek::kDone:
            return 0;
        case Seek::kBeforeStart:
            f.failed = true;
            return -1;
        default:
            return -1;
    }
}

int ZCALLBACK closeZipFile(voidpf, voidpf stream) {
    const BOOL closed = CloseHandle(fileOf(stream)->handle);
    delete fileOf(stream);
    return closed ? 0 : -1;
}

int ZCALLBACK errorZipFile(voidpf, voidpf stream) {
    return fileOf(stream)->failed ? -1 : 0;
}

// An archive's bytes in memory, read as the file would be read: the same answers for reads,
// places and sizes, nothing written.
struct MemoryZipFile {
    const std::vector<unsigned char>* bytes;
    uint64_t position = 0;
};

MemoryZipFile* memoryOf(voidpf stream) {
    return static_cast<MemoryZipFile*>(stream);
}

voidpf ZCALLBACK openMemoryZipFile(voidpf opaque, const void*, int mode) {
    if (!opaque || (mode & (ZLIB_FILEFUNC_MODE_CREATE | ZLIB_FILEFUNC_MODE_WRITE)))
        return nullptr;
    return new (std::nothrow) MemoryZipFile{static_cast<const std::vector<unsigned char>*>(opaque)};
}

uLong ZCALLBACK readMemoryZipFile(voidpf, voidpf stream, void* buf, uLong size) {
    MemoryZipFile& f = *memoryOf(stream);
    const uint64_t length = f.bytes->size();
    if (f.position >= length)
        return 0;
    const size_t n = static_cast<size_t>(std::min<uint64_t>(size, length - f.position));
    std::memcpy(buf, f.bytes->data() + f.position, n);
    f.position += n;
    return static_cast<uLong>(n);
}

uLong ZCALLBACK writeMemoryZipFile(voidpf, voidpf, const void*, uLong) {
    return 0;
}

ZPOS64_T ZCALLBACK tellMemoryZipFile(voidpf, voidpf stream) {
    return static_cast<ZPOS64_T>(memoryOf(stream)->position);
}

long ZCALLBACK seekMemoryZipFile(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    MemoryZipFile& f = *memoryOf(stream);
    const Seek seek = seekTarget(f.position, f.bytes->size(), offset, origin, f.position);
    return seek == Seek::kDone ? 0 : -1;
}

int ZCALLBACK closeMemoryZipFile(voidpf, voidpf stream) {
    delete memoryOf(stream);
    return 0;
}

int ZCALLBACK errorMemoryZipFile(voidpf, voidpf) {
    return 0;
}

}  // namespace

zlib_filefunc64_def memoryZipFileFunctions(const std::vector<unsigned char>* bytes) {
    zlib_filefunc64_def f{};
    f.zopen64_file = openMemoryZipFile;
    f.zread_file = readMemoryZipFile;
    f.zwrite_file = writeMemoryZipFile;
    f.ztell64_file = tellMemoryZipFile;
    f.zseek64_file = seekMemoryZipFile;
    f.zclose_file = closeMemoryZipFile;
    f.zerror_file = errorMemoryZipFile;
    f.opaque = const_cast<std::vector<unsigned char>*>(bytes);
    return f;
}

zlib_filefunc64_def zipFileFunctions() {
    zlib_filefunc64_def f{};
    f.zopen64_file = openZipFile;
    f.zread_file = readZipFile;
    f.zwrite_file = writeZipFile;
    f.ztell64_file = tellZipFile;
    f.zseek64_file = seekZipFile;
    f.zclose_file = closeZipFile;
    f.zerror_file = errorZipFile;
    f.opaque = nullptr;
    return f;
}
