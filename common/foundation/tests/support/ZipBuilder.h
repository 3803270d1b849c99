// Builds zip archives for tests from readable sources: named entries with their text, stored
// or deflated, folder entries, and damaged entries. Archives are written with the zip library's
// own writer, so every test makes its fixtures instead of keeping binary files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

enum class ZipMethod { Stored, Deflated };

// An entry's stored MS-DOS time (local time of the archiving machine; even seconds).
struct ZipTime {
    int year = 2020;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

class ZipBuilder {
  public:
    // Entries are written in the order they were added. Names are taken byte for byte, so
    // "Gui\\Main.json" keeps its backslash.
    ZipBuilder& file(const std::string& name, const std::string& data,
                     ZipMethod method = ZipMethod::Deflated);
    // A folder entry ("gui/"), marked with the folder attribute.
    ZipBuilder& folder(const std::string& name);
    // An entry whose deflated data is given as is, with the size and check value the directory
    // claims: garbage here makes an entry that cannot be inflated.
    ZipBuilder& rawDeflated(const std::string& name, const std::string& deflated,
                            uint32_t uncompressedSize, uint32_t crc);
    // Every file below a Linux folder, in name order, as prefix + relative path with "/".
    ZipBuilder& directory(const std::string& hostFolder, const std::string& prefix = "",
                          ZipMethod method = ZipMethod::Deflated);
    // The time given to the entries added after this call.
    ZipBuilder& at(const ZipTime& time);

    // Writes the archive to a Linux path (folders created as needed).
    bool write(const std::string& hostPath) const;
    // The archive's bytes.
    std::string bytes() const;

  private:
    struct Entry {
        std::string name;
        std::string data;
        ZipMethod method = ZipMethod::Deflated;
        bool folder = false;
        bool raw = false;
        uint32_t size = 0;
        uint32_t crc = 0;
        ZipTime time;
    };
    // Adds an entry with the current time.
    ZipBuilder& add(Entry e);

    std::vector<Entry> entries_;
    ZipTime time_;
};

// The CRC-32 of data, as a zip directory stores it.
uint32_t zipCrc(const std::string& data);

}  // namespace testsupport
