// The XML document wrapper of the capability database: parses a document from bytes or a
// file, keeps a cursor on one node, answers attributes, evaluates XPath queries into
// detached XmlNode values, and copies nodes from another document into this one.
//
// Parsing, creating and freeing documents are serialised by one process-wide lock; queries
// and edits are not, so one document belongs to one thread at a time. Queries keep what they
// found (XmlQueryIndex) until the next edit, so reading a document query by query stays
// linear in its size.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "driver/capsdb/capsdb/ConditionValue.h"
#include "driver/capsdb/capsdb/XmlNode.h"

class XmlQueryIndex;
struct _xmlDoc;
struct _xmlNode;

class XmlDocument {
  public:
    XmlDocument();
    virtual ~XmlDocument();
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    // Moves the cursor to the root element (no node when there is none).
    virtual void moveToRoot();
    // True when the cursor's node is not an element (or there is no cursor).
    virtual bool isNotElement() const;
    // The cursor element's name; empty when it is not an element.
    virtual std::wstring name() const;
    // Moves to the first child / next sibling node of any type; false (cursor kept) when none.
    virtual bool firstChild();
    virtual bool nextSibling();
    // The cursor element's attribute, entities substituted.
    virtual ConditionValue attribute(const std::wstring& name) const;
    // The element nodes an absolute XPath expression selects, in document order. A rejected
    // expression gives an empty list. Does not use or move the cursor.
    virtual std::vector<XmlNode> select(const std::wstring& xpath) const;
    // Appends a deep copy of the other document's cursor node to this cursor node.
    virtual bool appendCopy(const XmlDocument& other);
    // For every target node here and every source node there, appends a copy of the source
    // to the target. False when an append failed.
    virtual bool appendCopies(const std::wstring& targetXpath, const std::wstring& sourceXpath,
                              const XmlDocument& other);
    // Replaces this cursor node by a deep copy of the other's cursor node (cursor kept).
    virtual bool replaceWithCopy(const XmlDocument& other);
    virtual bool replaceWithCopies(const std::wstring& targetXpath, const std::wstring& sourceXpath,
                                   const XmlDocument& other);
    // Keyed merge of every source node into every target node: missing attributes are added,
    // children keyed by the same value are merged, other children appended. False when there
    // are no sources, or no single merge succeeded.
    virtual bool merge(const std::wstring& targetXpath, const std::wstring& sourceXpath,
                       const XmlDocument& other, const std::wstring& keyAttribute);
    // Parses the bytes (a leading UTF-8 byte-order mark is skipped). Done once per document.
    virtual bool loadFromMemory(const void* data, size_t size);
    // Parses a file given by its Windows path; parse errors are not reported.
    virtual bool loadFromFile(const std::wstring& path);

    bool loadFromMemory(const std::vector<BYTE>& bytes) {
        return loadFromMemory(bytes.data(), bytes.size());
    }

    // A new document loaded from the bytes, or null when they do not load.
    static std::unique_ptr<XmlDocument> open(const void* data, size_t size);
    static std::unique_ptr<XmlDocument> open(const std::vector<BYTE>& bytes) {
        return open(bytes.data(), bytes.size());
    }
    static std::unique_ptr<XmlDocument> open(const std::string& bytes) {
        return open(bytes.data(), bytes.size());
    }

  private:
    std::vector<_xmlNode*> selectNodes(const std::wstring& xpath) const;
    bool finishLoad(_xmlDoc* doc);
    // Puts the copy in the target's place, keeping the target until the document goes; false
    // (copy freed) when the target is no longer in the tree.
    bool replaceByCopy(_xmlNode* target, _xmlNode* copy);
    // Every edit drops what the queries kept of the tree.
    void treeChanged();

    _xmlDoc* doc_ = nullptr;
    _xmlNode* cursor_ = nullptr;
    bool loaded_ = false;
    // Nodes replaced out of the tree; kept until the document goes so a cursor on one of
    // them stays valid.
    std::vector<_xmlNode*> detached_;
    mutable std::unique_ptr<XmlQueryIndex> index_;
};

// An XPath string literal that stands for exactly the given text, whatever quotes it holds:
// 'text', "text" when it holds an apostrophe, else concat('...', "'", '...'). Outside text
// put into an expression goes through this so that it cannot change what the query selects.
std::wstring xpathLiteral(const std::wstring& text);
