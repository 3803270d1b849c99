// The XML DOM's document object: parsing, saving, node creation and the selection
// properties, over one libxml2 tree.
#pragma once

#include "platform/msxml/NodeObject.h"

namespace platform::msxml {

class Document final : public NodeObject<IXMLDOMDocument2> {
  public:
    // Null when the empty tree cannot be made.
    static Document* create();

    DocumentState& state() { return state_; }

    HRESULT STDMETHODCALLTYPE get_documentElement(IXMLDOMElement** element) override;
    HRESULT STDMETHODCALLTYPE createProcessingInstruction(
        BSTR target, BSTR data, IXMLDOMProcessingInstruction** instruction) override;
    HRESULT STDMETHODCALLTYPE createNode(VARIANT type, BSTR name, BSTR namespaceURI,
                                         IXMLDOMNode** node) override;
    HRESULT STDMETHODCALLTYPE load(VARIANT source, VARIANT_BOOL* loaded) override;
    HRESULT STDMETHODCALLTYPE loadXML(BSTR xml, VARIANT_BOOL* loaded) override;
    HRESULT STDMETHODCALLTYPE save(VARIANT destination) override;
    HRESULT STDMETHODCALLTYPE get_preserveWhiteSpace(VARIANT_BOOL* preserve) override;
    HRESULT STDMETHODCALLTYPE put_preserveWhiteSpace(VARIANT_BOOL preserve) override;
    HRESULT STDMETHODCALLTYPE setProperty(BSTR name, VARIANT value) override;
    HRESULT STDMETHODCALLTYPE getProperty(BSTR name, VARIANT* value) override;

  protected:
    bool answers(REFIID iid) const override {
        return iid == IID_IXMLDOMDocument || iid == IID_IXMLDOMDocument2;
    }

  private:
    explicit Document(xmlDocPtr tree);
    // Parses the bytes (forced to UTF-8 when given) and takes the tree; false leaves the
    // document as it was.
    bool parse(const std::string& bytes, const char* encoding);

    DocumentState state_;
};

}  // namespace platform::msxml
