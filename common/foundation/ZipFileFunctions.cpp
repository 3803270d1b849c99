#include "common/foundation/ZipFileFunctions.h"

#include <windows.h>

#include "common/foundation/StringUtil.h"

namespace {

// minizip asks for the last error of a stream separately from the call that failed.
struct ZipFile {
    HANDLE handle;
    bool failed = false;
};

ZipFile* fileOf(voidpf stream) {
    return static_cast<ZipFile*>(stream);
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
        return new ZipFile{h};
    } catch (...) {
        return nullptr;
    }
}

uLong ZCALLBACK readZipFile(voidpf, voidpf stream, void* buf, uLong size) {
    DWORD got = 0;
    if (!ReadFile(fileOf(stream)->handle, buf, static_cast<DWORD>(size), &got, nullptr))
        fileOf(stream)->failed = true;
    return got;
}

uLong ZCALLBACK writeZipFile(voidpf, voidpf stream, const void* buf, uLong size) {
    DWORD put = 0;
    if (!WriteFile(fileOf(stream)->handle, buf, static_cast<DWORD>(size), &put, nullptr))
        fileOf(stream)->failed = true;
    return put;
}

ZPOS64_T ZCALLBACK tellZipFile(voidpf, voidpf stream) {
    LARGE_INTEGER none{};
    LARGE_INTEGER pos{};
    if (!SetFilePointerEx(fileOf(stream)->handle, none, &pos, FILE_CURRENT)) {
        fileOf(stream)->failed = true;
        return static_cast<ZPOS64_T>(-1);
    }
    return static_cast<ZPOS64_T>(pos.QuadPart);
}

long ZCALLBACK seekZipFile(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    DWORD method;
    switch (origin) {
        case ZLIB_FILEFUNC_SEEK_SET:
            method = FILE_BEGIN;
            break;
        case ZLIB_FILEFUNC_SEEK_CUR:
            method = FILE_CURRENT;
            break;
        case ZLIB_FILEFUNC_SEEK_END:
            method = FILE_END;
            break;
        default:
            return -1;
    }
    LARGE_INTEGER distance{};
    distance.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(fileOf(stream)->handle, distance, nullptr, method)) {
        fileOf(stream)->failed = true;
        return -1;
    }
    return 0;
}

int ZCALLBACK closeZipFile(voidpf, voidpf stream) {
    const BOOL closed = CloseHandle(fileOf(stream)->handle);
    delete fileOf(stream);
    return closed ? 0 : -1;
}

int ZCALLBACK errorZipFile(voidpf, voidpf stream) {
    return fileOf(stream)->failed ? -1 : 0;
}

}  // namespace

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
