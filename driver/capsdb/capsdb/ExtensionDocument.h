// A plug-in or extension model document: "merge" elements whose children are merged into
// the elements their "txpath" selects in a model or inner document, or appended under the
// parent of that path when nothing there takes them.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

class InnerPsdLoader;
class XmlDocument;

class ExtensionDocument {
  public:
    ExtensionDocument();
    virtual ~ExtensionDocument();
    ExtensionDocument(const ExtensionDocument&) = delete;
    ExtensionDocument& operator=(const ExtensionDocument&) = delete;

    // True when the bytes parse and the root passes checkRoot.
    virtual bool load(const void* data, size_t size);
    // Root "extensionpsd" or "pluginpsd", version "1.0", at least one child element.
    virtual bool checkRoot();
    virtual bool isVersion10(const XmlDocument& document);

    // A loaded document, or null.
    static std::unique_ptr<ExtensionDocument> create(const void* data, size_t size);
    static std::unique_ptr<ExtensionDocument> create(const std::vector<BYTE>& bytes) {
        return create(bytes.data(), bytes.size());
    }

    // Merges every child of every "merge" element into the target, in document order.
    // Always true: failures of single merges show only in the target.
    bool mergeInto(InnerPsdLoader& target);

  private:
    std::unique_ptr<XmlDocument> document_;
    std::wstring rootName_;
};
