/*
 * Sorts a description's text value by its prefix and adds it to the container as an item
 * reference, a function value or a plain string.
 */
#include "common/script/DefinitionLoader.h"

#include <algorithm>

#include "common/script/DIContainer.h"

namespace definition {

namespace {

const std::wstring kReference = L"module::";
const std::wstring kFunction = L"call::";

bool startsWith(const std::wstring& text, const std::wstring& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

void addText(DIContainer& target, const std::wstring& name, const std::wstring& text) {
    if (startsWith(text, kReference)) {
        target.addReference(DI::ComponentItem(text.substr(kReference.size())), name);
        return;
    }
    if (startsWith(text, kFunction)) {
        const std::wstring rest = text.substr(kFunction.size());
        // A single dot leaves one way to split: "call::page.show" gives "page" and "show", while
        // "call::page" and "call::a.b.c" add nothing, not even a string.
        if (std::count(rest.begin(), rest.end(), L'.') != 1)
            return;
        const size_t dot = rest.find(L'.');
        target.addFunction(DI::Function(rest.substr(0, dot), rest.substr(dot + 1)), name);
        return;
    }
    target.addString(DI::String(text), name);
}

}  // namespace definition
