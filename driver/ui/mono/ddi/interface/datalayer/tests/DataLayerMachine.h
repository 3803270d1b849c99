// The stand-in machine as the data layer's tests use it: the printer interface module with its
// settings file, the sample driver data archive and the job-code translator in the driver
// folder, and the sample printer, opened with full access. FeatureValuesDouble plays the
// capability database.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/foundation/CriticalSectionLock.h"
#include "common/foundation/DriverContext.h"
#include "common/foundation/PrinterHandle.h"
#include "common/foundation/tests/support/SampleDriverData.h"
#include "driver/ui/mono/ddi/interface/datalayer/FeatureValueSource.h"

namespace datalayer_test {

inline const std::wstring kDriverName = L"VELMO QIVS 4536";
inline const std::wstring kPrinterName = L"Office 4536";
inline const std::wstring kDirectoryName = L"p7k2q1";
inline const std::wstring kArchivePath =
    L"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QIVSDRV.cfz";

// The capability database's lists and current values, with the calls it saw.
class FeatureValuesDouble : public FeatureValueSource {
  public:
    bool hasFeatures = true, hasAttributes = true, hasOptions = true;
    std::vector<std::wstring> features, attributes, options;
    std::map<std::wstring, std::wstring> values;
    std::vector<std::wstring> multiValueTexts;

    bool getFeatureNames(std::vector<std::wstring>& names) override {
        names = features;
        return hasFeatures;
    }
    bool getAttributeNames(std::vector<std::wstring>& names) override {
        names = attributes;
        return hasAttributes;
    }
    bool getOptionNames(std::vector<std::wstring>& names) override {
        names = options;
        return hasOptions;
    }
    bool getCurrentValue(const std::wstring& name, std::wstring& value) override {
        auto found = values.find(name);
        if (found == values.end())
            return false;
        value = found->second;
        return true;
    }
    void setMultiItemCurrentValue(const std::wstring& members) override {
        multiValueTexts.push_back(members);
    }
};

class DataLayerMachine : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Rewrites the driver data archive; its file time moves on by a second each time.
    void writeArchive(const testsupport::SampleDriverData& data);
    // The text of a block ("<does not inflate>" when it does not).
    static std::string textOf(const std::vector<BYTE>& block);
    static std::vector<BYTE> blockOf(const std::string& text);

    HMODULE module_ = nullptr;
    CriticalSectionLock lock_;
    DriverContext context_{DriverContext::kPrinterNameFromSpooler};
    std::unique_ptr<PrinterHandle> printer_;
    testsupport::SampleDriverData data_;
    int archiveWrites_ = 0;
};

}  // namespace datalayer_test
