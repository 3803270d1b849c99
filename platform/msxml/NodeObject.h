// The node operations every node kind shares, over the interface I the kind hands out.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "platform/core/text.h"
#include "platform/msxml/DomNodes.h"

namespace platform::msxml {

// The operations every node kind shares, over the interface I the kind hands out.
template <typename I>
class NodeObject : public I {
  public:
    // The reference keeps the document, and with it the tree node_ points into, alive as long as
    // this object. An object that is its own document takes none, because a reference on itself
    // would keep its count from ever reaching zero. The casts to void* allow comparing the
    // addresses while Document is only declared.
    NodeObject(Document* document, xmlNodePtr node) : document_(document), node_(node) {
        if (document_ && static_cast<void*>(document_) != static_cast<void*>(this))
            addRefDocument(document_);
    }
    // Gives back the reference under the same test the constructor used. Virtual because Release
    // deletes through this class, and the destructors of the derived kinds must run too.
    virtual ~NodeObject() {
        if (document_ && static_cast<void*>(document_) != static_cast<void*>(this))
            releaseDocument(document_);
    }
    NodeObject(const NodeObject&) = delete;
    NodeObject& operator=(const NodeObject&) = delete;

    xmlNodePtr node() const { return node_; }
    Document* document() const { return document_; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IXMLDOMNode || answers(iid)) {
            *object = static_cast<I*>(this);
            this->AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is kept in a local because the member is gone once the object has deleted
        // itself.
        ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE get_nodeName(BSTR* name) override {
        switch (node_->type) {
            case XML_ELEMENT_NODE:
            case XML_ATTRIBUTE_NODE:
                return answerText(qualified(node_->name, node_->ns), name);
            case XML_PI_NODE:
                return answerText(wideOf(node_->name), name);
            case XML_TEXT_NODE:
                return answerText(L"#text", name);
            case XML_CDATA_SECTION_NODE:
                return answerText(L"#cdata-section", name);
            case XML_COMMENT_NODE:
                return answerText(L"#comment", name);
            case XML_DOCUMENT_NODE:
                return answerText(L"#document", name);
            case XML_DOCUMENT_FRAG_NODE:
                return answerText(L"#document-fragment", name);
            default:
                return answerText(wideOf(node_->name), name);
        }
    }
    HRESULT STDMETHODCALLTYPE get_nodeValue(VARIANT* value) override {
        if (!value)
            return E_INVALIDARG;
        // VariantInit overwrites without freeing, so a value the caller's variant still held is
        // not released here.
        VariantInit(value);
        if (!hasValue(node_->type)) {
            value->vt = VT_NULL;
            return S_FALSE;
        }
        value->vt = VT_BSTR;
        return answerText(contentOf(node_), &value->bstrVal);
    }
    HRESULT STDMETHODCALLTYPE put_nodeValue(VARIANT value) override {
        // The kind is tested before the variant, so an element answers E_FAIL whatever value is
        // passed. Values are not converted: a VT_I4 gives E_INVALIDARG.
        if (!hasValue(node_->type))
            return E_FAIL;
        if (value.vt != VT_BSTR)
            return E_INVALIDARG;
        return setTextOf(stateOf(document_), node_, utf8Of(value.bstrVal));
    }
    HRESULT STDMETHODCALLTYPE get_nodeType(DOMNodeType* type) override {
        if (!type)
            return E_INVALIDARG;
        *type = domTypeOf(node_->type);
        return S_OK;
    }
    // libxml2 stores an attribute's owner element in its parent field, but in the DOM an attribute
    // has no parent, so it answers null and S_FALSE, as a node without a parent does.
    HRESULT STDMETHODCALLTYPE get_parentNode(IXMLDOMNode** parent) override {
        if (!parent)
            return E_INVALIDARG;
        *parent = node_->type == XML_ATTRIBUTE_NODE ? nullptr : wrapNode(document_, node_->parent);
        return *parent ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_attributes(IXMLDOMNamedNodeMap** attributes) override;
    HRESULT STDMETHODCALLTYPE appendChild(IXMLDOMNode* child, IXMLDOMNode** appended) override;
    HRESULT STDMETHODCALLTYPE hasChildNodes(VARIANT_BOOL* has) override {
        if (!has)
            return E_INVALIDARG;
        *has = node_->children ? VARIANT_TRUE : VARIANT_FALSE;
        return node_->children ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_nodeTypeString(BSTR* type) override {
        return answerText(typeStringOf(node_->type), type);
    }
    HRESULT STDMETHODCALLTYPE get_text(BSTR* text) override {
        return answerText(contentOf(node_), text);
    }
    // Unlike put_nodeValue this does not ask hasValue, so an element takes it too and has its
    // children replaced by the text.
    HRESULT STDMETHODCALLTYPE put_text(BSTR text) override {
        return setTextOf(stateOf(document_), node_, utf8Of(text));
    }
    HRESULT STDMETHODCALLTYPE get_xml(BSTR* xml) override {
        return answerText(fromUtf8(serialise(stateOf(document_), node_)), xml);
    }
    HRESULT STDMETHODCALLTYPE selectNodes(BSTR query, IXMLDOMNodeList** nodes) override;
    // Takes the first node in the order selectFrom gives. A rejected query is E_FAIL, no match is
    // S_FALSE, and both leave null in the result.
    HRESULT STDMETHODCALLTYPE selectSingleNode(BSTR query, IXMLDOMNode** node) override {
        if (!node)
            return E_INVALIDARG;
        *node = nullptr;
        std::vector<xmlNodePtr> selected;
        if (!selectFrom(document_, node_, query, selected))
            return E_FAIL;
        if (selected.empty())
            return S_FALSE;
        *node = wrapNode(document_, selected.front());
        return *node ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE get_namespaceURI(BSTR* uri) override {
        // The kind is tested before ns is read: libxml2's document struct shares only its leading
        // fields with a node and has no ns there.
        bool named = node_->type == XML_ELEMENT_NODE || node_->type == XML_ATTRIBUTE_NODE;
        return answerText(named && node_->ns ? wideOf(node_->ns->href) : std::wstring(), uri);
    }
    HRESULT STDMETHODCALLTYPE get_prefix(BSTR* prefix) override {
        bool named = node_->type == XML_ELEMENT_NODE || node_->type == XML_ATTRIBUTE_NODE;
        return answerText(named && node_->ns ? wideOf(node_->ns->prefix) : std::wstring(), prefix);
    }
    // libxml2 keeps the local part in name and the prefix in ns, so psf:Feature answers Feature.
    // An instruction answers its target.
    HRESULT STDMETHODCALLTYPE get_baseName(BSTR* name) override {
        bool named = node_->type == XML_ELEMENT_NODE || node_->type == XML_ATTRIBUTE_NODE ||
                     node_->type == XML_PI_NODE;
        return answerText(named ? wideOf(node_->name) : std::wstring(), name);
    }

  protected:
    // A kind overrides this to add the ids of its own interfaces to the two QueryInterface knows.
    virtual bool answers(REFIID) const { return false; }
    // Only swaps the pointer: the former node is neither detached nor freed, and the document
    // reference stays as it is.
    void setNode(xmlNodePtr node) { node_ = node; }

  private:
    Document* document_;
    xmlNodePtr node_;
    // Starts at one, which belongs to the creator, so a new object is handed out without a further
    // AddRef.
    std::atomic<ULONG> references_{1};
};

}  // namespace platform::msxml
