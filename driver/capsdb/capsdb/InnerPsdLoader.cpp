/*
 * Holds one parsed document and lets create hand out a loader only when the bytes parse and the
 * root passes checkRoot. Merging and selecting are passed on to the document; without one they
 * return false or an empty list. The document has a single cursor, which checkRoot moves, so code
 * that navigates afterwards cannot assume it is at the root.
 */
#include "driver/capsdb/capsdb/InnerPsdLoader.h"

#include "driver/capsdb/capsdb/XmlDocument.h"

namespace {

// The node type is asked first, so a text or comment node never matches by name.
bool isElementNamed(const XmlDocument& document, const wchar_t* name) {
    return !document.isNotElement() && document.name() == name;
}

}  // namespace

InnerPsdLoader::InnerPsdLoader() = default;

InnerPsdLoader::~InnerPsdLoader() = default;

void InnerPsdLoader::toRoot() {
    if (document_) {
        document_->moveToRoot();
    }
}

bool InnerPsdLoader::mergeInto(const std::wstring& targetXpath, const std::wstring& sourceXpath,
                               const InnerPsdLoader& other, const std::wstring& keyAttribute) {
    if (!other.document_) {
        return false;
    }
    // Only unwraps the source; the overload for parsed documents then checks that this side has a
    // document too.
    return mergeInto(targetXpath, sourceXpath, *other.document_, keyAttribute);
}

bool InnerPsdLoader::mergeFrom(const std::wstring& targetXpath, const std::wstring& sourceXpath,
                               const InnerPsdLoader& other) {
    if (!other.document_) {
        return false;
    }
    return mergeFrom(targetXpath, sourceXpath, *other.document_);
}

bool InnerPsdLoader::mergeInto(const std::wstring& targetXpath, const std::wstring& sourceXpath,
                               const XmlDocument& other, const std::wstring& keyAttribute) {
    if (!document_) {
        return false;
    }
    return document_->merge(targetXpath, sourceXpath, other, keyAttribute);
}

bool InnerPsdLoader::mergeFrom(const std::wstring& targetXpath, const std::wstring& sourceXpath,
                               const XmlDocument& other) {
    if (!document_) {
        return false;
    }
    return document_->appendCopies(targetXpath, sourceXpath, other);
}

bool InnerPsdLoader::load(const void* data, size_t size) {
    // Replaces any earlier document, even when parsing fails. When only the root check fails, the
    // new document stays held although the result is false.
    document_ = XmlDocument::open(data, size);
    if (!document_) {
        return false;
    }
    return checkRoot();
}

bool InnerPsdLoader::checkRoot() {
    if (!document_) {
        return false;
    }
    XmlDocument& document = *document_;
    document.moveToRoot();
    // A "psd" root with another version falls through to the last test and fails there, as its
    // name is not "innerpsd".
    if (isElementNamed(document, L"psd") && checkVersion(document)) {
        if (!document.firstChild()) {
            return false;
        }
        // The cursor is already on the first child, so the test comes before the step. On success
        // it stays on the "model" element.
        do {
            if (isElementNamed(document, L"model")) {
                return true;
            }
        } while (document.nextSibling());
        return false;
    }
    return isElementNamed(document, L"innerpsd");
}

bool InnerPsdLoader::checkVersion(const XmlDocument& document) {
    const std::wstring version = document.attribute(L"version").text();
    // Versions are compared as text, not as numbers: "1.10" is refused although it equals 1.1 in
    // value.
    for (const wchar_t* accepted : {L"1.0", L"1.1", L"1.2"}) {
        if (version == accepted) {
            return true;
        }
    }
    return false;
}

std::unique_ptr<InnerPsdLoader> InnerPsdLoader::create(const void* data, size_t size) {
    auto loader = std::make_unique<InnerPsdLoader>();
    if (!loader->load(data, size)) {
        return nullptr;
    }
    return loader;
}

std::vector<XmlNode> InnerPsdLoader::selectNodes(const InnerPsdLoader& loader,
                                                 const std::wstring& xpath) {
    if (!loader.document_) {
        return {};
    }
    return loader.document_->select(xpath);
}
