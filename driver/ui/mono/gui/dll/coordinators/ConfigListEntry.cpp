/*
 * Parses one comparison between two operands of ASCII letters, digits and underscores; the whole
 * text must match, so a second comparison in it adds no condition.
 */
#include "driver/ui/mono/gui/dll/coordinators/ConfigListEntry.h"

#include <boost/xpressive/xpressive.hpp>

void ConfigListEntry::addCondition(const std::wstring& text) {
    using namespace boost::xpressive;
    static const wsregex pattern = wsregex::compile(
        L"[[:space:]]*([a-zA-Z0-9_]+)[[:space:]]*(==|!=)[[:space:]]*([a-zA-Z0-9_]+)[[:space:]]*");
    wsmatch match;
    if (regex_match(text, match, pattern))
        conditions.push_back(Condition{match[2].str() == L"==", match[1].str(), match[3].str()});
}
