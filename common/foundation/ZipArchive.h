// Reading the driver's zip archives: listing and finding entries by their case-folded name,
// reading an entry's bytes by name or by a remembered position, and an entry's stored time.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/foundation/DateTime.h"
#include "common/foundation/ZipEntryPos.h"

// Entry name (lower case, "/" separators) to its position.
using ArchiveIndex = std::map<std::wstring, ZipEntryPos>;

class ZipArchive {
  public:
    // Opens the archive at a Windows path; null when it is missing or not a zip archive.
    static ZipArchive* open(const std::wstring& path);
    // "\" becomes "/", one leading "./" (or else one leading "/") is dropped, lower case.
    static std::wstring normalizeName(const std::wstring& name);

    ZipArchive() = default;
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    virtual ~ZipArchive();
    // Names of the file entries, in index order.
    virtual std::vector<std::wstring> listNames();
    virtual ArchiveIndex getIndex();
    // The entry's stored (local) time; the default time when it is not found.
    virtual DateTime getEntryTime(const std::wstring& name);
    // Appends the content of the entry at the position.
    virtual bool readAt(const ZipEntryPos& position, std::vector<unsigned char>& bytes);
    // The content of the named entry.
    virtual bool read(const std::wstring& name, std::vector<unsigned char>& bytes);
    virtual bool openFile(const std::wstring& path);
    // Opens an archive held in memory; the bytes must outlive this archive.
    bool openBytes(const std::vector<unsigned char>& bytes);
    // The current entry's name in lower case; empty for folders, unreadable entries and names
    // holding a zero byte.
    virtual std::wstring currentEntryName();

    // Entries that state more inflated bytes than this are refused unread. Readers of small
    // documents may lower it.
    static constexpr uint64_t kDefaultEntryLimit = 64ull * 1024 * 1024;
    void setEntryLimit(uint64_t limit) { entryLimit_ = limit; }

  private:
    void buildIndex();
    bool locate(const std::wstring& normalizedName);
    bool readCurrent(std::vector<unsigned char>& bytes);

    void* handle_ = nullptr;
    ArchiveIndex index_;
    uint64_t entryLimit_ = kDefaultEntryLimit;
};
