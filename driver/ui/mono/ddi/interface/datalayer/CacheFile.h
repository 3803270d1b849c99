// A StringHash kept as a checksummed file in the driver's common cache folder, stamped with the
// driver data archive's last-write time: a file whose time differs from the archive's, or
// whose checksum fails, is not read, and its owner rebuilds the table from its sources.
//
// File: entry count (64 bits), then per entry the key and the value, each as a 16-bit count
// of UTF-16 units (terminator included) and the units, then the checksum of all before it;
// every number little-endian.
#pragma once

#include <string>

#include <windows.h>

#include "common/foundation/DateTime.h"

class CriticalSectionLock;
class PrinterHandle;
class StringHash;

class CacheFile {
  public:
    // relativePath is below the driver's common cache folder ("stream_filter.dat",
    // "wording\<model>\<language>\wordings.dat").
    CacheFile(HMODULE module, CriticalSectionLock* lock, PrinterHandle* printer,
              const std::wstring& relativePath);
    virtual ~CacheFile() = default;

    // False for a table that keeps no list, or when the file or its time cannot be written.
    bool writeTable(const StringHash& table, size_t initialCapacity, const DateTime& archiveTime);
    // Adds the file's entries in file order; false when the file's time is not the archive's,
    // the checksum fails or nothing precedes it. Entries cut off by the file's end are left out.
    bool readTable(StringHash& table, const DateTime& archiveTime);

    // <common application data>\VELMO\<driver>\_common\ and the relative path.
    std::wstring path() const;

  private:
    [[maybe_unused]] HMODULE module_;
    [[maybe_unused]] CriticalSectionLock* lock_;
    PrinterHandle* printer_;
    std::wstring relativePath_;
};
