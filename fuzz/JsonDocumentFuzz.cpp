// JSON documents as the archive and the user folders hold them: parsed, then merged as an
// overlay into a copy of themselves and into the sample base.
#include <cstdint>
#include <memory>
#include <vector>

#include "common/foundation/JsonHelper.h"
#include "common/foundation/JsonPath.h"
#include "fuzz/FuzzMachine.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::useFreshMachine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<unsigned char> bytes(data, data + size);
    std::unique_ptr<JsonHelper> doc(JsonHelper::createFromBuffer(bytes, L"fuzz.json"));
    if (!doc)
        return 0;
    Json::Value base = doc->root;
    JsonHelper::merge(base, doc->root);
    Json::Value items;
    items["l"][0]["id"] = 1;
    items["l"][1]["id"] = 2;
    JsonHelper::merge(items, doc->root);
    for (const std::wstring& name : JsonPath::getMemberNames(doc->root, L"")) {
        JsonPath::getString(doc->root, L".%", JsonPath::keyArgs(name));
        JsonPath::getStringArray(doc->root, L".%", JsonPath::keyArgs(name));
    }
    return 0;
}
