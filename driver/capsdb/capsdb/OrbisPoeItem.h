// A custom option: it reports the keyword of another option of the same item, its base
// option, and is available only while the base option is.
#pragma once

#include "driver/capsdb/capsdb/PoeItem.h"

class OrbisPoeItem : public PoeItem {
  public:
    using PoeItem::PoeItem;

    // With a base option, the base option's active constraints are reported instead.
    std::shared_ptr<OptionInfo> describe() override;
    // Never constrained without a base option.
    bool isConstrained() override;
    // The base option's name; empty without one.
    std::wstring valueName() const override;
    std::unique_ptr<PoeItem> copyFor(CapsModel* model, ReferenceContext* context) const override;

    virtual void setBase(PoeItem* base);
    using PoeItem::setDisplayText;
    virtual void setDisplayText(const std::wstring& text);

    PoeItem* base() const { return base_; }

  protected:
    friend class PoeItem;
    explicit OrbisPoeItem(const std::wstring& name) : PoeItem(name) {}
    const wchar_t* keyword() const override { return L"orbispoe"; }

  private:
    PoeItem* base_ = nullptr;
};
