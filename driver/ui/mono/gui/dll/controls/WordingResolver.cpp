/*
 * Looks up a wording in the database that metaData_ hands out, asked for anew on each call, so
 * setMetaData takes effect at the next lookup. Null and empty answers both count as missing, and
 * the key then stands in for the text.
 */
#include "driver/ui/mono/gui/dll/controls/WordingResolver.h"

#include "common/include/LangDB.h"
#include "driver/ui/mono/ddi/interface/datalayer/MetaDataIF.h"

namespace {

// The database answers null after a failure of its own: that reads as no text.
std::wstring text(const wchar_t* answer) {
    return answer ? std::wstring(answer) : std::wstring();
}

}  // namespace

std::wstring WordingResolver::textFor(const std::wstring& group, const std::wstring& key) {
    try {
        LangDB* wordings = metaData_ ? metaData_->getLangDB() : nullptr;
        std::wstring found;
        if (wordings) {
            found = text(wordings->getOptionText(group.c_str(), key.c_str(), 0));
            if (found.empty())
                found = text(wordings->getText(key.c_str(), 0));
        }
        return found.empty() ? key : found;
    } catch (...) {
        // An exception gives empty text, not the key, unlike a wording that is merely missing.
        return std::wstring();
    }
}

std::wstring WordingResolver::textFor(const std::wstring& key) {
    try {
        LangDB* wordings = metaData_ ? metaData_->getLangDB() : nullptr;
        const std::wstring found = wordings ? text(wordings->getText(key.c_str(), 0)) : L"";
        return found.empty() ? key : found;
    } catch (...) {
        return std::wstring();
    }
}
