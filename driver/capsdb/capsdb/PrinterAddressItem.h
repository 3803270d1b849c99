// The generated item "npvportname": the printer's network address, a read-only text asked
// of the device-communication library once, on the first read of the value.
#pragma once

#include <string>

#include "driver/capsdb/capsdb/FixedTextItem.h"

class PrinterInfoAdapter;

class PrinterAddressItem : public FixedTextItem {
  public:
    // The adapter (the model store's) must outlive the item.
    explicit PrinterAddressItem(const PrinterInfoAdapter* printerInfo);

    // Asks the device the first time; later reads answer what it said (empty on failure).
    const std::wstring& currentValueRef() override;
    std::wstring currentValue() override;

    bool isPending() const { return pending_; }

  private:
    // The address the library answers for the printer, cut before a zone index ("%...").
    bool askDevice(std::wstring& address) const;

    const PrinterInfoAdapter* printerInfo_;
    bool pending_ = true;
};
