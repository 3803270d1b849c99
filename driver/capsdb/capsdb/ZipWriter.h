// Writes zip archives over minizip: deflated entries with a given time, through the Windows
// file calls (the path is a Windows path).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "common/foundation/DateTime.h"

class ZipWriter {
  public:
    ZipWriter() = default;
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // Closes the archive, writing its central directory.
    virtual ~ZipWriter();
    // One deflated entry, stored with the time's calendar fields (month 1 to 12) as its DOS
    // date and time. False, and nothing written, for an empty name or empty bytes.
    virtual bool addEntry(const std::wstring& name, const std::vector<BYTE>& bytes,
                          const DateTime& time);
    // Creates the archive at the path (replacing a file there), or adds to an existing one.
    virtual bool open(const std::wstring& path, bool append);

    // Writes the central directory and closes the file; false when that failed (the archive
    // is then not whole). The destructor does the same for a writer still open.
    bool close();

    // A writer over a new archive at the path, or null when it cannot be created.
    static std::unique_ptr<ZipWriter> create(const std::wstring& path);

  private:
    void* handle_ = nullptr;
};
