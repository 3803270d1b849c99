// The XML DOM of the stand-in machine: the document class CLSID_DOMDocument60 with XPath
// selections. Only what the driver calls is declared. Interfaces are our own declarations
// with the platform's interface ids; every interface pointer handed out carries one reference.
#pragma once

#include <oleauto.h>
#include <unknwn.h>

typedef enum tagDOMNodeType {
    NODE_INVALID = 0,
    NODE_ELEMENT = 1,
    NODE_ATTRIBUTE = 2,
    NODE_TEXT = 3,
    NODE_CDATA_SECTION = 4,
    NODE_ENTITY_REFERENCE = 5,
    NODE_ENTITY = 6,
    NODE_PROCESSING_INSTRUCTION = 7,
    NODE_COMMENT = 8,
    NODE_DOCUMENT = 9,
    NODE_DOCUMENT_TYPE = 10,
    NODE_DOCUMENT_FRAGMENT = 11,
    NODE_NOTATION = 12,
} DOMNodeType;

class IXMLDOMNodeList;
class IXMLDOMNamedNodeMap;
class IXMLDOMElement;
class IXMLDOMAttribute;
class IXMLDOMProcessingInstruction;

// Texts answered through BSTR* belong to the caller (SysFreeString). A query that finds
// nothing answers S_FALSE with a null result.
class IXMLDOMNode : public IUnknown {
  public:
    virtual HRESULT STDMETHODCALLTYPE get_nodeName(BSTR* name) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_nodeValue(VARIANT* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_nodeValue(VARIANT value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_nodeType(DOMNodeType* type) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_parentNode(IXMLDOMNode** parent) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_attributes(IXMLDOMNamedNodeMap** attributes) = 0;
    virtual HRESULT STDMETHODCALLTYPE appendChild(IXMLDOMNode* child, IXMLDOMNode** appended) = 0;
    virtual HRESULT STDMETHODCALLTYPE hasChildNodes(VARIANT_BOOL* has) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_nodeTypeString(BSTR* type) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_text(BSTR* text) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_text(BSTR text) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_xml(BSTR* xml) = 0;
    virtual HRESULT STDMETHODCALLTYPE selectNodes(BSTR query, IXMLDOMNodeList** nodes) = 0;
    virtual HRESULT STDMETHODCALLTYPE selectSingleNode(BSTR query, IXMLDOMNode** node) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_namespaceURI(BSTR* uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_prefix(BSTR* prefix) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_baseName(BSTR* name) = 0;

  protected:
    ~IXMLDOMNode() = default;
};

class IXMLDOMAttribute : public IXMLDOMNode {
  public:
    virtual HRESULT STDMETHODCALLTYPE get_value(VARIANT* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_value(VARIANT value) = 0;

  protected:
    ~IXMLDOMAttribute() = default;
};

class IXMLDOMElement : public IXMLDOMNode {
  public:
    virtual HRESULT STDMETHODCALLTYPE getAttribute(BSTR name, VARIANT* value) = 0;
    // Replaces an attribute of the same name; the replaced one is answered when asked for.
    virtual HRESULT STDMETHODCALLTYPE setAttributeNode(IXMLDOMAttribute* attribute,
                                                       IXMLDOMAttribute** replaced) = 0;

  protected:
    ~IXMLDOMElement() = default;
};

class IXMLDOMProcessingInstruction : public IXMLDOMNode {
  protected:
    ~IXMLDOMProcessingInstruction() = default;
};

class IXMLDOMNodeList : public IUnknown {
  public:
    virtual HRESULT STDMETHODCALLTYPE get_item(LONG index, IXMLDOMNode** node) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_length(LONG* length) = 0;
    virtual HRESULT STDMETHODCALLTYPE nextNode(IXMLDOMNode** node) = 0;
    virtual HRESULT STDMETHODCALLTYPE reset() = 0;

  protected:
    ~IXMLDOMNodeList() = default;
};

// The node list that selectNodes answers.
class IXMLDOMSelection : public IXMLDOMNodeList {
  public:
    // Removes every selected node from its parent.
    virtual HRESULT STDMETHODCALLTYPE removeAll() = 0;

  protected:
    ~IXMLDOMSelection() = default;
};

// An element's attributes, namespace declarations included (as "xmlns" attributes).
class IXMLDOMNamedNodeMap : public IUnknown {
  public:
    virtual HRESULT STDMETHODCALLTYPE get_item(LONG index, IXMLDOMNode** node) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_length(LONG* length) = 0;

  protected:
    ~IXMLDOMNamedNodeMap() = default;
};

class IXMLDOMDocument : public IXMLDOMNode {
  public:
    virtual HRESULT STDMETHODCALLTYPE get_documentElement(IXMLDOMElement** element) = 0;
    virtual HRESULT STDMETHODCALLTYPE createProcessingInstruction(
        BSTR target, BSTR data, IXMLDOMProcessingInstruction** instruction) = 0;
    // type: NODE_ELEMENT or NODE_ATTRIBUTE as a number, or "element" / "attribute".
    virtual HRESULT STDMETHODCALLTYPE createNode(VARIANT type, BSTR name, BSTR namespaceURI,
                                                 IXMLDOMNode** node) = 0;
    // A file path. A document with a document type declaration is refused; entities are not
    // substituted and nothing is fetched from the network.
    virtual HRESULT STDMETHODCALLTYPE load(VARIANT source, VARIANT_BOOL* loaded) = 0;
    virtual HRESULT STDMETHODCALLTYPE loadXML(BSTR xml, VARIANT_BOOL* loaded) = 0;
    // A file path.
    virtual HRESULT STDMETHODCALLTYPE save(VARIANT destination) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_preserveWhiteSpace(VARIANT_BOOL* preserve) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_preserveWhiteSpace(VARIANT_BOOL preserve) = 0;

  protected:
    ~IXMLDOMDocument() = default;
};

// Properties: "SelectionLanguage" ("XPath") and "SelectionNamespaces" (xmlns attributes
// separated by blanks, the prefixes XPath expressions may use).
class IXMLDOMDocument2 : public IXMLDOMDocument {
  public:
    virtual HRESULT STDMETHODCALLTYPE setProperty(BSTR name, VARIANT value) = 0;
    virtual HRESULT STDMETHODCALLTYPE getProperty(BSTR name, VARIANT* value) = 0;

  protected:
    ~IXMLDOMDocument2() = default;
};

// {2933BF80-7B36-11D2-B20E-00C04F983E60}
constexpr IID IID_IXMLDOMNode = {
    0x2933BF80, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
constexpr IID IID_IXMLDOMDocument = {
    0x2933BF81, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
constexpr IID IID_IXMLDOMNodeList = {
    0x2933BF82, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
constexpr IID IID_IXMLDOMNamedNodeMap = {
    0x2933BF83, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
constexpr IID IID_IXMLDOMAttribute = {
    0x2933BF85, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
constexpr IID IID_IXMLDOMElement = {
    0x2933BF86, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
constexpr IID IID_IXMLDOMProcessingInstruction = {
    0x2933BF89, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
constexpr IID IID_IXMLDOMDocument2 = {
    0x2933BF95, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
// {AA634FC7-5888-44A7-A257-3A47150D3A0E}
constexpr IID IID_IXMLDOMSelection = {
    0xAA634FC7, 0x5888, 0x44A7, {0xA2, 0x57, 0x3A, 0x47, 0x15, 0x0D, 0x3A, 0x0E}};
// {88D96A05-F192-11D4-A65F-0040963251E5}
constexpr CLSID CLSID_DOMDocument60 = {
    0x88D96A05, 0xF192, 0x11D4, {0xA6, 0x5F, 0x00, 0x40, 0x96, 0x32, 0x51, 0xE5}};
