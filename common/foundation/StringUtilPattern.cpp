/*
 * Compiles the pattern anew for each call and matches it against the whole text; a malformed
 * pattern throws regex_error.
 */
#include <boost/xpressive/xpressive_dynamic.hpp>

#include "common/foundation/StringUtil.h"

bool StringUtil::regexMatch(const std::wstring& text, const std::wstring& pattern) {
    boost::xpressive::wsregex expression = boost::xpressive::wsregex::compile(pattern);
    if (expression.regex_id() == 0)
        return false;
    return boost::xpressive::regex_match(text, expression);
}
