// Node objects of the XML DOM: the node operations every node kind shares, elements and
// their attributes, namespace declarations seen as attributes, node lists and attribute maps.
#include "platform/msxml/DomNodes.h"

#include <libxml/xmlsave.h>

#include <atomic>

#include "platform/core/text.h"
#include "platform/msxml/DomDocument.h"
#include "platform/msxml/NodeObject.h"

namespace platform::msxml {

// Presents libxml2 nodes as COM objects that pair a raw node pointer with its Document. wrapNode
// picks the class from the libxml2 node type, and nodeOf goes back from an interface pointer to
// the node when a caller passes an object in, as appendChild and setAttributeNode need. Nodes
// taken out of the tree go to the document state's detached list and are not freed, since wrappers
// and selections may still point at them. Created attributes can have a pending namespace or
// declaration in that state, which setAttributeNode settles first. Text is UTF-8 in the tree and
// wide at the interface.
HRESULT answerText(const std::wstring& text, BSTR* out) {
    if (!out)
        return E_INVALIDARG;
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

// A null libxml2 string, such as the href of an empty declaration, becomes an empty string.
std::wstring wideOf(const xmlChar* text) {
    return text ? fromUtf8(reinterpret_cast<const char*>(text)) : std::wstring();
}

// A null BSTR counts as an empty string, which is the COM convention.
std::string utf8Of(const WCHAR* text) {
    return text ? toUtf8(text) : std::string();
}

// The pointer is borrowed from the string and ends with it. Passing a temporary works only within
// the same full expression, so the result must not be stored.
const xmlChar* x(const std::string& text) {
    return reinterpret_cast<const xmlChar*>(text.c_str());
}

// xmlNodeGetContent returns a fresh copy that must be released with xmlFree. For an element it is
// the joined text of the whole subtree.
std::wstring contentOf(xmlNodePtr node) {
    xmlChar* content = xmlNodeGetContent(node);
    std::wstring text = wideOf(content);
    xmlFree(content);
    return text;
}

// Builds the name as written in markup: local name "a" with prefix "p" gives "p:a". A default
// namespace has no prefix, so its names stay "a", the same as names without a namespace.
std::wstring qualified(const xmlChar* name, xmlNsPtr ns) {
    std::wstring local = wideOf(name);
    if (ns && ns->prefix)
        return wideOf(ns->prefix) + L":" + local;
    return local;
}

// Kinds outside the list give an empty string, not null, so callers can build a string from the
// result unchecked.
const wchar_t* typeStringOf(xmlElementType type) {
    switch (type) {
        case XML_ELEMENT_NODE:
            return L"element";
        case XML_ATTRIBUTE_NODE:
            return L"attribute";
        case XML_TEXT_NODE:
            return L"text";
        case XML_CDATA_SECTION_NODE:
            return L"cdatasection";
        case XML_ENTITY_REF_NODE:
            return L"entityreference";
        case XML_ENTITY_NODE:
            return L"entity";
        case XML_PI_NODE:
            return L"processinginstruction";
        case XML_COMMENT_NODE:
            return L"comment";
        case XML_DOCUMENT_NODE:
            return L"document";
        case XML_DOCUMENT_TYPE_NODE:
            return L"documenttype";
        case XML_DOCUMENT_FRAG_NODE:
            return L"documentfragment";
        case XML_NOTATION_NODE:
            return L"notation";
        default:
            return L"";
    }
}

// Kinds not listed, a document type among them, come out as NODE_INVALID.
DOMNodeType domTypeOf(xmlElementType type) {
    switch (type) {
        case XML_ELEMENT_NODE:
            return NODE_ELEMENT;
        case XML_ATTRIBUTE_NODE:
            return NODE_ATTRIBUTE;
        case XML_TEXT_NODE:
            return NODE_TEXT;
        case XML_CDATA_SECTION_NODE:
            return NODE_CDATA_SECTION;
        case XML_ENTITY_REF_NODE:
            return NODE_ENTITY_REFERENCE;
        case XML_PI_NODE:
            return NODE_PROCESSING_INSTRUCTION;
        case XML_COMMENT_NODE:
            return NODE_COMMENT;
        case XML_DOCUMENT_NODE:
            return NODE_DOCUMENT;
        case XML_DOCUMENT_FRAG_NODE:
            return NODE_DOCUMENT_FRAGMENT;
        default:
            return NODE_INVALID;
    }
}

// The kinds that carry a value of their own; elements, documents and fragments have none.
// setTextOf handles attributes before it asks, so there the answer matters for the other four.
bool hasValue(xmlElementType type) {
    return type == XML_ATTRIBUTE_NODE || type == XML_TEXT_NODE || type == XML_CDATA_SECTION_NODE ||
           type == XML_COMMENT_NODE || type == XML_PI_NODE;
}

// Climbs the parent chain from node, so the cost is its depth. appendChild uses it to refuse a
// child that contains the new parent, which would close the tree into a loop.
bool isAncestorOrSelf(xmlNodePtr candidate, xmlNodePtr node) {
    for (xmlNodePtr n = node; n; n = n->parent) {
        if (n == candidate)
            return true;
    }
    return false;
}

// Links by hand because xmlAddChild merges adjacent text nodes and frees the one passed in, which
// would leave a wrapper pointing at freed memory. The child must already be unlinked: its old
// neighbours are not repaired here. Attributes and documents can be parents too, as libxml2 gives
// their structs the same leading link fields as xmlNode.
void linkLast(xmlNodePtr parent, xmlNodePtr child) {
    child->parent = parent;
    child->next = nullptr;
    child->prev = parent->last;
    if (parent->last)
        parent->last->next = child;
    else
        parent->children = child;
    parent->last = child;
}

namespace {

// Moves every child of the node to the detached list.
void detachChildren(DocumentState& state, xmlNodePtr node) {
    // Unlinking moves node->children on to the next sibling, which is what ends the loop. The
    // child has to leave its parent before the detached list takes it.
    while (xmlNodePtr child = node->children) {
        xmlUnlinkNode(child);
        state.detach(child);
    }
}

}  // namespace

// Containers lose their children and get a single text node; text, CDATA, comments and processing
// instructions have their content overwritten in place, so the node pointer stays the same. Other
// kinds, documents included, are refused.
HRESULT setTextOf(DocumentState& state, xmlNodePtr node, const std::string& text) {
    if (node->type == XML_ELEMENT_NODE || node->type == XML_ATTRIBUTE_NODE ||
        node->type == XML_DOCUMENT_FRAG_NODE) {
        detachChildren(state, node);
        // Empty text leaves the node without children instead of adding an empty text node.
        if (text.empty())
            return S_OK;
        // xmlNewDocText takes the string literally, so "a & b" is stored as those five characters.
        // On an element or attribute xmlNodeSetContent would read "&" as the start of an entity
        // reference, and would free the old children.
        xmlNodePtr textNode = xmlNewDocText(node->doc, x(text));
        if (!textNode)
            return E_OUTOFMEMORY;
        linkLast(node, textNode);
        return S_OK;
    }
    if (hasValue(node->type)) {
        xmlNodeSetContent(node, x(text));
        return S_OK;
    }
    return E_FAIL;
}

namespace {

// Text, comments and the other kinds without operations of their own.
class PlainNode final : public NodeObject<IXMLDOMNode> {
  public:
    using NodeObject::NodeObject;
};

class ProcessingInstruction final : public NodeObject<IXMLDOMProcessingInstruction> {
  public:
    using NodeObject::NodeObject;

  protected:
    bool answers(REFIID iid) const override { return iid == IID_IXMLDOMProcessingInstruction; }
};

class Attribute final : public NodeObject<IXMLDOMAttribute> {
  public:
    using NodeObject::NodeObject;
    // Value and node value are one thing for an attribute, so both accessors go through the same
    // pair of methods.
    HRESULT STDMETHODCALLTYPE get_value(VARIANT* value) override { return get_nodeValue(value); }
    HRESULT STDMETHODCALLTYPE put_value(VARIANT value) override { return put_nodeValue(value); }

  protected:
    bool answers(REFIID iid) const override { return iid == IID_IXMLDOMAttribute; }
};

// The attribute of the same local name and namespace, or null.
xmlAttrPtr sameAttribute(xmlNodePtr element, const xmlChar* name, xmlNsPtr ns) {
    for (xmlAttrPtr a = element->properties; a; a = a->next) {
        // Namespaces are compared by URI, not by prefix or pointer: p:a and q:a are the same
        // attribute when p and q are bound to one URI. An attribute without a namespace matches
        // only another without one.
        bool sameNs = (!a->ns && !ns) || (a->ns && ns && xmlStrEqual(a->ns->href, ns->href));
        if (sameNs && xmlStrEqual(a->name, name))
            return a;
    }
    return nullptr;
}

// Appends to the element's attribute list without looking for duplicates; setAttributeNode removes
// an attribute of the same name first. xmlAddChild would free that duplicate, which a wrapper may
// still hold.
void linkAttribute(xmlNodePtr element, xmlAttrPtr attribute) {
    attribute->parent = element;
    attribute->next = nullptr;
    attribute->prev = nullptr;
    if (!element->properties) {
        element->properties = attribute;
        return;
    }
    // An element keeps a pointer to its first attribute but none to its last, so the end has to be
    // walked to.
    xmlAttrPtr last = element->properties;
    while (last->next)
        last = last->next;
    last->next = attribute;
    attribute->prev = last;
}

class Element final : public NodeObject<IXMLDOMElement> {
  public:
    using NodeObject::NodeObject;

    // Matches the qualified name as text, prefix included, so "p:a" does not find the same
    // attribute under another prefix.
    HRESULT STDMETHODCALLTYPE getAttribute(BSTR name, VARIANT* value) override {
        if (!value)
            return E_INVALIDARG;
        VariantInit(value);
        // Set before the search, so a missing attribute answers S_FALSE with VT_NULL, distinct
        // from an empty value, which is S_OK with an empty string.
        value->vt = VT_NULL;
        std::string wanted = utf8Of(name);
        for (xmlAttrPtr a = node()->properties; a; a = a->next) {
            if (toUtf8(qualified(a->name, a->ns)) == wanted) {
                // If the allocation below fails, bstrVal is null, and a VT_BSTR with a null
                // pointer can still be cleared normally.
                value->vt = VT_BSTR;
                return answerText(contentOf(reinterpret_cast<xmlNodePtr>(a)), &value->bstrVal);
            }
        }
        return S_FALSE;
    }

    // Takes an attribute created by the same document, settles its namespace, moves an existing
    // attribute of that name to the detached list and links the new one last. The replaced
    // attribute is handed back only when the caller asks for it.
    HRESULT STDMETHODCALLTYPE setAttributeNode(IXMLDOMAttribute* attribute,
                                               IXMLDOMAttribute** replaced) override {
        if (replaced)
            *replaced = nullptr;
        Document* owner = nullptr;
        xmlNodePtr node = attribute ? nodeOf(attribute, &owner) : nullptr;
        // A linked attribute has its element as parent and must be taken off before it can be set
        // elsewhere. nodeOf knows no NamespaceDeclaration, so one read from an attribute map ends
        // here as well.
        if (!node || owner != document() || node->type != XML_ATTRIBUTE_NODE || node->parent)
            return E_FAIL;
        auto* attr = reinterpret_cast<xmlAttrPtr>(node);
        // Declarations branch off before any linking. The attribute therefore keeps a null parent
        // and passes the check above again on another element, and replaced stays null.
        if (document()->state().pendingDeclarations.count(node))
            return declare(attr);
        // Has to come before the duplicate search, because sameAttribute compares attr->ns.
        if (!resolveNamespace(attr))
            return E_OUTOFMEMORY;
        if (xmlAttrPtr old = sameAttribute(this->node(), attr->name, attr->ns)) {
            // Unlinked before the new attribute is linked, so the element does not hold two
            // attributes of one name.
            xmlUnlinkNode(reinterpret_cast<xmlNodePtr>(old));
            document()->state().detach(reinterpret_cast<xmlNodePtr>(old));
            // The cast relies on wrapNode making an Attribute for each XML_ATTRIBUTE_NODE; change
            // the two together.
            if (replaced)
                *replaced = static_cast<Attribute*>(
                    wrapNode(document(), reinterpret_cast<xmlNodePtr>(old)));
        }
        linkAttribute(this->node(), attr);
        return S_OK;
    }

  protected:
    bool answers(REFIID iid) const override { return iid == IID_IXMLDOMElement; }

  private:
    // A created "xmlns[:prefix]" attribute declares the namespace its value names on this
    // element; the attribute itself stays out of the tree (an element's declarations are its
    // namespace nodes) and declares again wherever it is attached. What is in scope already is
    // kept as it is. A prefix in scope with
    // another namespace, and a default namespace, could change the names below the element,
    // and are refused, as is a prefix without a namespace.
    HRESULT declare(xmlAttrPtr attr) {
        const std::string name = reinterpret_cast<const char*>(attr->name);
        // "xmlns:p" has its colon at 5, which gives prefix "p". Plain "xmlns" has none and gives
        // the empty prefix, meaning the default namespace.
        const size_t colon = name.find(':');
        const std::string prefix =
            colon == std::string::npos ? std::string() : name.substr(colon + 1);
        const std::string uri = toUtf8(contentOf(reinterpret_cast<xmlNodePtr>(attr)));
        const std::string xmlUri = reinterpret_cast<const char*>(XML_XML_NAMESPACE);
        // The prefix xmlns can't be declared, and xml belongs to one fixed URI. The inequality is
        // true when just one side matches, so it refuses both xml with another URI and another
        // prefix with the xml URI.
        if (prefix == "xmlns" || (prefix == "xml") != (uri == xmlUri))
            return E_FAIL;
        // A null prefix asks libxml2 for the default namespace; an empty string would not.
        xmlNsPtr inScope = xmlSearchNs(node()->doc, node(), prefix.empty() ? nullptr : x(prefix));
        // With nothing in scope, an empty prefix with an empty URI counts as declared, since
        // having no default namespace is already the case.
        const bool declared = inScope ? uri == reinterpret_cast<const char*>(inScope->href)
                                      : prefix.empty() && uri.empty();
        // What gets past this undeclared is a non-empty, unbound prefix with a non-empty URI. For
        // example, xmlns:p="urn:a" is added the first time; attached again, it is found in scope
        // and succeeds without a second declaration.
        if (!declared && (inScope || prefix.empty() || uri.empty()))
            return E_FAIL;
        if (!declared && !xmlNewNs(node(), x(uri), x(prefix)))
            return E_OUTOFMEMORY;
        return S_OK;
    }

    // A created attribute's namespace becomes one in scope on this element, declared here
    // when none is.
    bool resolveNamespace(xmlAttrPtr attr) {
        // Entries pair the attribute node with its wanted prefix and URI. An attribute without an
        // entry keeps the ns it has, and that counts as success.
        auto& pending = document()->state().pendingAttributeNs;
        for (auto it = pending.begin(); it != pending.end(); ++it) {
            if (it->first != reinterpret_cast<xmlNodePtr>(attr))
                continue;
            const std::string& prefix = it->second.first;
            const std::string& uri = it->second.second;
            // The search is by URI, so the prefix can change: p:a created for "urn:a" becomes q:a
            // on an element where q is already bound to "urn:a".
            xmlNsPtr ns = xmlSearchNsByHref(node()->doc, node(), x(uri));
            // A default namespace does not apply to attributes, so a match without a prefix is no
            // use and a prefixed one is declared. If the attribute was created without a prefix,
            // "ns0" is used.
            if (!ns || !ns->prefix)
                ns = xmlNewNs(node(), x(uri), x(prefix.empty() ? std::string("ns0") : prefix));
            if (!ns)
                return false;
            attr->ns = ns;
            // Erased last, because prefix and uri are references into this entry.
            pending.erase(it);
            return true;
        }
        return true;
    }
};

// A namespace declaration of an element, as the attribute "xmlns" or "xmlns:prefix".
class NamespaceDeclaration final : public NodeObject<IXMLDOMAttribute> {
  public:
    // An xmlNs is not an xmlNode, so the base class gets the owning element as its node. The
    // overrides below answer from ns_ instead; an inherited method that uses node() would act on
    // the element, so keep that in mind when adding operations to NodeObject.
    NamespaceDeclaration(Document* document, xmlNodePtr element, xmlNsPtr ns)
        : NodeObject(document, element), ns_(ns) {}

    HRESULT STDMETHODCALLTYPE get_nodeName(BSTR* name) override {
        return answerText(ns_->prefix ? L"xmlns:" + wideOf(ns_->prefix) : L"xmlns", name);
    }
    HRESULT STDMETHODCALLTYPE get_nodeValue(VARIANT* value) override {
        if (!value)
            return E_INVALIDARG;
        VariantInit(value);
        value->vt = VT_BSTR;
        return answerText(wideOf(ns_->href), &value->bstrVal);
    }
    // Read-only: elements and attributes refer to their xmlNs by pointer, so a new href would move
    // each user of it to another namespace.
    HRESULT STDMETHODCALLTYPE put_nodeValue(VARIANT) override { return E_FAIL; }
    HRESULT STDMETHODCALLTYPE get_nodeType(DOMNodeType* type) override {
        if (!type)
            return E_INVALIDARG;
        *type = NODE_ATTRIBUTE;
        return S_OK;
    }
    // In the DOM an attribute has no parent, so the element held as node() is not given out here.
    HRESULT STDMETHODCALLTYPE get_parentNode(IXMLDOMNode** parent) override {
        if (!parent)
            return E_INVALIDARG;
        *parent = nullptr;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_attributes(IXMLDOMNamedNodeMap** attributes) override {
        if (!attributes)
            return E_INVALIDARG;
        *attributes = nullptr;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE appendChild(IXMLDOMNode*, IXMLDOMNode** appended) override {
        if (appended)
            *appended = nullptr;
        return E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE hasChildNodes(VARIANT_BOOL* has) override {
        if (!has)
            return E_INVALIDARG;
        // A non-empty value counts as a text child, as it does for ordinary attributes. xmlns=""
        // has none.
        bool any = ns_->href && *ns_->href;
        *has = any ? VARIANT_TRUE : VARIANT_FALSE;
        return any ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_nodeTypeString(BSTR* type) override {
        return answerText(L"attribute", type);
    }
    HRESULT STDMETHODCALLTYPE get_text(BSTR* text) override {
        return answerText(wideOf(ns_->href), text);
    }
    HRESULT STDMETHODCALLTYPE put_text(BSTR) override { return E_FAIL; }
    HRESULT STDMETHODCALLTYPE get_xml(BSTR* xml) override {
        std::wstring name = ns_->prefix ? L"xmlns:" + wideOf(ns_->prefix) : L"xmlns";
        return answerText(name + L"=\"" + wideOf(ns_->href) + L"\"", xml);
    }
    HRESULT STDMETHODCALLTYPE selectNodes(BSTR, IXMLDOMNodeList** nodes) override {
        if (nodes)
            *nodes = nullptr;
        return E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE selectSingleNode(BSTR, IXMLDOMNode** node) override {
        if (node)
            *node = nullptr;
        return E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE get_namespaceURI(BSTR* uri) override {
        return answerText(L"http://www.w3.org/2000/xmlns/", uri);
    }
    // With get_baseName this splits the name: "xmlns:p" gives prefix "xmlns" and base name "p",
    // while plain "xmlns" gives an empty prefix and base name "xmlns".
    HRESULT STDMETHODCALLTYPE get_prefix(BSTR* prefix) override {
        return answerText(ns_->prefix ? L"xmlns" : L"", prefix);
    }
    HRESULT STDMETHODCALLTYPE get_baseName(BSTR* name) override {
        return answerText(ns_->prefix ? wideOf(ns_->prefix) : L"xmlns", name);
    }
    HRESULT STDMETHODCALLTYPE get_value(VARIANT* value) override { return get_nodeValue(value); }
    HRESULT STDMETHODCALLTYPE put_value(VARIANT) override { return E_FAIL; }

  protected:
    bool answers(REFIID iid) const override { return iid == IID_IXMLDOMAttribute; }

  private:
    // Borrowed from the element's nsDef list and not freed here.
    xmlNsPtr ns_;
};

// A snapshot of the nodes a selection found.
class Selection final : public IXMLDOMSelection {
  public:
    // The nodes are raw pointers into the document's tree, so the selection holds a reference on
    // the document for as long as it lives.
    Selection(Document* document, std::vector<xmlNodePtr> nodes)
        : document_(document), nodes_(std::move(nodes)) {
        document_->AddRef();
    }
    ~Selection() { document_->Release(); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object)
            return E_POINTER;
        // IXMLDOMSelection derives from the other two interfaces, so one pointer serves all three.
        if (iid == IID_IUnknown || iid == IID_IXMLDOMNodeList || iid == IID_IXMLDOMSelection) {
            *object = static_cast<IXMLDOMSelection*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is copied because the object may be gone by the time it is returned.
        ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }
    // An index outside the list is no error: it gives S_FALSE and a null node. The wrapper is made
    // on request, so asking twice for one element gives two objects.
    HRESULT STDMETHODCALLTYPE get_item(LONG index, IXMLDOMNode** node) override {
        if (!node)
            return E_INVALIDARG;
        *node = nullptr;
        if (index < 0 || static_cast<size_t>(index) >= nodes_.size())
            return S_FALSE;
        *node = wrapNode(document_, nodes_[static_cast<size_t>(index)]);
        return *node ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE get_length(LONG* length) override {
        if (!length)
            return E_INVALIDARG;
        *length = static_cast<LONG>(nodes_.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE nextNode(IXMLDOMNode** node) override {
        // The position moves only on success, so a failed allocation does not skip a node. With
        // two nodes, next_ goes 0, 1, 2 and then stays at 2, answering S_FALSE until reset.
        HRESULT result = get_item(next_, node);
        if (result == S_OK)
            ++next_;
        return result;
    }
    HRESULT STDMETHODCALLTYPE reset() override {
        next_ = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE removeAll() override {
        for (xmlNodePtr node : nodes_) {
            // A node without a parent is already out of the tree, for instance after an earlier
            // removeAll, and must not be detached twice.
            if (node->type == XML_DOCUMENT_NODE || !node->parent)
                continue;
            xmlUnlinkNode(node);
            // nodes_ is left alone, so length and items still answer for the removed nodes.
            document_->state().detach(node);
        }
        return S_OK;
    }

  private:
    Document* document_;
    std::vector<xmlNodePtr> nodes_;
    LONG next_ = 0;
    std::atomic<ULONG> references_{1};
};

// An element's namespace declarations, then its attributes, read live.
class AttributeMap final : public IXMLDOMNamedNodeMap {
  public:
    // The element pointer is raw; the reference on the document stands in for ownership of it.
    AttributeMap(Document* document, xmlNodePtr element) : document_(document), element_(element) {
        document_->AddRef();
    }
    ~AttributeMap() { document_->Release(); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IXMLDOMNamedNodeMap) {
            *object = static_cast<IXMLDOMNamedNodeMap*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE get_item(LONG index, IXMLDOMNode** node) override {
        if (!node)
            return E_INVALIDARG;
        *node = nullptr;
        if (index < 0)
            return S_FALSE;
        // One index counts down across both lists. With two declarations and three attributes,
        // index 3 leaves this loop as 1, passes the first attribute and reaches 0 at the second;
        // index 5 runs off the end and gives S_FALSE.
        for (xmlNsPtr ns = element_->nsDef; ns; ns = ns->next, --index) {
            if (index == 0) {
                *node = new (std::nothrow) NamespaceDeclaration(document_, element_, ns);
                return *node ? S_OK : E_OUTOFMEMORY;
            }
        }
        for (xmlAttrPtr a = element_->properties; a; a = a->next, --index) {
            if (index == 0) {
                *node = wrapNode(document_, reinterpret_cast<xmlNodePtr>(a));
                return *node ? S_OK : E_OUTOFMEMORY;
            }
        }
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_length(LONG* length) override {
        if (!length)
            return E_INVALIDARG;
        // Must count the same two lists that get_item walks, or a loop up to length would miss
        // entries or run past them.
        LONG count = 0;
        for (xmlNsPtr ns = element_->nsDef; ns; ns = ns->next)
            ++count;
        for (xmlAttrPtr a = element_->properties; a; a = a->next)
            ++count;
        *length = count;
        return S_OK;
    }

  private:
    Document* document_;
    xmlNodePtr element_;
    std::atomic<ULONG> references_{1};
};

}  // namespace

// An element without attributes still gets a map, of length 0. Other kinds get null and S_FALSE.
template <typename I>
HRESULT NodeObject<I>::get_attributes(IXMLDOMNamedNodeMap** attributes) {
    if (!attributes)
        return E_INVALIDARG;
    *attributes = nullptr;
    if (node_->type != XML_ELEMENT_NODE)
        return S_FALSE;
    *attributes = new (std::nothrow) AttributeMap(document_, node_);
    return *attributes ? S_OK : E_OUTOFMEMORY;
}

// Moves or inserts the child as the last one. Each refusal comes before the first change to the
// tree, so a failed call leaves both nodes where they were.
template <typename I>
HRESULT NodeObject<I>::appendChild(IXMLDOMNode* child, IXMLDOMNode** appended) {
    if (appended)
        *appended = nullptr;
    Document* owner = nullptr;
    xmlNodePtr node = child ? nodeOf(child, &owner) : nullptr;
    if (!node)
        return E_INVALIDARG;
    bool container = node_->type == XML_ELEMENT_NODE || node_->type == XML_DOCUMENT_NODE ||
                     node_->type == XML_DOCUMENT_FRAG_NODE;
    // Both nodes must belong to this document and its current tree. Attributes are set through
    // setAttributeNode, and the ancestor check also covers appending a node to itself.
    if (!container || owner != document_ || node->doc != node_->doc ||
        node->type == XML_ATTRIBUTE_NODE || node->type == XML_DOCUMENT_NODE ||
        isAncestorOrSelf(node, node_))
        return E_FAIL;
    // A document has a single root element; comments and processing instructions can still be
    // added beside it.
    if (node_->type == XML_DOCUMENT_NODE && node->type == XML_ELEMENT_NODE &&
        xmlDocGetRootElement(reinterpret_cast<xmlDocPtr>(node_)))
        return E_FAIL;
    // linkLast overwrites the link fields, so the old parent and siblings have to be repaired
    // first.
    if (node->parent)
        xmlUnlinkNode(node);
    // Linked before namespaces are reconciled, since the declarations in scope are found by
    // climbing from the child through its new parent.
    linkLast(node_, node);
    // Drops the child's own declarations that the new parent already has in scope (libxml2's
    // option 1, "remove redundant", which its headers do not name).
    if (node->type == XML_ELEMENT_NODE)
        xmlDOMWrapReconcileNamespaces(nullptr, node, 1);
    // The caller gets the object it passed in, with a reference of its own, not a second wrapper.
    if (appended) {
        child->AddRef();
        *appended = child;
    }
    return S_OK;
}

template <typename I>
HRESULT NodeObject<I>::selectNodes(BSTR query, IXMLDOMNodeList** nodes) {
    if (!nodes)
        return E_INVALIDARG;
    *nodes = nullptr;
    std::vector<xmlNodePtr> selected;
    // When selectFrom succeeds without a match, the caller gets a list of length 0 and S_OK. On
    // failure the list stays null.
    if (!selectFrom(document_, node_, query, selected))
        return E_FAIL;
    *nodes = new (std::nothrow) Selection(document_, std::move(selected));
    return *nodes ? S_OK : E_OUTOFMEMORY;
}

// The document is its own wrapper and gains a reference; other nodes get a new object per call, so
// comparing interface pointers does not tell whether two wrappers mean the same node. Null means a
// null node or a failed allocation.
IXMLDOMNode* wrapNode(Document* document, xmlNodePtr node) {
    if (!node)
        return nullptr;
    switch (node->type) {
        case XML_DOCUMENT_NODE:
            document->AddRef();
            return document;
        case XML_ELEMENT_NODE:
            return new (std::nothrow) Element(document, node);
        case XML_ATTRIBUTE_NODE:
            return new (std::nothrow) Attribute(document, node);
        case XML_PI_NODE:
            return new (std::nothrow) ProcessingInstruction(document, node);
        default:
            return new (std::nothrow) PlainNode(document, node);
    }
}

// The wrapper classes have different template bases, so each is tried in turn. Other objects,
// NamespaceDeclaration or a foreign implementation among them, give null and leave *document
// untouched. A new class made by wrapNode needs a branch here too, or its objects can't be
// appended.
xmlNodePtr nodeOf(IXMLDOMNode* node, Document** document) {
    auto answer = [document](auto* object) {
        if (document)
            *document = object->document();
        return object->node();
    };
    if (auto* plain = dynamic_cast<PlainNode*>(node))
        return answer(plain);
    if (auto* element = dynamic_cast<Element*>(node))
        return answer(element);
    if (auto* attribute = dynamic_cast<Attribute*>(node))
        return answer(attribute);
    if (auto* instruction = dynamic_cast<ProcessingInstruction*>(node))
        return answer(instruction);
    if (auto* doc = dynamic_cast<Document*>(node)) {
        if (document)
            *document = doc;
        // An xmlDoc starts with the same fields as an xmlNode, type included, so it can pass as
        // one as long as the type is checked before other fields are read.
        return reinterpret_cast<xmlNodePtr>(doc->state().tree());
    }
    return nullptr;
}

// get_attributes, appendChild and selectNodes have their bodies here, out of reach of code that
// includes just the header. The instantiation emits them for Document's base; the other bases are
// instantiated by the classes above.
template class NodeObject<IXMLDOMDocument2>;

}  // namespace platform::msxml
