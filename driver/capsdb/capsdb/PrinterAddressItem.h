// The generated item "npvportname": the printer's network address, a read-only text asked
// of the device-communication library once, on the first read of the value.
#pragma once

#include <memory>
#include <string>

#include "driver/capsdb/capsdb/CapsItem.h"

class PrinterInfoAdapter;

class PrinterAddressItem : public CapsItem {
  public:
    // The adapter (the model store's) must outlive the item.
    explicit PrinterAddressItem(const PrinterInfoAdapter* printerInfo);

    // Asks the device the first time; later reads answer what it said (empty on failure).
    const std::wstring& currentValueRef() override;
    std::wstring currentValue() override;
    // Callers cannot set the address: true, nothing changes.
    bool setCurrentValue(const std::wstring& value, int mode) override;
    std::vector<DataItem> dataItems() override;
    // Name, the address, the disabled and hidden flags; nothing else.
    std::shared_ptr<ItemInfo> describe() override;
    bool refresh() override;
    bool evaluateConstraints() override;
    bool setDefaultValue(const std::wstring& value) override;
    bool resetToDefault() override;
    ItemStaticInfo staticInfo() override;
    // Answers true and keeps the lock without applying it, so the caller's hand-over does not
    // leak it.
    bool attachLock(FeatureLock* lock) override;
    bool filterValues(std::wstring& value, std::vector<std::wstring>& values) override;
    std::wstring kindName() override;
    bool forceCurrentValue(const std::wstring& value) override;
    bool applyConstraintValue(Constraint& constraint) override;
    void releaseLock() override;
    std::wstring dataValueText(int32_t id) override;
    virtual const std::wstring& defaultValueRef() const;

    bool isPending() const { return pending_; }

  private:
    // The address the library answers for the printer, cut before a zone index ("%...").
    bool askDevice(std::wstring& address) const;

    const PrinterInfoAdapter* printerInfo_;
    bool pending_ = true;
    std::unique_ptr<FeatureLock> unusedLock_;
};
