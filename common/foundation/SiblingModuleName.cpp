/*
 * Swaps the last 6 characters of a module's full path for a suffix and extension; exceptions also
 * yield an empty string.
 */
#include "common/foundation/SiblingModuleName.h"

#include "common/foundation/SystemUtil.h"

std::wstring makeSiblingModuleName(HMODULE module, const std::wstring& suffix,
                                   const std::wstring& extension) {
    try {
        if (!module || suffix.empty() || extension.empty())
            return std::wstring();
        const std::wstring name = SystemUtil::getModuleFileName(module);
        // Exactly 6 characters pass, leaving just the suffix and extension.
        if (name.size() < 6)
            return std::wstring();
        return name.substr(0, name.size() - 6) + suffix + L"." + extension;
    } catch (...) {
        return std::wstring();
    }
}
