/*
 * Gathers zip entries in memory and writes them with minizip. The methods that add entries all end
 * in add, which stamps the current time, so a time has to be set before the entries it is for.
 * Writing changes nothing in the builder and can be repeated. The in-memory form goes through a
 * temporary file, because the writing is done by path.
 */
#include "common/foundation/tests/support/ZipBuilder.h"

#include <minizip/zip.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

namespace testsupport {

namespace fs = std::filesystem;

// Overwrites the time in the entry passed in; a later at() does not reach entries already added.
ZipBuilder& ZipBuilder::add(Entry e) {
    e.time = time_;
    entries_.push_back(std::move(e));
    return *this;
}

// A name added twice makes two entries; nothing is replaced.
ZipBuilder& ZipBuilder::file(const std::string& name, const std::string& data, ZipMethod method) {
    Entry e;
    e.name = name;
    e.data = data;
    e.method = method;
    return add(std::move(e));
}

// The name is taken as it stands, so the caller supplies the closing "/".
ZipBuilder& ZipBuilder::folder(const std::string& name) {
    Entry e;
    e.name = name;
    e.folder = true;
    e.method = ZipMethod::Stored;
    return add(std::move(e));
}

// Nothing is compared with the data here; size and check value reach the archive as given when
// write closes the entry.
ZipBuilder& ZipBuilder::rawDeflated(const std::string& name, const std::string& deflated,
                                    uint32_t uncompressedSize, uint32_t crc) {
    Entry e;
    e.name = name;
    e.data = deflated;
    e.raw = true;
    e.size = uncompressedSize;
    e.crc = crc;
    return add(std::move(e));
}

ZipBuilder& ZipBuilder::directory(const std::string& hostFolder, const std::string& prefix,
                                  ZipMethod method) {
    std::vector<std::string> names;
    // Folders get no entries of their own; they only show in the file names.
    for (const auto& item : fs::recursive_directory_iterator(hostFolder)) {
        if (item.is_regular_file()) {
            names.push_back(fs::relative(item.path(), hostFolder).generic_string());
        }
    }
    // The iterator's order is unspecified; sorting makes the archive the same on every run.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        std::ifstream in(fs::path(hostFolder) / name, std::ios::binary);
        std::ostringstream data;
        data << in.rdbuf();
        file(prefix + name, data.str(), method);
    }
    return *this;
}

ZipBuilder& ZipBuilder::at(const ZipTime& time) {
    time_ = time;
    return *this;
}

bool ZipBuilder::write(const std::string& hostPath) const {
    std::error_code ec;
    fs::path parent = fs::path(hostPath).parent_path();
    // A bare file name has no parent to create. An error here is not reported by itself, but
    // opening the file then fails.
    if (!parent.empty())
        fs::create_directories(parent, ec);
    zipFile zf = zipOpen64(hostPath.c_str(), APPEND_STATUS_CREATE);
    if (!zf)
        return false;
    bool ok = true;
    // A failed entry does not stop the loop: the rest are still tried and the archive is closed,
    // but the result is false.
    for (const Entry& e : entries_) {
        zip_fileinfo info{};
        info.tmz_date.tm_year = static_cast<uInt>(e.time.year);
        // minizip counts months from 0, so January is passed as 0.
        info.tmz_date.tm_mon = static_cast<uInt>(e.time.month - 1);
        info.tmz_date.tm_mday = static_cast<uInt>(e.time.day);
        info.tmz_date.tm_hour = static_cast<uInt>(e.time.hour);
        info.tmz_date.tm_min = static_cast<uInt>(e.time.minute);
        info.tmz_date.tm_sec = static_cast<uInt>(e.time.second);
        // 0x10 is the MS-DOS directory attribute.
        info.external_fa = e.folder ? 0x10 : 0;
        // Raw data is declared as deflated, while the raw flag below keeps minizip from
        // compressing it again.
        const bool deflate = e.raw || e.method == ZipMethod::Deflated;
        int err = zipOpenNewFileInZip2_64(zf, e.name.c_str(), &info, nullptr, 0, nullptr, 0,
                                          nullptr, deflate ? Z_DEFLATED : 0,
                                          deflate ? Z_DEFAULT_COMPRESSION : 0, e.raw ? 1 : 0, 0);
        if (err == ZIP_OK && !e.data.empty()) {
            err = zipWriteInFileInZip(zf, e.data.data(), static_cast<unsigned>(e.data.size()));
        }
        if (err == ZIP_OK) {
            // With raw data minizip cannot work out the original size and CRC, so they have to be
            // handed over.
            err = e.raw ? zipCloseFileInZipRaw64(zf, e.size, e.crc) : zipCloseFileInZip(zf);
        }
        if (err != ZIP_OK)
            ok = false;
    }
    if (zipClose(zf, nullptr) != ZIP_OK)
        ok = false;
    return ok;
}

// Empty when the temporary file cannot be made or written.
std::string ZipBuilder::bytes() const {
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/qivs-zip-XXXXXX";
    // mkstemp writes the final name over the X's, so it needs a writable buffer ending in NUL.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    int fd = ::mkstemp(buf.data());
    if (fd < 0)
        return std::string();
    ::close(fd);
    std::string path = buf.data();
    std::string out;
    if (write(path)) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream data;
        data << in.rdbuf();
        out = data.str();
    }
    ::unlink(path.c_str());
    return out;
}

uint32_t zipCrc(const std::string& data) {
    // Called with Z_NULL, crc32 returns its start value; empty data therefore gives 0.
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
    return static_cast<uint32_t>(crc);
}

}  // namespace testsupport
