// The generated item "btn_netpanelview": the button that opens the printer's web page,
// without a value of its own, disabled while "npvportname" is empty.
#pragma once

#include <memory>

#include "driver/capsdb/capsdb/FixedTextItem.h"

class WebPageButtonItem : public FixedTextItem {
  public:
    static std::unique_ptr<WebPageButtonItem> create(CapsModel* model);

    // Evaluates the constraint first, which reads (and may first resolve) the address.
    std::shared_ptr<ItemInfo> describe() override;

  private:
    explicit WebPageButtonItem(ConstraintList constraints);
};
