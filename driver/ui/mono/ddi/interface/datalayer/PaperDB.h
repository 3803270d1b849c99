// Everything the driver knows about a paper name: its job and page-description commands, its
// log id and text, the paper-size feature and the feature selecting the size table, and,
// through the size tables, its size, printable size and margins in every unit, custom papers
// included. Compiled from the archive's "metadata/paper/paper.json" into "paper\paper.dat".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <windows.h>

#include "common/foundation/ByteBuffer.h"

class CapsDBIF;
class CriticalSectionLock;
class PaperSize;
class PrinterHandle;

class PaperDB {
  public:
    struct Data {
        std::wstring jobCommand;
        uint32_t pdlCommand = 0;
        uint32_t logId = 0;
        std::wstring logText;
    };

    // Null when memory runs out. Nothing is read before the first query.
    static PaperDB* create(HMODULE module, CriticalSectionLock* lock, PrinterHandle* printer,
                           CapsDBIF* client);
    virtual ~PaperDB();
    PaperDB(const PaperDB&) = delete;
    PaperDB& operator=(const PaperDB&) = delete;

    // Units: 0 millimetre, 1 inch, 2 point, 3 pixel (others count as 0). A vertical
    // resolution of -1 is the horizontal one. An empty or null table is the default table.
    virtual bool getPaperSize(int32_t* size, const wchar_t* table, const wchar_t* paper, int unit,
                              int16_t horizontal, int16_t vertical);
    virtual bool getPrintableSize(int32_t* size, const wchar_t* table, const wchar_t* paper,
                                  int unit, int16_t horizontal, int16_t vertical);
    virtual bool getMargins(int32_t* offsets, const wchar_t* table, const wchar_t* paper, int unit,
                            int16_t horizontal, int16_t vertical);
    virtual const wchar_t* getFeature();
    virtual const wchar_t* getSelector();
    virtual const wchar_t* getJobCommand(const wchar_t* paper);
    virtual bool getPdlCommand(const wchar_t* paper, uint32_t* command);
    virtual bool getLogId(const wchar_t* paper, uint32_t* id);
    virtual const wchar_t* getLogString(const wchar_t* paper);

    static constexpr const wchar_t* kCacheFile = L"paper\\paper.dat";

  private:
    PaperDB(HMODULE module, CriticalSectionLock* lock, PrinterHandle* printer, CapsDBIF* client);

    bool load();
    bool readCache();
    bool build();
    bool parse();
    const Data* findData(const wchar_t* paper) const;
    PaperSize* table(const wchar_t* name);
    static int normalUnit(int unit) { return unit >= 0 && unit <= 3 ? unit : 0; }
    // The record a paper's commands and margins come from: numbered custom papers share
    // the custom paper's.
    static const wchar_t* recordName(const wchar_t* paper);
    // The size the capability items give a custom paper; (0, 0) when none does.
    std::pair<int32_t, int32_t> customSize(PaperSize* table, const wchar_t* paper, int unit,
                                           int16_t horizontal, int16_t vertical);
    std::pair<int32_t, int32_t> numberedCustomSize(const wchar_t* paper, int unit);
    int32_t itemNumber(const std::wstring& item);

    HMODULE module_;
    CriticalSectionLock* lock_;
    PrinterHandle* printer_;
    CapsDBIF* client_;
    std::vector<std::pair<std::wstring, std::unique_ptr<PaperSize>>> tables_;
    bool loaded_ = false;
    ByteBuffer buffer_;
    std::wstring feature_, selector_, defaultTable_;
    std::vector<std::wstring> standardNames_, customNames_;
    std::vector<Data> standard_, custom_;
};
