/*
 * Checks the root of a parsed document and walks its direct children to the first "key" element.
 * The document's cursor is shared state: attribute() reads where findKey() left it, so call
 * findKey() first and rely on the attributes only when it returned true.
 */
#include "driver/capsdb/capsdb/PsdHashLoader.h"

#include "driver/capsdb/capsdb/XmlDocument.h"

PsdHashLoader::PsdHashLoader(std::unique_ptr<XmlDocument> document)
    : document_(std::move(document)) {}

PsdHashLoader::~PsdHashLoader() = default;

bool PsdHashLoader::findKey() {
    if (!document_) {
        return false;
    }
    XmlDocument& document = *document_;
    // Starting from the root makes a repeated call independent of where the cursor stood.
    document.moveToRoot();
    if (document.isNotElement() || document.name() != L"psdhash" ||
        attribute(L"version").text() != L"1.0") {
        return false;
    }
    if (!document.firstChild()) {
        return false;
    }
    do {
        if (!document.isNotElement() && document.name() == L"key") {
            return true;
        }
    } while (document.nextSibling());
    return false;
}

ConditionValue PsdHashLoader::attribute(const std::wstring& name) const {
    return document_ ? document_->attribute(name) : ConditionValue();
}
