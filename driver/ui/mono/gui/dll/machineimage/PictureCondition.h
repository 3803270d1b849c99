// A parsed condition of the printer picture's description: a test "option-value" or two
// operands joined by "&" or "|". Operators have one precedence and group to the right;
// parentheses group explicitly.
#pragma once

#include <memory>
#include <string>

#include "driver/ui/mono/gui/dll/machineimage/ConditionTokens.h"
#include "driver/ui/mono/gui/dll/machineimage/PictureTypes.h"

class PictureCondition {
  public:
    // Nesting a condition may have; a deeper one is false as a whole, so crafted texts cannot
    // exhaust the stack.
    static constexpr int maximumDepth = 64;

    // Empty without a token table.
    static std::shared_ptr<PictureCondition> create(const std::wstring& text,
                                                    const std::shared_ptr<ConditionTokens>& tokens);
    virtual ~PictureCondition() = default;

    virtual bool evaluate(FeatureValues values) const;

    PictureCondition(std::shared_ptr<ConditionTokens> tokens, int depth);

  protected:
    // False when the text nests deeper than maximumDepth.
    virtual bool parse(const std::wstring& text);
    // True when the text holds an operator outside parentheses.
    virtual bool split(const std::wstring& text, std::wstring& left, std::wstring& right,
                       std::wstring& op) const;
    virtual void stripParentheses(std::wstring& text) const;
    virtual void removeSpaces(std::wstring& text) const;
    virtual bool createOperands(const std::wstring& left, const std::wstring& right);
    virtual void parseTest(const std::wstring& text);

  private:
    bool evaluateNode(const FeatureValues& values) const;
    // The parenthesis depth after a character of the token.
    static int depthAfter(int depth, int token);

    std::shared_ptr<ConditionTokens> tokens_;
    std::shared_ptr<PictureCondition> left_;
    std::shared_ptr<PictureCondition> right_;
    std::wstring operator_;
    std::wstring featureName_;
    std::wstring value_;
    int depth_;
    bool valid_ = true;
};
