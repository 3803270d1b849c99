// An item that only stores a text: it offers no options and checks nothing.
#pragma once

#include <memory>
#include <string>

#include "driver/capsdb/capsdb/CapsItem.h"

class StorageItem : public CapsItem {
  public:
    // Hidden, priority 0, no data infos, no constraints.
    StorageItem(const std::wstring& name, const std::wstring& category,
                const std::wstring& valueText);

    // Takes any value in any mode.
    bool setCurrentValue(const std::wstring& value, int mode) override;
    std::shared_ptr<ItemInfo> describe() override;
    // The category text.
    std::wstring kindName() override;
    bool writeTo(SsdStream& stream) override;
    // The current value, for every id.
    std::wstring dataValueText(int32_t id) override;

    // Reads a storage item after its "storage" keyword.
    static std::unique_ptr<CapsItem> read(SsdStream& stream, CapsModel* model,
                                          ReferenceContext* context);
    std::unique_ptr<CapsItem> copyFor(CapsModel* model, ReferenceContext* context) const override;

  private:
    StorageItem() = default;
};
