// The stand-in machine as the database tests use it: the printer interface module with its
// settings file and the sample driver data archive in the driver folder, the sample printer
// opened with full access, and a capability database double.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/foundation/CriticalSectionLock.h"
#include "common/foundation/DateTime.h"
#include "common/foundation/DriverContext.h"
#include "common/foundation/PrinterHandle.h"
#include "common/foundation/tests/support/SampleDriverData.h"
#include "driver/ui/mono/ddi/interface/datalayer/CapsDBIF.h"

namespace databases_test {

inline const std::wstring kArchivePath =
    L"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QIVSDRV.cfz";

// Current values, display strings and range or string items, with the calls it saw. Streams
// and records it hands out are counted back in through the release operations.
class CapsDBDouble : public CapsDBIF {
  public:
    std::wstring modelName = L"QIVS 4536";
    std::map<std::wstring, std::wstring> values;
    std::map<std::wstring, std::wstring> displayStrings;  // "item" or "item_option"
    struct Limits {
        std::wstring kind;
        int32_t min = 0, max = 0, digits = 0;
    };
    std::map<std::wstring, Limits> items;
    std::vector<std::wstring> valueQueries;
    int outstanding = 0;

    CDB_Name_S* getExtendDllFileNameList() override { return nullptr; }
    CDB_Name_S* getFeatureNameList() override { return nullptr; }
    CDB_Name_S* getOptionNameList() override { return nullptr; }
    CDB_Name_S* getAttributeNameList() override { return nullptr; }
    wchar_t* getItemCurrentValue(const wchar_t* item) override;
    CDB_Item_S* getItem(const wchar_t* item) override;
    wchar_t* getDisplayString(const wchar_t* item, const wchar_t* option) override;
    CDB_ItemInfo_S* getItemStaticInfo(const wchar_t*) override { return nullptr; }
    CDB_DataItem_S* getDataItemList(const wchar_t*) override { return nullptr; }
    void releaseStream(wchar_t* stream) override;
    void releaseList(void* list) override;
    void releaseStaticInfo(CDB_ItemInfo_S*) override {}
    void releaseDataItemList(CDB_DataItem_S*) override {}
    bool setItemCurrentValue(const wchar_t*, const wchar_t*, int32_t) override { return false; }
    void setMultiItemCurrentValue(const wchar_t*) override {}
    void resetItemCurrentValue(const wchar_t*) override {}
    void resetMultiItemCurrentValue(const wchar_t*) override {}
    int32_t doUpdateNow() override { return 6; }
    const wchar_t* getModelName() override {
        return modelName.empty() ? nullptr : modelName.c_str();
    }
    bool reload(const wchar_t*) override { return false; }

  private:
    static wchar_t* copyText(const std::wstring& text);
};

// A cache file's bytes with one byte changed and the trailing checksum made to match again.
std::string withChecksum(std::string cache, size_t offset, char value);

class DatabaseMachine : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Rewrites the driver data archive; its file time moves on by a second each time.
    void writeArchive();
    // Rewrites the archive but keeps its file time, as if nothing had changed.
    void writeArchiveKeepingTime();
    // A file below the driver's common cache folder.
    std::wstring cachePath(const std::wstring& relative) const;
    std::string readCache(const std::wstring& relative) const;
    void writeCache(const std::wstring& relative, const std::string& bytes) const;

    HMODULE module_ = nullptr;
    CriticalSectionLock lock_;
    DriverContext context_{DriverContext::kPrinterNameFromSpooler};
    std::unique_ptr<PrinterHandle> printer_;
    testsupport::SampleDriverData data_;
    CapsDBDouble client_;
    DateTime archiveTime_{};
    int archiveWrites_ = 0;
};

}  // namespace databases_test
