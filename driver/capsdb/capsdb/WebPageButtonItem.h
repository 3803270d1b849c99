// The generated item "btn_netpanelview": the button that opens the printer's web page,
// without a value of its own, disabled while "npvportname" is empty.
#pragma once

#include <memory>
#include <string>

#include "driver/capsdb/capsdb/CapsItem.h"

class WebPageButtonItem : public CapsItem {
  public:
    static std::unique_ptr<WebPageButtonItem> create(CapsModel* model);

    bool setCurrentValue(const std::wstring& value, int mode) override;
    std::vector<DataItem> dataItems() override;
    // Evaluates the constraint first, which reads (and may first resolve) the address.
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

  private:
    explicit WebPageButtonItem(ConstraintList constraints);

    std::unique_ptr<FeatureLock> unusedLock_;
};
