// A parsed model document ("psd" root with a readable version and a "model" element) or
// inner-data document ("innerpsd" root), as the model loader reads it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "driver/capsdb/capsdb/XmlNode.h"

class XmlDocument;

class InnerPsdLoader {
  public:
    InnerPsdLoader();
    virtual ~InnerPsdLoader();
    InnerPsdLoader(const InnerPsdLoader&) = delete;
    InnerPsdLoader& operator=(const InnerPsdLoader&) = delete;

    // Moves the document's cursor to its root element.
    virtual void toRoot();
    // Keyed merge of the nodes the source path selects in the other document into the nodes
    // the target path selects here.
    virtual bool mergeInto(const std::wstring& targetXpath, const std::wstring& sourceXpath,
                           const InnerPsdLoader& other, const std::wstring& keyAttribute);
    // Appends copies of the nodes the source path selects in the other document to the nodes
    // the target path selects here.
    virtual bool mergeFrom(const std::wstring& targetXpath, const std::wstring& sourceXpath,
                           const InnerPsdLoader& other);
    // The same two with any parsed document as the source (extension documents).
    bool mergeInto(const std::wstring& targetXpath, const std::wstring& sourceXpath,
                   const XmlDocument& other, const std::wstring& keyAttribute);
    bool mergeFrom(const std::wstring& targetXpath, const std::wstring& sourceXpath,
                   const XmlDocument& other);
    // Parses the bytes and keeps the document; false when they do not parse or the root is
    // not one the database reads.
    virtual bool load(const void* data, size_t size);
    virtual bool checkRoot();
    // True when the root's "version" is "1.0", "1.1" or "1.2".
    virtual bool checkVersion(const XmlDocument& document);

    // A loader whose load succeeded, or null.
    static std::unique_ptr<InnerPsdLoader> create(const void* data, size_t size);
    static std::unique_ptr<InnerPsdLoader> create(const std::vector<BYTE>& bytes) {
        return create(bytes.data(), bytes.size());
    }
    static std::unique_ptr<InnerPsdLoader> create(const std::string& bytes) {
        return create(bytes.data(), bytes.size());
    }
    // The element nodes an absolute XPath expression selects, in document order.
    static std::vector<XmlNode> selectNodes(const InnerPsdLoader& loader,
                                            const std::wstring& xpath);

  private:
    std::unique_ptr<XmlDocument> document_;
};
