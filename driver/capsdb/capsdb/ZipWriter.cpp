#include "driver/capsdb/capsdb/ZipWriter.h"

#include <minizip/zip.h>
#include <zlib.h>

#include <algorithm>

#include "common/foundation/StringUtil.h"

namespace {

// One archive file opened for minizip; a failed call is remembered for its error query.
struct ArchiveFile {
    HANDLE handle = INVALID_HANDLE_VALUE;
    bool failed = false;
};

ArchiveFile* fileOf(voidpf stream) {
    return static_cast<ArchiveFile*>(stream);
}

voidpf ZCALLBACK openArchive(voidpf, const void* filename, int mode) {
    if (!filename)
        return nullptr;
    try {
        const std::wstring path = StringUtil::ansiToWide(static_cast<const char*>(filename));
        if (path.empty())
            return nullptr;
        DWORD access = GENERIC_READ;
        DWORD disposition = OPEN_EXISTING;
        if (mode & ZLIB_FILEFUNC_MODE_CREATE) {
            access = GENERIC_READ | GENERIC_WRITE;
            disposition = CREATE_ALWAYS;
        } else if (mode & ZLIB_FILEFUNC_MODE_WRITE) {
            access = GENERIC_READ | GENERIC_WRITE;
        }
        HANDLE handle =
            CreateFileW(path.c_str(), access, FILE_SHARE_READ, nullptr, disposition, 0, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            return nullptr;
        auto* file = new (std::nothrow) ArchiveFile();
        if (!file) {
            CloseHandle(handle);
            return nullptr;
        }
        file->handle = handle;
        return file;
    } catch (...) {
        return nullptr;
    }
}

uLong ZCALLBACK readArchive(voidpf, voidpf stream, void* buf, uLong size) {
    DWORD done = 0;
    if (!ReadFile(fileOf(stream)->handle, buf, static_cast<DWORD>(size), &done, nullptr))
        fileOf(stream)->failed = true;
    return done;
}

uLong ZCALLBACK writeArchive(voidpf, voidpf stream, const void* buf, uLong size) {
    DWORD done = 0;
    if (!WriteFile(fileOf(stream)->handle, buf, static_cast<DWORD>(size), &done, nullptr) ||
        done != size)
        fileOf(stream)->failed = true;
    return done;
}

ZPOS64_T ZCALLBACK tellArchive(voidpf, voidpf stream) {
    LARGE_INTEGER zero{};
    LARGE_INTEGER position{};
    if (!SetFilePointerEx(fileOf(stream)->handle, zero, &position, FILE_CURRENT))
        return static_cast<ZPOS64_T>(-1);
    return static_cast<ZPOS64_T>(position.QuadPart);
}

long ZCALLBACK seekArchive(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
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
    return SetFilePointerEx(fileOf(stream)->handle, distance, nullptr, method) ? 0 : -1;
}

int ZCALLBACK closeArchive(voidpf, voidpf stream) {
    ArchiveFile* file = fileOf(stream);
    const bool closed = CloseHandle(file->handle) != 0;
    delete file;
    return closed ? 0 : -1;
}

int ZCALLBACK errorArchive(voidpf, voidpf stream) {
    return fileOf(stream)->failed ? 1 : 0;
}

zlib_filefunc64_def archiveFunctions() {
    zlib_filefunc64_def f{};
    f.zopen64_file = openArchive;
    f.zread_file = readArchive;
    f.zwrite_file = writeArchive;
    f.ztell64_file = tellArchive;
    f.zseek64_file = seekArchive;
    f.zclose_file = closeArchive;
    f.zerror_file = errorArchive;
    f.opaque = nullptr;
    return f;
}

// minizip counts months from 0; the entry keeps the calendar month it was given.
zip_fileinfo entryInfo(const DateTime& time) {
    zip_fileinfo info{};
    info.tmz_date.tm_year = time.year;
    info.tmz_date.tm_mon = std::max<uInt>(time.month, 1) - 1;
    info.tmz_date.tm_mday = time.day;
    info.tmz_date.tm_hour = time.hour;
    info.tmz_date.tm_min = time.minute;
    info.tmz_date.tm_sec = time.second;
    return info;
}

}  // namespace

ZipWriter::~ZipWriter() {
    close();
}

bool ZipWriter::close() {
    if (!handle_)
        return false;
    const bool closed = zipClose(handle_, nullptr) == ZIP_OK;
    handle_ = nullptr;
    return closed;
}

bool ZipWriter::open(const std::wstring& path, bool append) {
    if (handle_)
        return false;
    const std::string ansi = StringUtil::wideToAnsi(path);
    if (ansi.empty())
        return false;
    zlib_filefunc64_def functions = archiveFunctions();
    handle_ = zipOpen2_64(ansi.c_str(), append ? APPEND_STATUS_ADDINZIP : APPEND_STATUS_CREATE,
                          nullptr, &functions);
    return handle_ != nullptr;
}

bool ZipWriter::addEntry(const std::wstring& name, const std::vector<BYTE>& bytes,
                         const DateTime& time) {
    if (!handle_ || name.empty() || bytes.empty())
        return false;
    const std::string ansi = StringUtil::wideToAnsi(name);
    if (ansi.empty())
        return false;
    const zip_fileinfo info = entryInfo(time);
    const int zip64 = bytes.size() >= 0xFFFFFFFFu ? 1 : 0;
    if (zipOpenNewFileInZip64(handle_, ansi.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                              Z_DEFLATED, Z_DEFAULT_COMPRESSION, zip64) != ZIP_OK)
        return false;
    bool written = true;
    // minizip takes an unsigned length per call.
    for (size_t done = 0; done < bytes.size() && written;) {
        const unsigned chunk =
            static_cast<unsigned>(std::min<size_t>(bytes.size() - done, 1u << 30));
        written = zipWriteInFileInZip(handle_, bytes.data() + done, chunk) == ZIP_OK;
        done += chunk;
    }
    const bool closed = zipCloseFileInZip(handle_) == ZIP_OK;
    return written && closed;
}

std::unique_ptr<ZipWriter> ZipWriter::create(const std::wstring& path) {
    std::unique_ptr<ZipWriter> writer(new (std::nothrow) ZipWriter());
    if (!writer || !writer->open(path, false))
        return nullptr;
    return writer;
}
