/*
 * Loads an XML document of merge instructions and replays them on an InnerPsdLoader. create hands
 * out only documents that load has parsed and checkRoot has accepted. checkRoot also stores the
 * root name, from which mergeInto builds the absolute paths it selects by, so loading must come
 * before merging.
 */
#include "driver/capsdb/capsdb/ExtensionDocument.h"

#include "driver/capsdb/capsdb/InnerPsdLoader.h"
#include "driver/capsdb/capsdb/StringUtil.h"
#include "driver/capsdb/capsdb/XmlDocument.h"

ExtensionDocument::ExtensionDocument() = default;

ExtensionDocument::~ExtensionDocument() = default;

bool ExtensionDocument::load(const void* data, size_t size) {
    document_ = XmlDocument::open(data, size);
    if (!document_) {
        return false;
    }
    return checkRoot();
}

bool ExtensionDocument::checkRoot() {
    if (!document_) {
        return false;
    }
    XmlDocument& document = *document_;
    document.moveToRoot();
    // Stored before the checks, so it holds the name even of a root that is then refused.
    rootName_ = document.name();
    if (document.isNotElement()) {
        return false;
    }
    if (rootName_ != L"extensionpsd" && rootName_ != L"pluginpsd") {
        return false;
    }
    if (!isVersion10(document)) {
        return false;
    }
    // firstChild and nextSibling move the document's own cursor, so the root's name and version
    // have to be read before this step.
    if (!document.firstChild()) {
        return false;
    }
    // Text and comments before the first element do not count as content.
    do {
        if (!document.isNotElement()) {
            return true;
        }
    } while (document.nextSibling());
    return false;
}

bool ExtensionDocument::isVersion10(const XmlDocument& document) {
    return document.attribute(L"version").text() == L"1.0";
}

std::unique_ptr<ExtensionDocument> ExtensionDocument::create(const void* data, size_t size) {
    auto document = std::make_unique<ExtensionDocument>();
    if (!document->load(data, size)) {
        return nullptr;
    }
    return document;
}

bool ExtensionDocument::mergeInto(InnerPsdLoader& target) {
    // With no document there is nothing to merge, which counts as success.
    if (!document_) {
        return true;
    }
    const XmlDocument& source = *document_;
    const std::wstring mergePath = L"/" + rootName_ + L"/merge";
    std::wstring n = L"1";
    for (const XmlNode& merge : source.select(mergePath)) {
        const std::wstring targetPath = merge.attribute(L"txpath").text();
        const std::wstring childrenPath = mergePath + L"[" + n + L"]/*";
        // Without a "/" there is no parent to append under.
        const size_t lastSlash = targetPath.rfind(L'/');
        std::wstring m = L"1";
        for (size_t i = source.select(childrenPath).size(); i > 0; --i) {
            const std::wstring childPath = childrenPath + L"[" + m + L"]";
            // The append is tried only after the merge has answered false. For the target path
            // "/a/b/c" the child is then appended under "/a/b".
            if (!target.mergeInto(targetPath, childPath, source, L"name") &&
                lastSlash != std::wstring::npos) {
                target.mergeFrom(targetPath.substr(0, lastSlash), childPath, source);
            }
            m = capsdb::StringUtil::incrementNumberText(m);
        }
        n = capsdb::StringUtil::incrementNumberText(n);
    }
    return true;
}
