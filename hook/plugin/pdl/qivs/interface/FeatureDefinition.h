// A feature's description as the plug-in hands it to the host, and its conditions: a chain of
// nodes, each holding when all its comparisons hold, the chain when any node holds.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "hook/plugin/pdl/qivs/interface/StampedText.h"

class ValueContext;

// One comparison of a feature's or host setting's value; next ones are joined by "and".
class FeatureComparison {
  public:
    FeatureComparison(std::wstring name, std::wstring value, std::wstring op)
        : name_(std::move(name)), value_(std::move(value)), op_(std::move(op)) {}

    // False when the name is unknown or a following comparison fails; "==" and "!=" compare
    // exactly, any other operator holds.
    bool evaluate(const ValueContext& context) const;

    const std::wstring& name() const { return name_; }
    const std::wstring& value() const { return value_; }
    const std::wstring& op() const { return op_; }
    std::shared_ptr<FeatureComparison> next;

  private:
    std::wstring name_;
    std::wstring value_;
    std::wstring op_;
};

// One node of a condition chain, with the value it forces when it holds.
class FeatureCondition {
  public:
    FeatureCondition(std::shared_ptr<FeatureComparison> comparisons, std::wstring valueText)
        : comparisons_(std::move(comparisons)), valueText_(std::move(valueText)) {}

    // Evaluates this node (a node without comparisons keeps its flag) and every later one;
    // true when any of them holds.
    bool evaluate(const ValueContext& context);
    // The value text of the first node from this one on whose flag is set; empty when none.
    std::wstring valueText() const;
    // Appends a node at the chain's end.
    void append(std::shared_ptr<FeatureCondition> node);

    bool holds() const { return holds_; }
    // True when this node or a later one held at its last evaluation.
    bool anyHolds() const;
    const std::shared_ptr<FeatureCondition>& next() const { return next_; }
    const std::shared_ptr<FeatureComparison>& comparisons() const { return comparisons_; }

  private:
    bool holds_ = false;
    std::shared_ptr<FeatureCondition> next_;
    std::shared_ptr<FeatureComparison> comparisons_;
    std::wstring valueText_;
};

using ChoiceConditions = std::map<std::wstring, std::shared_ptr<FeatureCondition>>;

// Every value is text, numbers included; they become integers only in the hook records.
class FeatureDefinition {
  public:
    explicit FeatureDefinition(std::shared_ptr<FeatureCondition> condition = nullptr)
        : condition_(std::move(condition)) {}
    FeatureDefinition(std::shared_ptr<FeatureCondition> condition, ChoiceConditions&& choices)
        : condition_(std::move(condition)), choiceConditions_(std::move(choices)) {}

    // Evaluates the condition; when it holds, the first holding node's value text (unless
    // empty) becomes the current value. False without a condition.
    bool applyCondition(const ValueContext& context);
    // Evaluates every choice's chain in key order; true when any holds.
    bool evaluateChoiceConditions(const ValueContext& context);
    // The chain of exactly that choice, or empty.
    std::shared_ptr<FeatureCondition> choiceCondition(const std::wstring& value) const;
    const std::shared_ptr<FeatureCondition>& condition() const { return condition_; }

    // The two fields a resolution takes from every feature: stamped, so that one unchanged since
    // the last resolution is known without comparing it.
    StampedText name;
    std::wstring kind;  // "pickone", "range", "string" or "table"
    std::wstring defaultValue;
    StampedText currentValue;
    bool hidden = false;
    bool secondFlag = false;  // only handed to the host
    std::wstring maximum = L"0";
    std::wstring minimum = L"0";
    std::wstring decimalPlaces = L"0";
    std::wstring maximumLength = L"0";
    std::wstring minimumLength = L"0";
    std::vector<std::wstring> choices;
    std::vector<std::wstring> displayTexts;
    std::vector<std::wstring> thirdList;  // kept, never filled or read
    std::wstring maximumRows = L"0";
    std::wstring minimumRows = L"0";
    int32_t orderNumber = 0;

  private:
    std::shared_ptr<FeatureCondition> condition_;
    ChoiceConditions choiceConditions_;
};
