// The XML DOM's objects over a libxml2 tree. A node object holds one reference to its
// document; nodes are never freed while the document lives: a node taken out of the tree
// (removed, replaced, or created and not yet appended) is kept in the document's list of
// detached nodes and freed with it, so every interface pointer a caller holds stays valid.
#pragma once

#include <libxml/tree.h>
#include <msxml6.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace platform::msxml {

class Document;

// The namespace of namespace declarations ("xmlns" and "xmlns:prefix" attributes).
constexpr char kXmlnsUri[] = "http://www.w3.org/2000/xmlns/";

// A text for the caller, or E_OUTOFMEMORY.
HRESULT answerText(const std::wstring& text, BSTR* out);
std::wstring wideOf(const xmlChar* text);
std::string utf8Of(const WCHAR* text);

// A new interface pointer for the node (the document object itself for its document node);
// null for a null node.
IXMLDOMNode* wrapNode(Document* document, xmlNodePtr node);

// The node a pointer handed out by this machine stands for; null for foreign objects and for
// namespace declarations.
xmlNodePtr nodeOf(IXMLDOMNode* node, Document** document = nullptr);

// The document object's share of its nodes' work.
void addRefDocument(Document* document);
void releaseDocument(Document* document);
class DocumentState;
DocumentState& stateOf(Document* document);

// Tree helpers the node kinds share.
const xmlChar* x(const std::string& text);
std::wstring contentOf(xmlNodePtr node);
std::wstring qualified(const xmlChar* name, xmlNsPtr ns);
const wchar_t* typeStringOf(xmlElementType type);
DOMNodeType domTypeOf(xmlElementType type);
// Whether the node kind has a value of its own (attributes, text, comments, instructions).
bool hasValue(xmlElementType type);
bool isAncestorOrSelf(xmlNodePtr candidate, xmlNodePtr node);
// Links child as parent's last child by hand: libxml2's own calls merge adjacent text nodes
// and free one of them, which would leave a caller's pointer dangling.
void linkLast(xmlNodePtr parent, xmlNodePtr child);
// Replaces the node's children by one text node (or sets the value of a node with one);
// the old children are detached, not freed.
HRESULT setTextOf(DocumentState& state, xmlNodePtr node, const std::string& text);

// A namespace prefix a selection may use.
struct SelectionNamespace {
    std::string prefix;
    std::string uri;
};

// The selection state and tree bookkeeping every node of a document shares.
class DocumentState {
  public:
    ~DocumentState();

    xmlDocPtr tree() const { return tree_; }
    // Replaces the tree; the old one lives on (for the nodes callers still hold) until the
    // document is freed.
    void replaceTree(xmlDocPtr tree);
    void detach(xmlNodePtr node) { detached_.insert(node); }

    bool preserveWhiteSpace = false;
    std::wstring selectionNamespacesText;
    std::vector<SelectionNamespace> selectionNamespaces;
    // The namespace a created attribute takes when it is attached to an element.
    std::vector<std::pair<xmlNodePtr, std::pair<std::string, std::string>>> pendingAttributeNs;
    // Created "xmlns" and "xmlns:prefix" attributes: attached to an element, each declares the
    // namespace its value names there.
    std::set<xmlNodePtr> pendingDeclarations;

  private:
    xmlDocPtr tree_ = nullptr;
    std::vector<xmlDocPtr> retired_;
    std::set<xmlNodePtr> detached_;
};

// XPath over the document's tree from a context node; false for an expression the engine
// rejects or one that does not select nodes.
bool selectFrom(Document* document, xmlNodePtr context, const WCHAR* query,
                std::vector<xmlNodePtr>& nodes);

// Serialises the node (the document: each top-level node) as text.
std::string serialise(DocumentState& state, xmlNodePtr node);

}  // namespace platform::msxml
