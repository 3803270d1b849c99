// Calls of plain functions that take the command's target and the texts a layout bound to the
// command ("setValue" name value, "invoke" type, "doLua" address). Missing texts, or arguments
// of another kind where a text belongs, call nothing and report false, so that the rest of the
// command chain does not run. Arguments beyond those the function takes are ignored.
#pragma once

#include <memory>
#include <string>
#include <variant>

#include "common/script/Command.h"

namespace functioncall {

// The argument's text, or null when it is no text.
inline const std::wstring* text(const MemberCall::Argument& argument) {
    return std::get_if<std::wstring>(&argument);
}

}  // namespace functioncall

template <class T>
class FunctionCall2 : public MemberCall {
  public:
    using Function = void (*)(T& target, const std::wstring& first, const std::wstring& second);
    explicit FunctionCall2(Function function) : function_(function) {}

    // The target must hold a T. True once the function was called.
    bool invoke(const std::shared_ptr<void>& target) override {
        if (!function_ || !target || arguments().size() < 2)
            return false;
        const std::wstring* first = functioncall::text(arguments()[0]);
        const std::wstring* second = functioncall::text(arguments()[1]);
        if (!first || !second)
            return false;
        function_(*static_cast<T*>(target.get()), *first, *second);
        return true;
    }

  private:
    Function function_;
};

template <class T>
class FunctionCall1 : public MemberCall {
  public:
    using Function = void (*)(T& target, const std::wstring& text);
    explicit FunctionCall1(Function function) : function_(function) {}

    bool invoke(const std::shared_ptr<void>& target) override {
        if (!function_ || !target || arguments().empty())
            return false;
        const std::wstring* first = functioncall::text(arguments()[0]);
        if (!first)
            return false;
        function_(*static_cast<T*>(target.get()), *first);
        return true;
    }

  private:
    Function function_;
};
