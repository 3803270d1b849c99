/*
 * Wraps one MSXML document and turns COM results into plain booleans and references that may be
 * empty. The document must first come from create or hold, and it is then kept until destruction.
 * Edits follow one path: an XPath selection finds the place, createNode makes a detached node, and
 * that node is hung on what was found. A node list can also be read through a cursor, which the
 * object keeps itself.
 */
#include "driver/ui/mono/ddi/interface/DomDocument.h"

#include <combaseapi.h>

#include "driver/ui/mono/ddi/interface/BadAllocation.h"
#include "driver/ui/mono/ddi/interface/BstrText.h"

namespace {

constexpr int kElement = NODE_ELEMENT;
constexpr int kAttribute = NODE_ATTRIBUTE;

// Sets a new attribute's value and hangs it on the element.
bool attachAttribute(IXMLDOMElement* element, IXMLDOMNode* made, const std::string& value) {
    // The value can be set only through the attribute interface, so a node of another kind ends
    // here with false.
    ComRef<IXMLDOMAttribute> attribute = queryAs<IXMLDOMAttribute>(made, IID_IXMLDOMAttribute);
    if (!attribute)
        return false;
    BstrText text(value);
    if (attribute->put_value(text.variant()) != S_OK)
        return false;
    // The null second argument declines the attribute that was replaced, if the element already
    // had one of that name.
    return element->setAttributeNode(attribute.get(), nullptr) == S_OK;
}

}  // namespace

DomDocument::~DomDocument() {
    // The cursor and the document hold COM references, which must be released before
    // CoUninitialize; afterwards their code may already be unloaded.
    cursor_.reset();
    document_.reset();
    if (comInitialised_)
        CoUninitialize();
}

bool DomDocument::create() {
    if (document_)
        return false;
    // The flag keeps a repeated create, after a failed one, from initialising COM again, so the
    // destructor's single CoUninitialize matches a single S_OK.
    if (!comInitialised_)
        comInitialised_ = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED) == S_OK;
    return CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_ALL, IID_IXMLDOMDocument2,
                            reinterpret_cast<void**>(document_.out())) == S_OK;
}

bool DomDocument::hold(IXMLDOMDocument2* document) {
    if (document_ || !document)
        return false;
    // This reference belongs to document_, which gives it up in the destructor; the caller's own
    // reference is untouched. COM is not initialised here, as a caller with a document has already
    // done so.
    document->AddRef();
    document_.reset(document);
    return true;
}

bool DomDocument::setPreserveWhiteSpace() {
    try {
        return document_ && document_->put_preserveWhiteSpace(VARIANT_TRUE) == S_OK;
    } catch (...) {
        return false;
    }
}

bool DomDocument::setProperty(const char* name, const std::string& value) {
    if (!document_)
        return false;
    BstrText property(name);
    BstrText text(value);
    return document_->setProperty(property.get(), text.variant()) == S_OK;
}

bool DomDocument::useXPath() {
    // MSXML 6 starts with XPath, but a document taken by hold may come from MSXML 3, whose default
    // is the older XSLPattern language.
    return setProperty("SelectionLanguage", "XPath");
}

// The text is a list of declarations separated by spaces, such as xmlns:p='urn:a'. A prefix
// missing from it makes the selection fail, and in XPath an unprefixed name matches only nodes
// without a namespace.
bool DomDocument::setSelectionNamespaces(const std::string& text) {
    return setProperty("SelectionNamespaces", text);
}

ComRef<IXMLDOMNode> DomDocument::selectSingleNode(const std::string& xpath) {
    ComRef<IXMLDOMNode> node;
    if (!document_ || xpath.empty())
        return node;
    BstrText query(xpath);
    // MSXML answers S_FALSE when nothing matches, so no match and a bad query both end as an empty
    // reference.
    if (document_->selectSingleNode(query.get(), node.out()) != S_OK)
        node.reset();
    return node;
}

ComRef<IXMLDOMNodeList> DomDocument::selectNodes(const std::string& xpath) {
    ComRef<IXMLDOMNodeList> nodes;
    if (!document_ || xpath.empty())
        return nodes;
    BstrText query(xpath);
    // Unlike the single selection, no match is S_OK with a list of length 0. An empty reference
    // therefore means that the query failed or could not be made.
    if (document_->selectNodes(query.get(), nodes.out()) != S_OK)
        nodes.reset();
    return nodes;
}

NodeCursor* DomDocument::selectCursor(const std::string& xpath) {
    ComRef<IXMLDOMNodeList> nodes = selectNodes(xpath);
    if (!nodes)
        return nullptr;
    auto cursor = std::make_unique<NodeCursor>(nodes.release());
    cursor->reset();
    // This destroys the previous cursor, so pointers from earlier calls become invalid. When the
    // selection fails, the function has returned before this point and the old cursor stays.
    cursor_ = std::move(cursor);
    return cursor_.get();
}

