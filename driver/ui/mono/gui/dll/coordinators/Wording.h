// The coordinators' wording lookups: empty texts where the screen has no wording database or
// the key no text.
#pragma once

#include <string>

class MetaDataIF;

namespace wording {

// With exactOnly the key's own text, without the database's pattern entries.
std::wstring text(MetaDataIF* metaData, const std::wstring& key, bool exactOnly = false);
std::wstring optionText(MetaDataIF* metaData, const std::wstring& feature,
                        const std::wstring& option);

}  // namespace wording
