// The characters that condition texts of the printer picture are made of.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

class ConditionTokens {
  public:
    enum Id { open = 0, close = 1, conjunction = 2, disjunction = 3, separator = 4, space = 5 };
    static constexpr int unknown = 6;

    static std::shared_ptr<ConditionTokens> create();
    virtual ~ConditionTokens() = default;

    // The id of the first pair with exactly that text, else unknown.
    virtual int tokenOf(const std::wstring& text) const;
    virtual int tokenOfChar(wchar_t character) const;
    // Empty for an id no pair has.
    virtual std::wstring textOf(int id) const;
    virtual void initialize();

  private:
    std::vector<std::pair<int, std::wstring>> tokens_;
};
