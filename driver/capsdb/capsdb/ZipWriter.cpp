/*
 * Writes a zip archive through minizip, one deflated entry per in-memory buffer. A single handle
 * carries the state: open sets it, addEntry needs it, and close writes the central directory and
 * clears it. The destructor also closes but drops the result, so a caller that must know the
 * archive was completed calls close itself.
 */
#include "driver/capsdb/capsdb/ZipWriter.h"

#include <minizip/zip.h>
#include <zlib.h>

#include <algorithm>

#include "common/foundation/StringUtil.h"
#include "common/foundation/ZipFileFunctions.h"

namespace {

// minizip counts months from 0; the entry keeps the calendar month it was given.
zip_fileinfo entryInfo(const DateTime& time) {
    zip_fileinfo info{};
    info.tmz_date.tm_year = time.year;
    // Month 3 is stored as 2; the floor of 1 makes month 0 come out as 0 instead of wrapping below
    // zero.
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
    // Cleared even when zipClose fails, because minizip has released the handle by then; a second
    // close just returns false.
    handle_ = nullptr;
    return closed;
}

bool ZipWriter::open(const std::wstring& path, bool append) {
    if (handle_)
        return false;
    const std::string ansi = StringUtil::wideToAnsi(path);
    if (ansi.empty())
        return false;
    zlib_filefunc64_def functions = zipFileFunctions();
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
    // The zip64 choice is made before any data is written, since it decides the local header's
    // layout.
    const int zip64 = bytes.size() >= 0xFFFFFFFFu ? 1 : 0;
    if (zipOpenNewFileInZip64(handle_, ansi.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                              Z_DEFLATED, Z_DEFAULT_COMPRESSION, zip64) != ZIP_OK)
        return false;
    bool written = true;
    // minizip takes an unsigned length per call.
    for (size_t done = 0; done < bytes.size() && written;) {
        // At most 1 GiB per call: 2.5 GiB goes out as 1, 1 and 0.5.
        const unsigned chunk =
            static_cast<unsigned>(std::min<size_t>(bytes.size() - done, 1u << 30));
        written = zipWriteInFileInZip(handle_, bytes.data() + done, chunk) == ZIP_OK;
        done += chunk;
    }
    // Runs after a failed write too, so the entry is not left open in the archive.
    const bool closed = zipCloseFileInZip(handle_) == ZIP_OK;
    return written && closed;
}

std::unique_ptr<ZipWriter> ZipWriter::create(const std::wstring& path) {
    std::unique_ptr<ZipWriter> writer(new (std::nothrow) ZipWriter());
    if (!writer || !writer->open(path, false))
        return nullptr;
    return writer;
}
