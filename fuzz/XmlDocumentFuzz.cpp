// Model and customisation documents: parsed, walked with the cursor, queried and merged.
#include <cstdint>
#include <memory>

#include "driver/capsdb/capsdb/XmlDocument.h"
#include "fuzz/FuzzMachine.h"

namespace {

// Visits the children of the cursor's node, a bounded number of them.
void walk(XmlDocument& doc, int& budget) {
    if (!doc.firstChild())
        return;
    do {
        if (--budget < 0)
            return;
        if (!doc.isNotElement()) {
            doc.name();
            doc.attribute(L"name");
        }
    } while (doc.nextSibling());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::useFreshMachine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::unique_ptr<XmlDocument> doc = XmlDocument::open(data, size);
    if (!doc)
        return 0;
    int budget = 10000;
    walk(*doc, budget);
    for (const XmlNode& node : doc->select(L"//*"))
        node.attribute(L"name");
    std::unique_ptr<XmlDocument> other = XmlDocument::open(data, size);
    if (other) {
        doc->merge(L"/*", L"/*", *other, L"name");
        doc->appendCopies(L"/*", L"/*/*", *other);
        doc->select(L"//*[@name]");
    }
    return 0;
}
