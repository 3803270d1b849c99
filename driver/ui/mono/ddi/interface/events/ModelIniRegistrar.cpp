/*
 * Copies the model entries of the module's JSON list into the machine's INI registry. For each
 * element of "ini_list" it reads one set of key values and writes that set under every model name
 * the element carries. Missing input and exceptions end the run with false, and sections written
 * before an exception stay in place.
 */
#include "driver/ui/mono/ddi/interface/events/ModelIniRegistrar.h"

#include <memory>
#include <vector>

#include "common/foundation/JsonHelper.h"
#include "common/foundation/JsonPath.h"
#include "common/foundation/StorageFileAccess.h"
#include "common/foundation/SystemUtil.h"

namespace {

// Values are gathered in this order and matched to their keys by index when written.
const wchar_t* const kKeys[] = {L"LoadDll", L"ResDll", L"Version"};

}  // namespace

std::wstring ModelIniRegistrar::registryPath() {
    wchar_t folder[MAX_PATH] = {};
    const UINT length = GetWindowsDirectoryW(folder, MAX_PATH);
    // For a buffer that is too small the call returns the size it needs, so a length of MAX_PATH
    // or more means the folder text is not usable.
    if (length == 0 || length >= MAX_PATH)
        return std::wstring();
    return std::wstring(folder, length) + L"\\system32" + L"\\vlmdb.ini";
}

std::wstring ModelIniRegistrar::modelListPath() const {
    const std::wstring folder = SystemUtil::getModuleDirectory(module_);
    return folder.empty() ? folder : folder + SystemUtil::getModuleBaseName(module_) + L".rdj";
}

bool ModelIniRegistrar::run() {
    try {
        const std::wstring registry = registryPath();
        StorageFileAccess files;
        std::unique_ptr<JsonHelper> list(JsonHelper::createFromFile(&files, modelListPath()));
        if (!list)
            return false;
        const uint32_t count = JsonPath::getSize(list->root, L".%", JsonPath::keyArgs(L"ini_list"));
        if (registry.empty() || count == 0)
            return false;
        bool written = false;
        for (uint32_t i = 0; i < count; ++i) {
            const int32_t index = static_cast<int32_t>(i);
            const std::vector<std::wstring> models = JsonPath::getStringArray(
                list->root, L".%[%].%", {L"ini_list", index, L"PrinterModelName"});
            // Read once per element and shared by its models: an element with two model names
            // leads to two sections and six writes.
            std::vector<std::wstring> values;
            for (const wchar_t* key : kKeys)
                values.push_back(
                    JsonPath::getString(list->root, L".%[%].%", {L"ini_list", index, key}));
            for (const std::wstring& model : models) {
                for (size_t k = 0; k < values.size(); ++k)
                    WritePrivateProfileStringW(model.c_str(), kKeys[k], values[k].c_str(),
                                               registry.c_str());
                written = true;
            }
        }
        return written;
    } catch (...) {
        return false;
    }
}
