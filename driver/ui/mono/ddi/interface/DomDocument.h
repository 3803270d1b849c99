// One XML DOM document and the XPath selections and edits the ticket scripts make on it.
// Texts are narrow, in the ANSI code page. Every operation answers false, null or an empty
// result when no document is held or the XPath text is empty; a COM call that fails does the
// same. Used only on the thread that made or attached the document.
#pragma once

#include <msxml6.h>

#include <memory>
#include <string>

#include "driver/ui/mono/ddi/interface/ComRef.h"
#include "driver/ui/mono/ddi/interface/NodeCursor.h"

class DomDocument {
  public:
    DomDocument() = default;
    ~DomDocument();
    DomDocument(const DomDocument&) = delete;
    DomDocument& operator=(const DomDocument&) = delete;

    // A new empty document (COM initialised for the thread as a single-threaded apartment
    // first); false when one is already held.
    bool create();
    // Holds one more reference to the caller's document; false when one is already held.
    bool hold(IXMLDOMDocument2* document);
    IXMLDOMDocument2* get() const { return document_.get(); }

    bool setPreserveWhiteSpace();
    bool useXPath();
    bool setSelectionNamespaces(const std::string& text);

    // The caller owns the answered reference.
    ComRef<IXMLDOMNode> selectSingleNode(const std::string& xpath);
    ComRef<IXMLDOMNodeList> selectNodes(const std::string& xpath);
    // A cursor, after its reset, that replaces the previous one; owned by the holder.
    NodeCursor* selectCursor(const std::string& xpath);
    // type: 1 element, 2 attribute.
    ComRef<IXMLDOMNode> createNode(const std::string& name, const std::string& namespaceUri,
                                   int type);

    bool appendProcessingInstruction(const std::string& target, const std::string& data);
    // "/" as the parent makes the document element, when there is none yet.
    bool appendElement(const std::string& parentXPath, const std::string& name,
                       const std::string& namespaceUri);
    // The attribute has no namespace; when it cannot be made the element goes in without it.
    bool appendElementWithAttribute(const std::string& parentXPath, const std::string& name,
                                    const std::string& attributeName,
                                    const std::string& attributeValue,
                                    const std::string& namespaceUri);
    // On the first element selected; replaces an attribute of the same name.
    bool setAttribute(const std::string& xpath, const std::string& name, const std::string& value,
                      const std::string& namespaceUri);
    // Replaces the first selected node's children with the text.
    bool setText(const std::string& xpath, const std::string& text);
    // Removes every selected node from its parent; true when nothing is selected.
    bool removeAll(const std::string& xpath);
    bool save(const std::string& filePath);

  private:
    // The parent for a new element, or empty: "/" only while the document has no element.
    ComRef<IXMLDOMNode> parentForAppend(const std::string& parentXPath);
    bool setProperty(const char* name, const std::string& value);

    ComRef<IXMLDOMDocument2> document_;
    bool comInitialised_ = false;
    std::unique_ptr<NodeCursor> cursor_;
};