ComRef<IXMLDOMNode> DomDocument::createNode(const std::string& name,
                                            const std::string& namespaceUri, int type) {
    ComRef<IXMLDOMNode> node;
    if (!document_)
        return node;
    VARIANT kind;
    VariantInit(&kind);
    kind.vt = VT_I4;
    kind.lVal = type;
    BstrText nodeName(name);
    BstrText uri(namespaceUri);
    // The new node belongs to the document but has no place in its tree until a caller attaches
    // it. Its namespace is fixed here and cannot be changed later.
    if (document_->createNode(kind, nodeName.get(), uri.get(), node.out()) != S_OK)
        node.reset();
    return node;
}

bool DomDocument::appendProcessingInstruction(const std::string& target, const std::string& data) {
    if (!document_)
        return false;
    BstrText name(target);
    BstrText content(data);
    ComRef<IXMLDOMProcessingInstruction> instruction;
    if (document_->createProcessingInstruction(name.get(), content.get(), instruction.out()) !=
        S_OK)
        return false;
    // The instruction goes after everything the document already has, so an XML declaration must
    // be added before the document element.
    return document_->appendChild(instruction.get(), nullptr) == S_OK;
}

ComRef<IXMLDOMNode> DomDocument::parentForAppend(const std::string& parentXPath) {
    ComRef<IXMLDOMNode> root = selectSingleNode("/*");
    // A document can have one top element. On an empty document "/" selects the document node and
    // an element "a" can go in; a second append to "/" gets no parent and fails, while "/a" still
    // works as a parent.
    if (parentXPath == "/" && root)
        return ComRef<IXMLDOMNode>();
    return selectSingleNode(parentXPath);
}

bool DomDocument::appendElement(const std::string& parentXPath, const std::string& name,
                                const std::string& namespaceUri) {
    try {
        ComRef<IXMLDOMNode> parent = parentForAppend(parentXPath);
        if (!parent)
            return false;
        ComRef<IXMLDOMNode> element = createNode(name, namespaceUri, kElement);
        return element && parent->appendChild(element.get(), nullptr) == S_OK;
    } catch (...) {
        return false;
    }
}

bool DomDocument::appendElementWithAttribute(const std::string& parentXPath,
                                             const std::string& name,
                                             const std::string& attributeName,
                                             const std::string& attributeValue,
                                             const std::string& namespaceUri) {
    try {
        ComRef<IXMLDOMNode> parent = parentForAppend(parentXPath);
        if (!parent)
            return false;
        ComRef<IXMLDOMNode> made = createNode(name, namespaceUri, kElement);
        ComRef<IXMLDOMElement> element = queryAs<IXMLDOMElement>(made.get(), IID_IXMLDOMElement);
        if (!element)
            return false;
        ComRef<IXMLDOMNode> attribute = createNode(attributeName, std::string(), kAttribute);
        // The result is ignored on purpose, as the element is wanted even without its attribute.
        // Both made and element refer to the same node, so the append below brings the attribute
        // along.
        if (attribute)
            attachAttribute(element.get(), attribute.get(), attributeValue);
        return parent->appendChild(made.get(), nullptr) == S_OK;
    } catch (...) {
        return false;
    }
}

bool DomDocument::setAttribute(const std::string& xpath, const std::string& name,
                               const std::string& value, const std::string& namespaceUri) {
    ComRef<IXMLDOMNode> node = selectSingleNode(xpath);
    // The XPath may select a text or an attribute node, which has no element interface; the answer
    // is then false.
    ComRef<IXMLDOMElement> element = queryAs<IXMLDOMElement>(node.get(), IID_IXMLDOMElement);
    if (!element)
        return false;
    ComRef<IXMLDOMNode> attribute = createNode(name, namespaceUri, kAttribute);
    return attribute && attachAttribute(element.get(), attribute.get(), value);
}

bool DomDocument::setText(const std::string& xpath, const std::string& text) {
    ComRef<IXMLDOMNode> node = selectSingleNode(xpath);
    if (!node)
        return false;
    BstrText content(text);
    return node->put_text(content.get()) == S_OK;
}

bool DomDocument::removeAll(const std::string& xpath) {
    ComRef<IXMLDOMNodeList> nodes = selectNodes(xpath);
    // The list from selectNodes also offers the selection interface, which removes all matches in
    // one call, with no loop over a list whose nodes are leaving the tree.
    ComRef<IXMLDOMSelection> selection =
        queryAs<IXMLDOMSelection>(nodes.get(), IID_IXMLDOMSelection);
    return selection && selection->removeAll() == S_OK;
}

bool DomDocument::save(const std::string& filePath) {
    if (!document_ || filePath.empty())
        return false;
    BstrText path(filePath);
    // MSXML accepts several kinds of target in this variant; a string means a file path, and an
    // existing file is overwritten.
    return document_->save(path.variant()) == S_OK;
}
