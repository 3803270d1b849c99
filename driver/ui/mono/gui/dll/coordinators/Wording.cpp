/*
 * Looks up labels and option texts in the wording database reached through the metadata. Null
 * metadata, a missing database and a missing entry all end as an empty text, so callers can test
 * for that alone and fall back, as ValueMonitor does with the feature name or raw value.
 */
#include "driver/ui/mono/gui/dll/coordinators/Wording.h"

#include "common/include/LangDB.h"
#include "driver/ui/mono/ddi/interface/datalayer/MetaDataIF.h"

namespace wording {

namespace {

LangDB* wordingsOf(MetaDataIF* metaData) {
    return metaData ? metaData->getLangDB() : nullptr;
}

}  // namespace

std::wstring text(MetaDataIF* metaData, const std::wstring& key, bool exactOnly) {
    LangDB* wordings = wordingsOf(metaData);
    const wchar_t* found =
        wordings ? wordings->getText(key.c_str(), exactOnly ? LangDB::kExactKeysOnly : 0) : nullptr;
    return found ? found : L"";
}

std::wstring optionText(MetaDataIF* metaData, const std::wstring& feature,
                        const std::wstring& option) {
    LangDB* wordings = wordingsOf(metaData);
    const wchar_t* found =
        wordings ? wordings->getOptionText(feature.c_str(), option.c_str(), 0) : nullptr;
    return found ? found : L"";
}

}  // namespace wording
