// A condition of a constraint: compares the current value of an item (or of the items or
// values a reference names) with a value.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "driver/capsdb/capsdb/ConditionInfo.h"

class CapsItem;
class CapsModel;
class Condition;
class SsdStream;

using ConditionList = std::vector<std::unique_ptr<Condition>>;

class Condition {
  public:
    Condition(CapsModel* model, const std::wstring& name, const std::wstring& op,
              const std::wstring& value);
    virtual ~Condition() = default;
    Condition(const Condition&) = delete;
    Condition& operator=(const Condition&) = delete;

    // Tests the condition against the model and keeps what matched.
    virtual bool evaluate();
    virtual std::shared_ptr<ConditionInfo> describe() const;
    // "==" holds when the value equals the condition's value, "!=" when it differs.
    virtual bool test(const std::wstring& value) const;
    virtual bool writeTo(SsdStream& stream) const;
    virtual bool testReference(const std::wstring& name);
    virtual bool testItem(const std::wstring& name);

    // Reads a condition written by writeTo. Never null.
    static std::unique_ptr<Condition> readFrom(SsdStream& stream, CapsModel* model);
    // The same condition of another model. Never null.
    std::unique_ptr<Condition> copyFor(CapsModel* model) const;
    static ConditionList copyList(const ConditionList& conditions, CapsModel* model);
    // A count, then each condition.
    static void writeList(SsdStream& stream, const ConditionList& conditions);
    // Appends the conditions of a list written by writeList; false when no count fits.
    static bool readList(SsdStream& stream, CapsModel* model, ConditionList& conditions);
    // Evaluates in order and stops at the first that fails; true for an empty list.
    static bool allHold(const ConditionList& conditions);

    const std::wstring& name() const { return terms_->name; }
    const std::wstring& op() const { return terms_->op; }
    const std::wstring& value() const { return terms_->value; }
    const std::wstring& matchedName() const { return matchedName_; }
    const std::wstring& matchedValue() const { return matchedValue_; }

  private:
    // What the condition compares, never changed once made: the copies of a model share it.
    struct Terms {
        std::wstring name;
        std::wstring op;
        std::wstring value;
    };
    // What the name stands for: an item, item names of a reference, a base option's value,
    // or another value reference.
    enum class NameKind : uint8_t { unknown, item, itemReference, baseOption, valueReference };
    // A base option reference read once, shared by the copies: the item and option whose
    // value text it stands for (without a ":" it stands for an empty value), and the match
    // it reports.
    struct BaseReference {
        bool named = false;
        std::wstring item;
        std::wstring option;
        std::wstring matchedName;
        std::wstring matchedValue;
    };

    Condition(CapsModel* model, std::shared_ptr<const Terms> terms);
    NameKind nameKind();
    // The model's item of that name, found again when the model's items changed: each
    // refresh tests every condition, and most of them name one item. A condition looks up
    // only one name this way.
    CapsItem* namedItem(const std::wstring& name);
    // The test of an item found by that name, or of a name that finds none.
    bool testFound(const std::wstring& name, CapsItem* item);
    bool testBaseOption();
    static void baseMatch(const std::wstring& name, const std::wstring& value,
                          std::wstring& matchedName, std::wstring& matchedValue);

    std::shared_ptr<const Terms> terms_;
    CapsModel* model_ = nullptr;
    CapsItem* namedItem_ = nullptr;
    uint64_t namedGeneration_ = 0;
    NameKind nameKind_ = NameKind::unknown;
    std::shared_ptr<const BaseReference> base_;
    std::wstring matchedName_;
    std::wstring matchedValue_;
};
