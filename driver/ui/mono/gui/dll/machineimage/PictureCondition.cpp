/*
 * Turns a condition text into a binary tree and evaluates it against the current option values.
 * create builds the root and parses it once; parse splits at an operator into two child nodes or,
 * without one, stores a name and value test in a leaf. The nodes share one token table, and
 * evaluate walks the finished tree without changing it.
 */
#include "driver/ui/mono/gui/dll/machineimage/PictureCondition.h"

#include <algorithm>

std::shared_ptr<PictureCondition> PictureCondition::create(
    const std::wstring& text, const std::shared_ptr<ConditionTokens>& tokens) {
    if (!tokens)
        return nullptr;
    auto condition = std::make_shared<PictureCondition>(tokens, 0);
    condition->valid_ = condition->parse(text);
    return condition;
}

PictureCondition::PictureCondition(std::shared_ptr<ConditionTokens> tokens, int depth)
    : tokens_(std::move(tokens)), depth_(depth) {}

bool PictureCondition::evaluate(FeatureValues values) const {
    // create records the parse result in the root alone, so valid_ is tested here and not in
    // evaluateNode.
    return valid_ && evaluateNode(values);
}

bool PictureCondition::evaluateNode(const FeatureValues& values) const {
    if (operator_.empty()) {
        const auto found = values.find(featureName_);
        return found != values.end() && found->second == value_;
    }
    // Both operands are always evaluated.
    const bool left = left_ && left_->evaluateNode(values);
    const bool right = right_ && right_->evaluateNode(values);
    if (tokens_->tokenOf(operator_) == ConditionTokens::conjunction)
        return left && right;
    return left || right;
}

bool PictureCondition::parse(const std::wstring& source) {
    // Each operator puts its operands one level lower: in an unparenthesised chain of 65 operators
    // the last operand has depth 65 and is refused, and the false travels up to create.
    if (depth_ > maximumDepth)
        return false;
    std::wstring text = source;
    removeSpaces(text);
    stripParentheses(text);
    std::wstring left;
    std::wstring right;
    if (split(text, left, right, operator_))
        return createOperands(left, right);
    parseTest(text);
    return true;
}

int PictureCondition::depthAfter(int depth, int token) {
    if (token == ConditionTokens::open)
        return depth + 1;
    if (token == ConditionTokens::close)
        return depth - 1;
    return depth;
}

bool PictureCondition::split(const std::wstring& text, std::wstring& left, std::wstring& right,
                             std::wstring& op) const {
    int depth = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const int token = tokens_->tokenOfChar(text[i]);
        depth = depthAfter(depth, token);
        // The first operator outside parentheses splits, so a-1&b-2|c-3 becomes a-1 and b-2|c-3,
        // and is false whenever a is not 1.
        if (depth == 0 &&
            (token == ConditionTokens::conjunction || token == ConditionTokens::disjunction)) {
            op = text.substr(i, 1);
            left = text.substr(0, i);
            right = text.substr(i + 1);
            return true;
        }
    }
    return false;
}

void PictureCondition::stripParentheses(std::wstring& text) const {
    if (text.empty() || tokens_->tokenOfChar(text[0]) != ConditionTokens::open)
        return;
    int depth = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        depth = depthAfter(depth, tokens_->tokenOfChar(text[i]));
        if (depth == 0) {
            // In (a-1)&(b-2) the first parenthesis closes before the end, so nothing is removed;
            // in (a-1&b-2) the outer pair goes.
            if (i == text.size() - 1)
                text = text.substr(1, text.size() - 2);
            return;
        }
    }
}

void PictureCondition::removeSpaces(std::wstring& text) const {
    const std::wstring space = tokens_->textOf(ConditionTokens::space);
    if (space.size() != 1)
        return;
    // Spaces within names and values go too.
    text.erase(std::remove(text.begin(), text.end(), space[0]), text.end());
}

bool PictureCondition::createOperands(const std::wstring& left, const std::wstring& right) {
    left_ = std::make_shared<PictureCondition>(tokens_, depth_ + 1);
    right_ = std::make_shared<PictureCondition>(tokens_, depth_ + 1);
    return left_->parse(left) && right_->parse(right);
}

// Splits at the first separator: a-b-c gives the name a and the value b-c. Text without one leaves
// both empty.
void PictureCondition::parseTest(const std::wstring& text) {
    const std::wstring separator = tokens_->textOf(ConditionTokens::separator);
    const size_t at = text.find(separator);
    if (separator.empty() || at == std::wstring::npos)
        return;
    featureName_ = text.substr(0, at);
    value_ = text.substr(at + separator.size());
}
