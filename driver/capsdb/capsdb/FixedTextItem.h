// The base of the generated items whose value callers cannot change (the printer's address,
// the web-page button): a set answers false; defaults, resets, locks and filters answer true
// and change nothing, a refresh evaluates nothing, and the kind is "string" with no data items.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "driver/capsdb/capsdb/CapsItem.h"

class FixedTextItem : public CapsItem {
  public:
    bool setCurrentValue(const std::wstring& value, int mode) override;
    std::vector<DataItem> dataItems() override;
    // Name, current value, disabled and hidden flags; nothing else.
    std::shared_ptr<ItemInfo> describe() override;
    bool refresh() override;
    bool evaluateConstraints() override;
    bool setDefaultValue(const std::wstring& value) override;
    bool resetToDefault() override;
    // An empty description.
    ItemStaticInfo staticInfo() override;
    // Answers true and keeps the lock without applying it, so the caller's hand-over does not
    // leak it.
    bool attachLock(FeatureLock* lock) override;
    bool filterValues(std::wstring& value, std::vector<std::wstring>& values) override;
    std::wstring kindName() override;
    bool forceCurrentValue(const std::wstring& value) override;
    bool applyConstraintValue(Constraint& constraint) override;
    void releaseLock() override;
    // The default value text, whatever the id.
    std::wstring dataValueText(int32_t id) override;
    virtual const std::wstring& defaultValueRef() const;

  protected:
    FixedTextItem(const std::wstring& name, int32_t priority, ConstraintList constraints);

  private:
    std::unique_ptr<FeatureLock> unusedLock_;
};
