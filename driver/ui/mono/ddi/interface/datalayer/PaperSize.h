// One paper size table: for every paper its width, height, margins and printable size in
// millimetre, inch and point units and in pixels at each resolution the table lists, and for
// custom papers the capability items holding their sizes. Compiled from the archive's
// "metadata/paper/<table>.json" into the cache "paper\<table>.dat" of the common folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <windows.h>

#include "common/foundation/ByteBuffer.h"

class CriticalSectionLock;
class PrinterHandle;

class PaperSize {
  public:
    // Width, height, horizontal and vertical offset, printable width and height.
    struct StandardData {
        int32_t width = 0, height = 0, offsetX = 0, offsetY = 0, pageWidth = 0, pageHeight = 0;
    };
    struct CustomData {
        std::wstring widthItem, heightItem;
        int32_t offsetX = 0, offsetY = 0;
    };
    struct Resolution {
        int16_t horizontal = 0, vertical = 0;
    };

    // Throws std::invalid_argument("Bad argument") for a null name, lock or printer.
    static PaperSize* create(const wchar_t* tableName, CriticalSectionLock* lock,
                             PrinterHandle* printer, HMODULE module);
    virtual ~PaperSize();
    PaperSize(const PaperSize&) = delete;
    PaperSize& operator=(const PaperSize&) = delete;

    // Null when the table cannot be loaded, the unit is none or the paper is not listed.
    const StandardData* findStandard(const wchar_t* paper, int unit, int16_t horizontal,
                                     int16_t vertical);
    const CustomData* findCustom(const wchar_t* paper, int unit, int16_t horizontal,
                                 int16_t vertical);
    // 0, 1, 2 for millimetre, inch, point; 3 + k for the k-th resolution (a vertical -1 is
    // the horizontal one).
    std::optional<size_t> unitIndex(int unit, int16_t horizontal, int16_t vertical) const;

    const std::wstring& name() const { return name_; }
    const std::vector<Resolution>& resolutions() const { return resolutions_; }

  private:
    PaperSize(const wchar_t* tableName, CriticalSectionLock* lock, PrinterHandle* printer,
              HMODULE module);

    bool load();
    bool readCache(const std::wstring& path, const struct DateTime& archiveTime);
    bool build(class LocalStorage& storage, const std::wstring& path,
               const struct DateTime& archiveTime);
    bool parse();
    size_t slots() const { return resolutions_.size() + 3; }
    std::optional<size_t> paperIndex(const std::vector<std::wstring>& names,
                                     const wchar_t* paper) const;

    std::wstring name_;
    CriticalSectionLock* lock_;
    PrinterHandle* printer_;
    HMODULE module_;
    bool loaded_ = false;
    ByteBuffer buffer_;
    std::vector<Resolution> resolutions_;
    std::vector<std::wstring> standardNames_;
    std::vector<StandardData> standard_;
    std::vector<std::wstring> customNames_;
    std::vector<CustomData> custom_;
};
