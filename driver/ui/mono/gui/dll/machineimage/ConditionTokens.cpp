/*
 * Maps the characters of condition texts to ids and back by a linear search through one list of
 * pairs. That list is empty until initialize has run, which create takes care of; before that,
 * every text is unknown.
 */
#include "driver/ui/mono/gui/dll/machineimage/ConditionTokens.h"

std::shared_ptr<ConditionTokens> ConditionTokens::create() {
    auto tokens = std::make_shared<ConditionTokens>();
    tokens->initialize();
    return tokens;
}

int ConditionTokens::tokenOf(const std::wstring& text) const {
    for (const auto& token : tokens_)
        if (token.second == text)
            return token.first;
    return unknown;
}

// Wraps the character in a one-character text, so L'&' is matched as "&" and gives conjunction, 2.
int ConditionTokens::tokenOfChar(wchar_t character) const {
    return tokenOf(std::wstring(1, character));
}

std::wstring ConditionTokens::textOf(int id) const {
    for (const auto& token : tokens_)
        if (token.first == id)
            return token.second;
    return std::wstring();
}

void ConditionTokens::initialize() {
    tokens_ = {{open, L"("},        {close, L")"},     {conjunction, L"&"},
               {disjunction, L"|"}, {separator, L"-"}, {space, L" "}};
}
