// Writes the feature streams of one store: the current values of the keys of one stream class,
// taken in the capability database's list order, as a compact JSON object of strings,
// compressed into a block.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <windows.h>

class CriticalSectionLock;
class FeatureValueSource;
class PrinterHandle;
class StringHash;

class Serialize {
  public:
    // Null when an argument is null, memory runs out or no stream filter can be loaded.
    static Serialize* create(HMODULE module, CriticalSectionLock* lock, PrinterHandle* printer,
                             FeatureValueSource* database);
    virtual ~Serialize();
    Serialize(const Serialize&) = delete;
    Serialize& operator=(const Serialize&) = delete;

    // Each empties the block first and answers whether one was made; false when no key
    // qualifies or a list it needs is missing.
    // Features, then attributes of class "devmode"; both lists must exist.
    bool collectDevmodeItems(std::vector<BYTE>& block);
    // Features and attributes of class "registory", then every option, unfiltered.
    bool collectRegistryItems(std::vector<BYTE>& block);
    bool collectJobcodeItems(std::vector<BYTE>& block);
    bool collectPluginItems(std::vector<BYTE>& block);

    // {"key":"value",...}: keys as they are, values JSON-escaped, members without a value
    // left out.
    static std::wstring streamText(FeatureValueSource& database,
                                   const std::vector<std::wstring>& keys);

  private:
    Serialize(HMODULE module, CriticalSectionLock* lock, PrinterHandle* printer,
              FeatureValueSource* database, std::shared_ptr<const StringHash> filter);
    void select(const std::vector<std::wstring>& names, const wchar_t* streamClass,
                std::vector<std::wstring>& keys) const;
    bool write(const std::vector<std::wstring>& keys, std::vector<BYTE>& block);
    bool collectFeatures(const wchar_t* streamClass, std::vector<BYTE>& block);

    [[maybe_unused]] HMODULE module_;
    [[maybe_unused]] CriticalSectionLock* lock_;
    [[maybe_unused]] PrinterHandle* printer_;
    FeatureValueSource* database_;
    std::shared_ptr<const StringHash> filter_;  // shared with the module's other loads
};
