// A filter that keeps other items in step with its item by unit conversion: a value or
// default the item takes is converted into each entry's target. Two items holding one size
// in both units carry such filters pointing at each other; the settable flag keeps a value
// just restored by a forced set from being overwritten by the partner's conversion.
#pragma once

#include <memory>
#include <string>

#include "driver/capsdb/capsdb/ConversionEntry.h"
#include "driver/capsdb/capsdb/FilterItem.h"

class ConversionChainFilter : public FilterItem {
  public:
    // Null when the item or the model is missing; the entries then stay with the caller.
    static std::unique_ptr<ConversionChainFilter> create(const std::wstring& name,
                                                         CapsItem* wrapped, CapsModel* model,
                                                         ConversionEntryList&& entries);
    // Reads a filter after its "conversionchainfilter" keyword, over the model's current item
    // of its name; null when there is none.
    static std::unique_ptr<CapsItem> read(SsdStream& stream, CapsModel* model,
                                          ReferenceContext* context);

    // Empty, for reading.
    ConversionChainFilter() = default;

    bool setCurrentValue(const std::wstring& value, int mode) override;
    bool setDefaultValue(const std::wstring& value) override;
    // Settable again, then the item's refresh.
    bool refresh() override;
    bool isSettable() override;
    bool makeSettable() override;
    bool writeTo(SsdStream& stream) override;

    const ConversionEntryList& entries() const { return entries_; }

  private:
    ConversionChainFilter(const std::wstring& name, CapsItem* wrapped, CapsModel* model,
                          ConversionEntryList entries);
    // Converts the value into every target; true when any answered that it is settable.
    bool convertIntoTargets(const std::wstring& value, int mode);
    void makeTargetsSettable();

    ConversionEntryList entries_;
    bool settable_ = true;
};
