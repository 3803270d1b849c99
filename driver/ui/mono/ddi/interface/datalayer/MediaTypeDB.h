// The media types of the driver: for each name its job command, its page-description command
// and its pair of log identifiers, read from the archive's "mediatype_information.json" and
// kept in the checksummed cache "mediatype_information.dat" in the driver's common folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <windows.h>

#include "common/foundation/ByteBuffer.h"

class CriticalSectionLock;
class PrinterHandle;

class MediaTypeDB {
  public:
    // Null only when memory runs out.
    static MediaTypeDB* create(HMODULE module, CriticalSectionLock* lock, PrinterHandle* printer,
                               int platformFlag);
    virtual ~MediaTypeDB();
    MediaTypeDB(const MediaTypeDB&) = delete;
    MediaTypeDB& operator=(const MediaTypeDB&) = delete;

    // Null for a null or unknown name or when nothing can be loaded; a command the document
    // left out is the empty text. Texts live as long as the database.
    virtual const wchar_t* getJobCommand(const wchar_t* name);
    virtual const wchar_t* getPdlCommand(const wchar_t* name);
    virtual bool getLogIds(const wchar_t* name, int32_t* first, int32_t* second);
    virtual void setPlatformFlag(int flag);

    int platformFlag() const { return platformFlag_; }

    static constexpr const wchar_t* kCacheFile = L"mediatype_information.dat";

  private:
    struct Entry {
        std::wstring name, jobCommand, pdlCommand;
        int32_t firstLogId = 0, secondLogId = 0;
    };

    MediaTypeDB(HMODULE module, CriticalSectionLock* lock, PrinterHandle* printer, int flag);

    bool load();
    bool readCache();
    bool buildFromDocument();
    bool parse();
    const Entry* find(const wchar_t* name);

    HMODULE module_;
    CriticalSectionLock* lock_;
    PrinterHandle* printer_;
    ByteBuffer buffer_;
    int platformFlag_;
    bool loaded_ = false;
    std::vector<Entry> entries_;
};
