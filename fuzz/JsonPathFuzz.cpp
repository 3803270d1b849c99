// Path texts with arguments, read from and written into a small document. The first byte
// chooses the arguments; the rest is the path.
#include <cstdint>

#include "common/foundation/JsonPath.h"
#include "fuzz/FuzzMachine.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::useFreshMachine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    JsonPath::Args args;
    const int32_t indexes[] = {0, 1, 2, -1, 999999, 1000000, 0x7FFFFFFF};
    for (int slot = 0; slot < 3; ++slot) {
        unsigned pick = (data[0] >> (2 * slot)) & 3;
        if (pick == 1)
            args.emplace_back(std::wstring(L"a"));
        else if (pick == 2)
            args.emplace_back(indexes[(data[0] + slot) % 7]);
        else if (pick == 3)
            args.emplace_back(std::wstring(L"%["));
    }
    const std::wstring path = fuzz::wideText(data + 1, size - 1);
    Json::Value doc;
    doc["a"][1]["b"] = "text";
    doc["list"][0] = 1;
    JsonPath::getType(doc, path, args);
    JsonPath::getString(doc, path, args);
    JsonPath::getInt(doc, path, args);
    JsonPath::getIntArray(doc, path, args);
    JsonPath::getMemberNames(doc, path, args);
    JsonPath::setInt(doc, path, args, 7);
    JsonPath::setStringArray(doc, path, args, {L"x", L"y"});
    // A setter never makes a document that cannot be read back.
    JsonPath::getSize(doc, path, args);
    return 0;
}
