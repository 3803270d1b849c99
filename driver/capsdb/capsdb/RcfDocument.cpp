/*
 * Wraps a parsed XML document in two ways of reading it. The find and next methods share the one
 * cursor of document_, so each continues from where the previous one left it, and the expected
 * order is findFeatureLock, nextItem, nextPickOne, with attribute reading wherever the cursor
 * stands. None of them climbs back to a parent. The select methods use absolute paths instead.
 */
#include "driver/capsdb/capsdb/RcfDocument.h"

#include <algorithm>

#include "driver/capsdb/capsdb/XmlDocument.h"

RcfDocument::RcfDocument(std::unique_ptr<XmlDocument> document) : document_(std::move(document)) {
    document_->moveToRoot();
}

// Defaulted here because the header only forward-declares XmlDocument, and unique_ptr needs the
// complete type to delete it.
RcfDocument::~RcfDocument() = default;

std::unique_ptr<RcfDocument> RcfDocument::create(const void* data, size_t size) {
    std::unique_ptr<XmlDocument> document = XmlDocument::open(data, size);
    // The constructor dereferences the document at once, so a failed parse has to stop here.
    if (!document)
        return nullptr;
    return std::make_unique<RcfDocument>(std::move(document));
}

bool RcfDocument::isVersion10Container() const {
    const std::wstring name = document_->name();
    return (name == L"rcf" || name == L"modification") &&
           document_->attribute(L"version").text() == L"1.0";
}

bool RcfDocument::findFeatureLock() {
    if (document_->isNotElement())
        return false;
    // Called again on a "featurelock", this goes to the next sibling, so repeated calls go through
    // the locks one by one.
    bool moved = isVersion10Container() ? document_->firstChild() : document_->nextSibling();
    while (moved) {
        if (!document_->isNotElement() && document_->name() == L"featurelock")
            return true;
        moved = document_->nextSibling();
    }
    return false;
}

bool RcfDocument::walkTo(const std::vector<const wchar_t*>& parents, const wchar_t* target) {
    // Taken before the cursor moves, since the choice between child and sibling depends on the
    // starting element.
    const std::wstring name = document_->name();
    bool intoChildren = !document_->isNotElement() &&
                        std::any_of(parents.begin(), parents.end(),
                                    [&name](const wchar_t* parent) { return name == parent; });
    bool moved = intoChildren ? document_->firstChild() : document_->nextSibling();
    while (moved) {
        if (!document_->isNotElement() && document_->name() == target)
            return true;
        moved = document_->nextSibling();
    }
    return false;
}

bool RcfDocument::nextItem() {
    return walkTo({L"featurelock", L"devicesettings", L"popupbeforeprint"}, L"item");
}

bool RcfDocument::nextPickOne() {
    return walkTo({L"item"}, L"pickone");
}

ConditionValue RcfDocument::attribute(const std::wstring& name) const {
    return document_->attribute(name);
}

std::wstring RcfDocument::attributePredicate(const std::wstring& attribute,
                                             const std::wstring& value) {
    // Only the value is quoted. The attribute name is inserted as it stands, so it must be a plain
    // attribute name.
    return L"[@" + attribute + L"=" + xpathLiteral(value) + L"]";
}

std::vector<XmlNode> RcfDocument::select(const std::wstring& xpath) const {
    return document_->select(xpath);
}

std::vector<XmlNode> RcfDocument::selectCustomer() const {
    return select(L"/rcf/customer");
}

std::vector<XmlNode> RcfDocument::selectDeviceSettings() const {
    return select(L"/rcf/devicesettings");
}

std::vector<XmlNode> RcfDocument::selectDeviceSettingItems(const std::wstring& independent,
                                                           const std::wstring& driverName) const {
    // Adjacent predicates both have to hold, so a group matching only one of the two texts
    // contributes no items.
    return select(L"/rcf/devicesettings" + attributePredicate(L"independent", independent) +
                  attributePredicate(L"drivername", driverName) + L"/item");
}

std::vector<XmlNode> RcfDocument::selectUpdateWithBidi() const {
    return select(L"/rcf/updatewithbidi");
}

std::vector<XmlNode> RcfDocument::selectPopupBeforePrint() const {
    return select(L"/rcf/popupbeforeprint");
}

std::vector<XmlNode> RcfDocument::selectPopupItems(const std::wstring& type) const {
    return select(L"/rcf/popupbeforeprint" + attributePredicate(L"type", type) + L"/item");
}
