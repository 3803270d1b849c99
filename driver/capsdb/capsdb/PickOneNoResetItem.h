// A pickone item whose reset to default keeps the current option.
#pragma once

#include "driver/capsdb/capsdb/PickOneItem.h"

class PickOneNoResetItem : public PickOneItem {
  public:
    // Changes nothing.
    bool resetToDefault() override;

    // Reads an item after its "pickonenoreset" keyword.
    static std::unique_ptr<CapsItem> read(SsdStream& stream, CapsModel* model,
                                          ReferenceContext* context);
    std::unique_ptr<CapsItem> copyFor(CapsModel* model, ReferenceContext* context) const override;

  protected:
    PickOneNoResetItem() = default;
    const wchar_t* keyword() const override { return L"pickonenoreset"; }
};
