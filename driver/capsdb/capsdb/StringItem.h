// A free-text feature whose accepted texts are set by its string limits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "driver/capsdb/capsdb/CapsItem.h"
#include "driver/capsdb/capsdb/StringLimit.h"

class StringItem : public CapsItem {
  public:
    StringItem(const std::wstring& name, const std::wstring& category,
               const std::wstring& valueText, bool hidden, int32_t priority,
               const DataInfoList& dataInfos, ConstraintList constraints, StringLimitList limits);
    ~StringItem() override;

    // Refused while disabled or locked unless forced (1) or fixed by a constraint (2).
    bool setCurrentValue(const std::wstring& value, int mode) override;
    std::shared_ptr<ItemInfo> describe() override;
    bool setDefaultValue(const std::wstring& value) override;
    bool filterValues(std::wstring& value, std::vector<std::wstring>& values) override;
    std::wstring kindName() override;
    bool forceCurrentValue(const std::wstring& value) override;
    bool applyConstraintValue(Constraint& constraint) override;
    bool setRequired(bool required) override;
    bool writeTo(SsdStream& stream) override;
    // The current value, for every id.
    std::wstring dataValueText(int32_t id) override;
    virtual bool setValueText(const std::wstring& value, int mode);
    // Accepts a lock whose fixed value one of the limits admits (lenient check).
    bool acceptFeatureLock(std::wstring& fixedValue,
                           std::vector<std::wstring>& allowedValues) override;

    // The limits, still owned by the item.
    std::vector<StringLimit*> copyLimits() const;

    // Reads a string item after its "string" keyword.
    static std::unique_ptr<CapsItem> read(SsdStream& stream, CapsModel* model,
                                          ReferenceContext* context);
    std::unique_ptr<CapsItem> copyFor(CapsModel* model, ReferenceContext* context) const override;

    // The checks, shared with the plug-in string item.
    static bool valueAllowed(const std::wstring& value, const StringLimitInfo& info, bool strict);
    // The ANSI byte length within [min, max]; an empty value passes unless strict and required.
    static bool lengthAllowed(const std::wstring& value, const StringLimitInfo& info, bool strict);
    static bool charsAllowed(const std::wstring& charType, const std::wstring& value);
    // Cuts a value longer than max (and at least min long) down to max bytes; true when cut.
    static bool shortenToMax(std::wstring& value, const StringLimitInfo& info);
    // Drops trailing units until the ANSI length is at most limit; the number dropped.
    static std::size_t shortenToAnsiLength(std::wstring& value, uint32_t limit);
    // The text in the machine's ANSI code page; false when the conversion fails.
    static bool toAnsi(const std::wstring& value, std::string& ansi);

  private:
    StringItem() = default;

    StringLimitList limits_;
};
