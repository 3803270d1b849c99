// The XML DOM's document over libxml2. Documents come from applications, so the parser
// refuses a document type declaration (no entity can be declared, so none is expanded),
// substitutes nothing and never touches the network; files are read and written through the
// platform's own file calls.
#include "platform/msxml/DomDocument.h"

#include <libxml/parser.h>
#include <libxml/xmlsave.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <fileapi.h>
#include <handleapi.h>

#include <cwctype>
#include <mutex>
#include <new>

#include "platform/msxml/DomDocumentClass.h"

namespace platform::msxml {

void addRefDocument(Document* document) {
    document->AddRef();
}

void releaseDocument(Document* document) {
    document->Release();
}

DocumentState& stateOf(Document* document) {
    return document->state();
}

// Frees the three things the state owns: detached nodes, trees replaced by later loads, and the
// current tree.
DocumentState::~DocumentState() {
    // Only detached roots are freed: a detached node inside another detached subtree goes
    // with its root. Freeing uses the tree's dictionary, so trees go last.
    std::vector<xmlNodePtr> roots;
    // Roots are gathered before anything is freed, since reading the parent of a node that went
    // with its root would touch freed memory. If detached A contains detached B, only A is listed,
    // and freeing A takes B along once.
    for (xmlNodePtr node : detached_) {
        if (!node->parent)
            roots.push_back(node);
    }
    for (xmlNodePtr node : roots) {
        // An attribute is an xmlAttr, a different structure from xmlNode, and has its own free
        // function.
        if (node->type == XML_ATTRIBUTE_NODE)
            xmlFreeProp(reinterpret_cast<xmlAttrPtr>(node));
        else
            xmlFreeNode(node);
    }
    for (xmlDocPtr tree : retired_)
        xmlFreeDoc(tree);
    if (tree_)
        xmlFreeDoc(tree_);
}

// The old tree is kept until the destructor runs, because node objects handed out earlier may
// still point into it. The first call, from the constructor, finds no tree to retire.
void DocumentState::replaceTree(xmlDocPtr tree) {
    if (tree_)
        retired_.push_back(tree_);
    tree_ = tree;
}

namespace {

void initialiseOnce() {
    // The flag is shared by all threads, so callers that arrive together wait until the one
    // initialisation is finished.
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

#if LIBXML_VERSION >= 21200
// From libxml2 2.12 the handler takes a const error, so the signature has to follow the library
// version. It discards XPath errors that would otherwise be printed.
void silentStructured(void*, const xmlError*) {}
#else
void silentStructured(void*, xmlErrorPtr) {}
#endif

// A document type declaration ends the parse: the document is refused.
void refuseDocumentType(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    // Any non-null value works as the mark; parse clears it beforehand and reads it afterwards to
    // tell a refusal from an ordinary end.
    parser->_private = parser;
    xmlStopParser(parser);
}

// "xmlns:p='uri' xmlns:q=\"uri\"": the prefixes a selection may use; false for any other
// text.
bool parseSelectionNamespaces(const std::string& text, std::vector<SelectionNamespace>& out) {
    // For xmlns:p='u' the index goes to 5 after the keyword and 6 after the colon; the prefix ends
    // at the equals sign at 7, the quotes stand at 8 and 10, and the next round starts at 11. On
    // failure out may already hold earlier entries, so callers should pass a vector they can drop.
    size_t i = 0;
    auto skipBlanks = [&] {
        while (i < text.size() && std::iswspace(static_cast<unsigned char>(text[i])))
            ++i;
    };
    for (skipBlanks(); i < text.size(); skipBlanks()) {
        if (text.compare(i, 5, "xmlns") != 0)
            return false;
        i += 5;
        std::string prefix;
        if (i < text.size() && text[i] == ':') {
            size_t end = text.find('=', ++i);
            if (end == std::string::npos)
                return false;
            prefix = text.substr(i, end - i);
            // Zero means valid. This also turns away an empty prefix, as in xmlns:='u'.
            if (xmlValidateNCName(x(prefix), 0) != 0)
                return false;
            i = end;
        }
        // Two more characters must exist before they are looked at: the equals sign and an opening
        // quote of either kind, with no blanks between.
        if (i + 1 >= text.size() || text[i] != '=' || (text[i + 1] != '\'' && text[i + 1] != '"'))
            return false;
        char quote = text[i + 1];
        // Looks for the same kind of quote that opened the value, so the other kind may appear
        // inside the address.
        size_t close = text.find(quote, i + 2);
        if (close == std::string::npos)
            return false;
        std::string uri = text.substr(i + 2, close - i - 2);
        i = close + 1;
        // A default namespace has no use in XPath 1.0; it is accepted and ignored.
        if (!prefix.empty())
            out.push_back({prefix, uri});
    }
    return true;
}

bool readWholeFile(const std::wstring& path, std::string& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    char chunk[16384];
    DWORD got = 0;
    bool ok = true;
    // A successful read of zero bytes is the end of the file, while a failed read ends the loop
    // with ok false. The two must stay distinct, or a broken read would pass for a complete file.
    while ((ok = ReadFile(file, chunk, sizeof chunk, &got, nullptr) != FALSE) && got > 0)
        bytes.append(chunk, got);
    CloseHandle(file);
    return ok;
}

bool writeWholeFile(const std::wstring& path, const std::string& bytes) {
    // Creates the file or empties an existing one, so earlier contents are gone even if the write
    // then fails.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    // Empty content needs no write, as creating the file has already made it empty. A short write
    // counts as failure.
    bool ok = bytes.empty() ||
              (WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
               written == bytes.size());
    // CloseHandle stands first so that it runs even when the write failed.
    return CloseHandle(file) && ok;
}

bool startsWithXmlDeclaration(xmlDocPtr tree) {
    // The parser does not store a parsed XML declaration as a node, so a first node of this kind
    // was put there as an instruction, such as one from createProcessingInstruction.
    xmlNodePtr first = tree->children;
    return first && first->type == XML_PI_NODE && xmlStrEqual(first->name, BAD_CAST "xml");
}

std::string dumpNode(xmlDocPtr tree, xmlNodePtr node) {
    xmlBufferPtr buffer = xmlBufferCreate();
    if (!buffer)
        throw std::bad_alloc();
    // The two zeros are indent level and formatting: the text comes out as the tree holds it, with
    // no added blanks.
    xmlNodeDump(buffer, tree, node, 0, 0);
    std::string text(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
                     static_cast<size_t>(xmlBufferLength(buffer)));
    xmlBufferFree(buffer);
    return text;
}

}  // namespace

std::string serialise(DocumentState&, xmlNodePtr node) {
    if (node->type != XML_DOCUMENT_NODE)
        return dumpNode(node->doc, node);
    // A document: each top-level node on a line of its own, as the DOM's text shows it.
    std::string text;
    // A document holding a comment and a root gives two lines, each ended by a carriage return and
    // line feed, the last one included. An XML declaration appears only if it is a node of the
    // tree.
    for (xmlNodePtr child = node->children; child; child = child->next)
        text += dumpNode(node->doc, child) + "\r\n";
    return text;
}

// Appends the matching nodes in the order of the result. Returns false for an empty query, a
// faulty one, or one that yields no node set, such as count(//a), which is a number. A query that
// matches nothing returns true and adds nothing.
bool selectFrom(Document* document, xmlNodePtr context, const WCHAR* query,
                std::vector<xmlNodePtr>& nodes) {
    std::string expression = utf8Of(query);
    if (expression.empty())
        return false;
    DocumentState& state = document->state();
    xmlXPathContextPtr xpath = xmlXPathNewContext(state.tree());
    if (!xpath)
        throw std::bad_alloc();
    xpath->error = silentStructured;
    // Relative paths start from this node, while absolute ones start from the top of its tree.
    xpath->node = context;
    // Prefixes must be registered before evaluation, since an expression using an unknown one
    // fails.
    for (const SelectionNamespace& ns : state.selectionNamespaces)
        xmlXPathRegisterNs(xpath, x(ns.prefix), x(ns.uri));
    xmlXPathObjectPtr result = xmlXPathEvalExpression(x(expression), xpath);
    bool ok = result && result->type == XPATH_NODESET;
    // An empty result may come with no node table at all, so the pointer is tested before the
    // loop.
    if (ok && result->nodesetval) {
        for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
            xmlNodePtr node = result->nodesetval->nodeTab[i];
            // Namespace nodes of a selection are copies owned by the result: not handed out.
            if (node->type != XML_NAMESPACE_DECL)
                nodes.push_back(node);
        }
    }
    // Frees the result's list but not the tree nodes in it, so the pointers collected above stay
    // usable.
    xmlXPathFreeObject(result);
    xmlXPathFreeContext(xpath);
    return ok;
}

Document::Document(xmlDocPtr tree) : NodeObject(this, reinterpret_cast<xmlNodePtr>(tree)) {
    // From here the state owns the tree and frees it in its destructor.
    state_.replaceTree(tree);
}

Document* Document::create() {
    initialiseOnce();
    xmlDocPtr tree = xmlNewDoc(BAD_CAST "1.0");
    if (!tree)
        return nullptr;
    // If this allocation fails, no state has taken over the tree, so it has to be freed here.
    auto* document = new (std::nothrow) Document(tree);
    if (!document)
        xmlFreeDoc(tree);
    return document;
}

HRESULT Document::get_documentElement(IXMLDOMElement** element) {
    if (!element)
        return E_INVALIDARG;
    *element = nullptr;
    // A document without a root element is not an error: the caller gets S_FALSE and a null
    // element.
    xmlNodePtr root = xmlDocGetRootElement(state_.tree());
    if (!root)
        return S_FALSE;
    IXMLDOMNode* node = wrapNode(this, root);
    if (!node)
        return E_OUTOFMEMORY;
    // The query takes its own reference for the caller, so the wrapper's reference is dropped
    // afterwards whether or not the query succeeded.
    HRESULT result = node->QueryInterface(IID_IXMLDOMElement, reinterpret_cast<void**>(element));
    node->Release();
    return result;
}

HRESULT Document::createProcessingInstruction(BSTR target, BSTR data,
                                              IXMLDOMProcessingInstruction** instruction) {
    if (!instruction)
        return E_INVALIDARG;
    *instruction = nullptr;
    std::string name = utf8Of(target);
    if (xmlValidateNCName(x(name), 0) != 0)
        return E_FAIL;
    xmlNodePtr node = xmlNewDocPI(state_.tree(), x(name), x(utf8Of(data)));
    if (!node)
        return E_OUTOFMEMORY;
    // Recorded as detached before it is wrapped, so the state can free the node even if wrapping
    // fails or it is never put into the tree.
    state_.detach(node);
    IXMLDOMNode* wrapped = wrapNode(this, node);
    if (!wrapped)
        return E_OUTOFMEMORY;
    HRESULT result = wrapped->QueryInterface(IID_IXMLDOMProcessingInstruction,
                                             reinterpret_cast<void**>(instruction));
    wrapped->Release();
    return result;
}

HRESULT Document::createNode(VARIANT type, BSTR name, BSTR namespaceURI, IXMLDOMNode** node) {
    if (!node)
        return E_INVALIDARG;
    *node = nullptr;
    LONG kind = 0;
    // The kind may come as one of three integer types or as the text "element" or "attribute".
    // Anything else leaves 0, which is refused below.
    if (type.vt == VT_I4)
        kind = type.lVal;
    else if (type.vt == VT_INT)
        kind = type.intVal;
    else if (type.vt == VT_I2)
        kind = type.iVal;
    else if (type.vt == VT_BSTR && type.bstrVal)
        kind = std::wstring(type.bstrVal) == L"element"     ? NODE_ELEMENT
               : std::wstring(type.bstrVal) == L"attribute" ? NODE_ATTRIBUTE
                                                            : 0;
    if (kind != NODE_ELEMENT && kind != NODE_ATTRIBUTE)
        return E_INVALIDARG;
    std::string qname = utf8Of(name);
    std::string uri = utf8Of(namespaceURI);
    // After this check the name has at most one colon with text on both sides, so the split below
    // cannot give an empty half. For p:item the colon is at 1, the prefix is p and the local name
    // is item.
    if (xmlValidateQName(x(qname), 0) != 0)
        return E_FAIL;
    size_t colon = qname.find(':');
    std::string prefix = colon == std::string::npos ? std::string() : qname.substr(0, colon);
    std::string local = colon == std::string::npos ? qname : qname.substr(colon + 1);
    // "xmlns" and "xmlns:prefix" name namespace declarations: attributes only, in the xmlns
    // namespace or none.
    const bool declaration = prefix == "xmlns" || (prefix.empty() && local == "xmlns");
    if (declaration && (kind != NODE_ATTRIBUTE || (!uri.empty() && uri != kXmlnsUri)))
        return E_FAIL;
    // A prefix needs a namespace.
    if (!declaration && !prefix.empty() && uri.empty())
        return E_FAIL;
    xmlNodePtr made = nullptr;
    if (declaration) {
        // The full name, prefix included, is stored as the attribute's name, and the set marks it
        // as a declaration and not an ordinary attribute.
        made = reinterpret_cast<xmlNodePtr>(xmlNewDocProp(state_.tree(), x(qname), nullptr));
        if (made)
            state_.pendingDeclarations.insert(made);
    } else if (kind == NODE_ELEMENT) {
        made = xmlNewDocNode(state_.tree(), nullptr, x(local), nullptr);
        if (made && !uri.empty()) {
            // Declares the namespace on the element; xmlSetNs then puts the element into it. Both
            // steps are needed, as a declaration alone leaves the element's own name without a
            // namespace.
            xmlNsPtr ns = xmlNewNs(made, x(uri), prefix.empty() ? nullptr : x(prefix));
            if (!ns) {
                // Freed by hand because the node has not been recorded as detached yet.
                xmlFreeNode(made);
                return E_OUTOFMEMORY;
            }
            xmlSetNs(made, ns);
        }
    } else {
        // A namespace declaration belongs to an element and this attribute has none yet, so its
        // prefix and address are noted in the state and the node carries only the local name.
        made = reinterpret_cast<xmlNodePtr>(xmlNewDocProp(state_.tree(), x(local), nullptr));
        if (made && !uri.empty())
            state_.pendingAttributeNs.push_back({made, {prefix, uri}});
    }
    if (!made)
        return E_OUTOFMEMORY;
    state_.detach(made);
    *node = wrapNode(this, made);
    return *node ? S_OK : E_OUTOFMEMORY;
}

// Replaces the document's tree only after complete success; on any failure the old tree stays in
// place. A null encoding leaves detection to the parser.
bool Document::parse(const std::string& bytes, const char* encoding) {
    // The parser takes the length as an int, so larger input is refused before the cast.
    if (bytes.empty() || bytes.size() > static_cast<size_t>(INT_MAX))
        return false;
    xmlParserCtxtPtr parser = xmlNewParserCtxt();
    if (!parser)
        throw std::bad_alloc();
    // Takes the place of the parser's own handler for a document type, so the declaration is never
    // built into a tree.
    parser->sax->internalSubset = refuseDocumentType;
    parser->_private = nullptr;
    // White space is dropped while parsing, so a change of preserveWhiteSpace affects the next
    // load and not the tree already held.
    int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING |
                  (state_.preserveWhiteSpace ? 0 : XML_PARSE_NOBLANKS);
    xmlDocPtr tree = xmlCtxtReadMemory(parser, bytes.data(), static_cast<int>(bytes.size()),
                                       nullptr, encoding, options);
    // Both marks live in the parser context and must be read before it is freed.
    bool refused = parser->_private != nullptr || !parser->wellFormed;
    xmlFreeParserCtxt(parser);
    if (tree && (refused || tree->intSubset || tree->extSubset)) {
        xmlFreeDoc(tree);
        tree = nullptr;
    }
    if (!tree)
        return false;
    state_.replaceTree(tree);
    // The document is itself a node object, so it has to be pointed at the new tree; otherwise its
    // node calls would keep working on the retired one.
    setNode(reinterpret_cast<xmlNodePtr>(tree));
    return true;
}

HRESULT Document::load(VARIANT source, VARIANT_BOOL* loaded) {
    if (!loaded)
        return E_INVALIDARG;
    *loaded = VARIANT_FALSE;
    // Only a non-empty path in a string is accepted; other sources are argument errors. An
    // unreadable file or a refused document instead gives S_FALSE with loaded left false.
    if (source.vt != VT_BSTR || !source.bstrVal || !*source.bstrVal)
        return E_INVALIDARG;
    std::string bytes;
    if (!readWholeFile(source.bstrVal, bytes) || !parse(bytes, nullptr))
        return S_FALSE;
    *loaded = VARIANT_TRUE;
    return S_OK;
}

HRESULT Document::loadXML(BSTR xml, VARIANT_BOOL* loaded) {
    if (!loaded)
        return E_INVALIDARG;
    *loaded = VARIANT_FALSE;
    // The text is already decoded: a declared encoding does not apply.
    if (!parse(utf8Of(xml), "UTF-8"))
        return S_FALSE;
    *loaded = VARIANT_TRUE;
    return S_OK;
}

HRESULT Document::save(VARIANT destination) {
    if (destination.vt != VT_BSTR || !destination.bstrVal || !*destination.bstrVal)
        return E_INVALIDARG;
    xmlDocPtr tree = state_.tree();
    // The whole text is built in memory before the file is opened, so a failure while writing out
    // the tree leaves an existing file untouched.
    xmlBufferPtr buffer = xmlBufferCreate();
    if (!buffer)
        return E_OUTOFMEMORY;
    // An "xml" instruction of the document is its declaration: the writer adds none then.
    int options = startsWithXmlDeclaration(tree) ? XML_SAVE_NO_DECL : 0;
    xmlSaveCtxtPtr writer = xmlSaveToBuffer(buffer, "UTF-8", options);
    bool ok = writer && xmlSaveDoc(writer, tree) >= 0;
    // Closing flushes the rest into the buffer, so it has to come before the buffer is read. The
    // close stands first in the condition so that it also runs after a failed save.
    if (writer)
        ok = xmlSaveClose(writer) >= 0 && ok;
    std::string bytes(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
                      static_cast<size_t>(xmlBufferLength(buffer)));
    xmlBufferFree(buffer);
    if (!ok)
        return E_FAIL;
    return writeWholeFile(destination.bstrVal, bytes) ? S_OK : E_FAIL;
}

HRESULT Document::get_preserveWhiteSpace(VARIANT_BOOL* preserve) {
    if (!preserve)
        return E_INVALIDARG;
    *preserve = state_.preserveWhiteSpace ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT Document::put_preserveWhiteSpace(VARIANT_BOOL preserve) {
    state_.preserveWhiteSpace = preserve != VARIANT_FALSE;
    return S_OK;
}

HRESULT Document::setProperty(BSTR name, VARIANT value) {
    std::wstring property = name ? name : L"";
    if (value.vt != VT_BSTR)
        return E_INVALIDARG;
    std::wstring text = value.bstrVal ? value.bstrVal : L"";
    // XPath is the only language selectFrom evaluates, so naming any other is refused.
    if (property == L"SelectionLanguage")
        return text == L"XPath" ? S_OK : E_FAIL;
    if (property == L"SelectionNamespaces") {
        // Parsed into a local list first, so a faulty text leaves the earlier namespaces in force.
        // The original text is kept beside the list because getProperty answers with it unchanged.
        std::vector<SelectionNamespace> namespaces;
        if (!parseSelectionNamespaces(utf8Of(text.c_str()), namespaces))
            return E_FAIL;
        state_.selectionNamespaces = std::move(namespaces);
        state_.selectionNamespacesText = text;
        return S_OK;
    }
    return E_INVALIDARG;
}

HRESULT Document::getProperty(BSTR name, VARIANT* value) {
    if (!value)
        return E_INVALIDARG;
    // Done before the name is checked, so an unknown property leaves the caller an empty value.
    VariantInit(value);
    std::wstring property = name ? name : L"";
    std::wstring text;
    if (property == L"SelectionLanguage")
        text = L"XPath";
    else if (property == L"SelectionNamespaces")
        text = state_.selectionNamespacesText;
    else
        return E_INVALIDARG;
    value->vt = VT_BSTR;
    return answerText(text, &value->bstrVal);
}

HRESULT createDocument(REFIID iid, void** object) {
    Document* document = Document::create();
    if (!document)
        return E_OUTOFMEMORY;
    // The caller's reference comes from this query. The Release after it drops the creation
    // reference, which destroys the document if the interface was not available.
    HRESULT result = document->QueryInterface(iid, object);
    document->Release();
    return result;
}

}  // namespace platform::msxml
