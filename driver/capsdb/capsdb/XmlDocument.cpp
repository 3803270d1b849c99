/*
 * Loads one XML document per object through libxml2, then lets callers walk it with a cursor,
 * query it by XPath and copy or merge nodes in from other documents. Both loaders parse under one
 * module-wide lock and end in finishLoad, which refuses documents whose entities expand too far.
 * Queries go to an index built on first use and fall back to the library's XPath engine. Methods
 * that change the tree select their nodes first, then drop the index, then edit. Nodes that were
 * replaced stay allocated until the document is destroyed.
 */
#include "driver/capsdb/capsdb/XmlDocument.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xpath.h>

#include <climits>
#include <cstring>
#include <map>
#include <new>
#include <utility>

#include <windows.h>

#include "common/foundation/StringUtil.h"
#include "driver/capsdb/capsdb/XmlQueryIndex.h"

namespace {

// libxml2 reads a document file through the platform's file calls (sharing, fault switches).
int readFileChunk(void* file, char* buffer, int length) {
    // A successful read of zero bytes returns 0, which libxml2 takes as the end of the input; -1
    // reports an error.
    DWORD got = 0;
    if (length < 0 ||
        !ReadFile(static_cast<HANDLE>(file), buffer, static_cast<DWORD>(length), &got, nullptr)) {
        return -1;
    }
    return static_cast<int>(got);
}

int closeFile(void* file) {
    return CloseHandle(static_cast<HANDLE>(file)) ? 0 : -1;
}

// The one lock of the module's XML work (parsing, creating and freeing documents): a critical
// section made when the module is loaded and deleted when it is unloaded.
class DocumentLock {
  public:
    DocumentLock() {
        // The library's global state is set up here, before a thread can enter the lock to parse.
        xmlInitParser();
        InitializeCriticalSection(&section_);
    }
    ~DocumentLock() { DeleteCriticalSection(&section_); }
    void enter() { EnterCriticalSection(&section_); }
    void leave() { LeaveCriticalSection(&section_); }

  private:
    CRITICAL_SECTION section_;
};

DocumentLock& documentLock() {
    static DocumentLock lock;
    return lock;
}

// This reference makes the function-local static come into being while the module's statics are
// initialised, not at the first parse.
[[maybe_unused]] DocumentLock& kLockAtLoad = documentLock();

class Locked {
  public:
    Locked() { documentLock().enter(); }
    ~Locked() { documentLock().leave(); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
};

void silentGeneric(void*, const char*, ...) {}
#if LIBXML_VERSION >= 21200
// libxml2 2.12 made the error parameter of this callback const, so the signature has to follow the
// library version.
void silentStructured(void*, const xmlError*) {}
#else
void silentStructured(void*, xmlErrorPtr) {}
#endif

// Silences the library's error output for the current thread while it lives and puts back
// whatever handlers were there before.
class QuietErrors {
  public:
    QuietErrors()
        : generic_(xmlGenericError),
          genericContext_(xmlGenericErrorContext),
          structured_(xmlStructuredError),
          structuredContext_(xmlStructuredErrorContext) {
        // Empty functions are installed because a null generic handler would bring back the
        // library's default one, which prints to stderr.
        xmlSetGenericErrorFunc(nullptr, silentGeneric);
        xmlSetStructuredErrorFunc(nullptr, silentStructured);
    }
    ~QuietErrors() {
        xmlSetGenericErrorFunc(genericContext_, generic_);
        xmlSetStructuredErrorFunc(structuredContext_, structured_);
    }
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;

  private:
    xmlGenericErrorFunc generic_;
    void* genericContext_;
    xmlStructuredErrorFunc structured_;
    void* structuredContext_;
};

std::string utf8(const std::wstring& text) {
    return StringUtil::wideToUtf8(text);
}

// The result points into the string, so the string must outlive its use. A temporary lasts until
// the end of the full expression, long enough for a single call.
const xmlChar* xml(const std::string& text) {
    return reinterpret_cast<const xmlChar*>(text.c_str());
}

std::wstring wide(const std::string& text) {
    return StringUtil::utf8ToWide(text);
}

std::wstring wide(const xmlChar* text) {
    return text == nullptr ? std::wstring()
                           : wide(std::string(reinterpret_cast<const char*>(text)));
}

// An attribute set on the element itself (DTD defaults not counted).
xmlAttrPtr ownAttribute(xmlNodePtr node, const xmlChar* name) {
    // Other node types have no attribute list to walk, so text and comment nodes simply count as
    // having no attribute.
    if (node == nullptr || node->type != XML_ELEMENT_NODE) {
        return nullptr;
    }
    for (xmlAttrPtr a = node->properties; a != nullptr; a = a->next) {
        if (xmlStrEqual(a->name, name)) {
            return a;
        }
    }
    return nullptr;
}

// The attribute's value with entities substituted.
std::string attributeValue(xmlAttrPtr attr) {
    // The library allocates the string, so it is copied and given back with xmlFree. A null
    // result, as for an attribute without content, becomes the empty text.
    xmlChar* value = xmlNodeListGetString(attr->doc, attr->children, 1);
    std::string result = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return result;
}

// Entity references in attribute values are expanded on every read, outside the parser, so
// libxml2's own amplification limits never see them: one entity of 10,000 characters named a
// thousand times in an attribute makes a 13 KB document give ten million characters. A
// document whose attribute values expand to more than ten times what they hold, plus a
// megabyte, is refused when it is loaded. Documents without an entity declaration (the
// system's own) are not walked at all.
constexpr size_t kExpansionAllowance = 1000000;
constexpr size_t kExpansionRatio = 10;
constexpr int kMaxEntityNesting = 40;
// Serves both as the ceiling of the sums and as the mark for "refuse".
constexpr size_t kTooLong = static_cast<size_t>(-1);

size_t addCapped(size_t a, size_t b) {
    // Comparing with the remaining room avoids the overflow that a + b could cause. Once a sum has
    // reached kTooLong it stays there, whatever is added.
    return a > kTooLong - b ? kTooLong : a + b;
}

// Computes expanded lengths by adding up numbers, without ever building the expanded text. Each
// entity's length is remembered, so a thousand references to one entity cost one walk of its
// content.
class EntityExpansion {
  public:
    explicit EntityExpansion(xmlDocPtr doc) : doc_(doc) {}

    // The length of a node list with its entity references expanded (as xmlNodeListGetString
    // expands them), and its length as written.
    void measure(xmlNodePtr list, size_t& expanded, size_t& written) {
        for (xmlNodePtr n = list; n != nullptr; n = n->next) {
            if (n->type == XML_ENTITY_REF_NODE) {
                expanded = addCapped(expanded, entityLength(n, 0));
                // The 2 stands for the ampersand and the semicolon: a reference to an entity named
                // abc was written with 5 characters.
                written = addCapped(written, static_cast<size_t>(xmlStrlen(n->name)) + 2);
            } else {
                size_t length = static_cast<size_t>(xmlStrlen(n->content));
                expanded = addCapped(expanded, length);
                written = addCapped(written, length);
            }
        }
    }

  private:
    size_t listLength(xmlNodePtr list, int depth) {
        size_t total = 0;
        for (xmlNodePtr n = list; n != nullptr && total != kTooLong; n = n->next) {
            total = addCapped(total, n->type == XML_ENTITY_REF_NODE
                                         ? entityLength(n, depth)
                                         : static_cast<size_t>(xmlStrlen(n->content)));
        }
        return total;
    }

    size_t entityLength(xmlNodePtr ref, int depth) {
        xmlEntityPtr entity = xmlGetDocEntity(doc_, ref->name);
        // An undeclared entity has nothing to expand; the reference's own content is counted.
        if (entity == nullptr) {
            return static_cast<size_t>(xmlStrlen(ref->content));
        }
        auto known = lengths_.find(entity);
        if (known != lengths_.end()) {
            return known->second;
        }
        // Also ends entities that refer to each other in a circle: a length is stored only after
        // its content is walked, so a circle finds no stored value and descends until this limit.
        // The kTooLong then passes up through every caller.
        if (depth >= kMaxEntityNesting) {
            return kTooLong;
        }
        size_t length = listLength(entity->children, depth + 1);
        lengths_[entity] = length;
        return length;
    }

    xmlDocPtr doc_;
    std::map<xmlEntityPtr, size_t> lengths_;
};

bool attributesExpandWithinBounds(xmlDocPtr doc) {
    if (doc->intSubset == nullptr || doc->intSubset->entities == nullptr) {
        return true;
    }
    EntityExpansion expansion(doc);
    size_t expanded = 0;
    size_t written = 0;
    // Every element of the tree, without recursion.
    for (xmlNodePtr n = xmlDocGetRootElement(doc); n != nullptr;) {
        if (n->type == XML_ELEMENT_NODE) {
            for (xmlAttrPtr a = n->properties; a != nullptr; a = a->next) {
                expansion.measure(a->children, expanded, written);
            }
        }
        // Only elements are descended into. The children of an entity reference belong to the
        // entity's declaration, and climbing from there would not lead back to this place in the
        // tree.
        if (n->children != nullptr && n->type == XML_ELEMENT_NODE) {
            n = n->children;
            continue;
        }
        // Climbs to the nearest ancestor with a following sibling. Above the root element comes
        // the document node, which is not an element and ends the walk.
        while (n != nullptr && n->next == nullptr) {
            n = n->parent;
            if (n != nullptr && n->type != XML_ELEMENT_NODE) {
                n = nullptr;
            }
        }
        if (n != nullptr) {
            n = n->next;
        }
    }
    // The sums cover all attributes of the document together. A thousand three-character
    // references to an entity of 10,000 characters give 3,000 written and 10,000,000 expanded; the
    // bound is 1,000,000 + 30,000, so the document is refused.
    const size_t bound =
        addCapped(kExpansionAllowance,
                  written > kTooLong / kExpansionRatio ? kTooLong : written * kExpansionRatio);
    // The first test is needed because the bound can itself be capped at kTooLong, and the
    // comparison alone would then let a capped sum pass.
    return expanded != kTooLong && expanded <= bound;
}

// Adds a copy as the last child of target; the copy is freed when that fails.
bool addChild(xmlNodePtr target, xmlNodePtr copy) {
    // After success the copy must not be used again: libxml2 may merge a text node into a
    // neighbouring one and free it.
    if (xmlAddChild(target, copy) == nullptr) {
        xmlFreeNode(copy);
        return false;
    }
    return true;
}

// Appends a deep copy of source below target. Answers false only when the append itself
// failed; a copy that cannot be made is skipped.
bool appendCopyOf(xmlDocPtr doc, xmlNodePtr target, xmlNodePtr source) {
    xmlNodePtr copy = xmlDocCopyNode(source, doc, 1);
    return copy == nullptr || addChild(target, copy);
}

// Merges source into target recursively. Attributes and children the target already has are kept;
// children are matched by key value alone, without comparing element names.
bool mergeNode(xmlDocPtr doc, xmlNodePtr target, xmlNodePtr source, const std::string& key) {
    // Attributes the target lacks.
    for (xmlAttrPtr a = source->properties; a != nullptr; a = a->next) {
        if (ownAttribute(target, a->name) == nullptr) {
            // The value is written with its entities already expanded, so it does not depend on
            // declarations in the source document.
            xmlSetProp(target, a->name, xml(attributeValue(a)));
        }
    }
    // The target's children by their key value (the first one wins).
    std::map<std::string, xmlNodePtr> index;
    // The index is built once, before anything is appended. Two source children with the same new
    // value are therefore both appended, not merged with each other.
    for (xmlNodePtr c = target->children; c != nullptr; c = c->next) {
        if (xmlAttrPtr a = ownAttribute(c, xml(key))) {
            index.emplace(attributeValue(a), c);
        }
    }
    // The source's children, keyed by "name" or not.
    std::vector<std::pair<std::string, xmlNodePtr>> keyed;
    std::vector<xmlNodePtr> unkeyed;
    for (xmlNodePtr c = source->children; c != nullptr; c = c->next) {
        if (xmlAttrPtr a = ownAttribute(c, BAD_CAST "name")) {
            keyed.emplace_back(attributeValue(a), c);
        } else {
            // Text and comments land here too, as they carry no attributes. Unkeyed children are
            // appended on every merge, so merging the same source twice adds them twice.
            unkeyed.push_back(c);
        }
    }
    bool ok = true;
    for (const auto& [value, child] : keyed) {
        auto it = index.find(value);
        if (it != index.end()) {
            // The call stands before "&& ok" so that a failure does not keep the remaining
            // children from being processed.
            ok = mergeNode(doc, it->second, child, key) && ok;
        } else {
            ok = appendCopyOf(doc, target, child) && ok;
        }
    }
    for (xmlNodePtr child : unkeyed) {
        ok = appendCopyOf(doc, target, child) && ok;
    }
    return ok;
}

}  // namespace

XmlDocument::XmlDocument() {
    Locked guard;
}

XmlDocument::~XmlDocument() {
    // The index was built from doc_, so it goes before the tree does.
    index_.reset();
    Locked guard;
    // Detached nodes first: freeing them reads the document's dictionary.
    for (xmlNodePtr node : detached_) {
        xmlFreeNode(node);
    }
    if (doc_ != nullptr) {
        xmlFreeDoc(doc_);
    }
}

std::unique_ptr<XmlDocument> XmlDocument::open(const void* data, size_t size) {
    auto doc = std::make_unique<XmlDocument>();
    if (!doc->loadFromMemory(data, size)) {
        return nullptr;
    }
    return doc;
}

// Takes over doc: it is either kept in doc_ or freed here. Null stands for a failed parse. After a
// refusal doc_ and cursor_ remain null, and queries find nothing.
bool XmlDocument::finishLoad(xmlDocPtr doc) {
    xmlNodePtr root = doc ? xmlDocGetRootElement(doc) : nullptr;
    if (root == nullptr || !attributesExpandWithinBounds(doc)) {
        if (doc != nullptr) {
            xmlFreeDoc(doc);
        }
        xmlResetLastError();
        return false;
    }
    doc_ = doc;
    cursor_ = root;
    return true;
}

bool XmlDocument::loadFromMemory(const void* data, size_t size) {
    if (loaded_ || data == nullptr) {
        return false;
    }
    // Set before parsing, so a failed attempt uses the object up as well; a null pointer, refused
    // above, does not.
    loaded_ = true;
    const char* p = static_cast<const char*>(data);
    // Skips a UTF-8 byte order mark. Input of just these three bytes ends with size 0 and is
    // refused below.
    if (size >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0) {
        p += 3;
        size -= 3;
    }
    // xmlReadMemory takes the size as an int.
    if (size == 0 || size > static_cast<size_t>(INT_MAX)) {
        return false;
    }
    Locked guard;
    QuietErrors quiet;
    // Without the option to substitute entities, references stay in the tree as nodes of their
    // own, which is what the expansion check in finishLoad counts.
    xmlDocPtr doc = xmlReadMemory(p, static_cast<int>(size), "", nullptr, 0);
    return finishLoad(doc);
}

bool XmlDocument::loadFromFile(const std::wstring& path) {
    if (loaded_) {
        return false;
    }
    loaded_ = true;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    // Taken only after the file is open, so waiting for the file system to open it does not hold
    // up other threads' XML work.
    Locked guard;
    QuietErrors quiet;
    // libxml2 closes the file whether or not the parse succeeds.
    xmlDocPtr doc = xmlReadIO(readFileChunk, closeFile, file, StringUtil::wideToUtf8(path).c_str(),
                              nullptr, XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    return finishLoad(doc);
}

void XmlDocument::moveToRoot() {
    cursor_ = doc_ ? xmlDocGetRootElement(doc_) : nullptr;
}

bool XmlDocument::isNotElement() const {
    // Since the cursor can stand on text or a comment, callers that step through children use this
    // to tell elements apart.
    return cursor_ == nullptr || cursor_->type != XML_ELEMENT_NODE;
}

std::wstring XmlDocument::name() const {
    if (isNotElement()) {
        return std::wstring();
    }
    return wide(cursor_->name);
}

bool XmlDocument::firstChild() {
    // On false the cursor stays where it was. The step goes to a node of any type: with a line
    // break before the first child element, the cursor lands on that text, and nextSibling leads
    // on to the element.
    if (cursor_ == nullptr || cursor_->children == nullptr) {
        return false;
    }
    cursor_ = cursor_->children;
    return true;
}

bool XmlDocument::nextSibling() {
    if (cursor_ == nullptr || cursor_->next == nullptr) {
        return false;
    }
    cursor_ = cursor_->next;
    return true;
}

ConditionValue XmlDocument::attribute(const std::wstring& name) const {
    const std::string key = utf8(name);
    xmlAttrPtr attr = ownAttribute(cursor_, xml(key));
    // A missing attribute gives a default-constructed value, while one that is present but empty
    // gives a value made from an empty text.
    if (attr == nullptr) {
        return ConditionValue();
    }
    return ConditionValue(wide(attributeValue(attr)));
}

std::vector<xmlNodePtr> XmlDocument::selectNodes(const std::wstring& xpath) const {
    std::vector<xmlNodePtr> nodes;
    if (doc_ == nullptr) {
        return nodes;
    }
    // Built on the first query and again on the first one after treeChanged. The pointers returned
    // belong to the tree, not to the caller.
    if (!index_) {
        index_ = std::make_unique<XmlQueryIndex>(doc_);
    }
    // False means the index did not answer this expression, and the library evaluates it instead.
    if (index_->select(xpath, nodes)) {
        return nodes;
    }
    const std::string expression = utf8(xpath);
    QuietErrors quiet;
    xmlXPathContextPtr context = xmlXPathNewContext(doc_);
    if (context == nullptr) {
        return nodes;
    }
    context->error = silentStructured;
    xmlXPathObjectPtr result = xmlXPathEvalExpression(xml(expression), context);
    if (result != nullptr) {
        try {
            // Results that are numbers, strings or booleans give an empty list, and attribute or
            // text nodes in a node set are left out.
            if (result->type == XPATH_NODESET && result->nodesetval != nullptr) {
                for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
                    xmlNodePtr node = result->nodesetval->nodeTab[i];
                    if (node != nullptr && node->type == XML_ELEMENT_NODE) {
                        nodes.push_back(node);
                    }
                }
            }
        } catch (const std::bad_alloc&) {
            // Keep what was collected.
        }
        // Frees the result set, not the tree nodes it points to. An allocation failure is caught
        // above so that this and the context are still released.
        xmlXPathFreeObject(result);
    }
    xmlXPathFreeContext(context);
    xmlResetLastError();
    return nodes;
}

std::vector<XmlNode> XmlDocument::select(const std::wstring& xpath) const {
    std::vector<XmlNode> list;
    try {
        for (xmlNodePtr node : selectNodes(xpath)) {
            // Names and attribute values are copied out, so the list stays usable after the tree
            // changes.
            XmlNode value(wide(node->name));
            for (xmlAttrPtr a = node->properties; a != nullptr; a = a->next) {
                value.addAttribute(wide(a->name), wide(attributeValue(a)));
            }
            list.push_back(std::move(value));
        }
    } catch (const std::exception&) {
        // The nodes collected so far are the answer.
    }
    return list;
}

bool XmlDocument::appendCopy(const XmlDocument& other) {
    if (isNotElement() || other.cursor_ == nullptr) {
        return false;
    }
    // The copy is made for doc_, not for the other document, so it can outlive its source.
    xmlNodePtr copy = xmlDocCopyNode(other.cursor_, doc_, 1);
    treeChanged();
    return copy != nullptr && addChild(cursor_, copy);
}

bool XmlDocument::appendCopies(const std::wstring& targetXpath, const std::wstring& sourceXpath,
                               const XmlDocument& other) {
    const std::vector<xmlNodePtr> targets = selectNodes(targetXpath);
    const std::vector<xmlNodePtr> sources = other.selectNodes(sourceXpath);
    // Follows the selections because they may build the index themselves; dropping it earlier
    // would leave one that describes the old tree. Having both lists complete also keeps newly
    // added copies out of the loop.
    treeChanged();
    bool ok = true;
    for (xmlNodePtr target : targets) {
        for (xmlNodePtr source : sources) {
            // Each target gets each source: 2 targets and 3 sources make 6 copies. An empty list
            // on either side leaves the result true.
            ok = appendCopyOf(doc_, target, source) && ok;
        }
    }
    return ok;
}

// Takes over the copy, which ends up in the tree or is freed.
bool XmlDocument::replaceByCopy(xmlNodePtr target, xmlNodePtr copy) {
    // A node that has already left the tree cannot be replaced again.
    xmlNodePtr old = target->parent ? xmlReplaceNode(target, copy) : nullptr;
    if (old == nullptr) {
        xmlFreeNode(copy);
        return false;
    }
    // The old node is kept instead of freed because cursor_ or a list of selected targets may
    // still point to it.
    detached_.push_back(old);
    return true;
}

bool XmlDocument::replaceWithCopy(const XmlDocument& other) {
    if (cursor_ == nullptr || other.cursor_ == nullptr) {
        return false;
    }
    xmlNodePtr copy = xmlDocCopyNode(other.cursor_, doc_, 1);
    treeChanged();
    // The cursor is not moved and still points to the replaced node; moveToRoot brings it back
    // into the tree.
    return copy != nullptr && replaceByCopy(cursor_, copy);
}

bool XmlDocument::replaceWithCopies(const std::wstring& targetXpath,
                                    const std::wstring& sourceXpath, const XmlDocument& other) {
    const std::vector<xmlNodePtr> targets = selectNodes(targetXpath);
    const std::vector<xmlNodePtr> sources = other.selectNodes(sourceXpath);
    treeChanged();
    bool ok = true;
    for (xmlNodePtr target : targets) {
        for (xmlNodePtr source : sources) {
            xmlNodePtr copy = xmlDocCopyNode(source, doc_, 1);
            if (copy != nullptr) {
                // With one target and two sources, the first copy takes the target's place; the
                // second finds the target without a parent, is freed and makes the result false.
                ok = replaceByCopy(target, copy) && ok;
            }
        }
    }
    return ok;
}

bool XmlDocument::merge(const std::wstring& targetXpath, const std::wstring& sourceXpath,
                        const XmlDocument& other, const std::wstring& keyAttribute) {
    const std::vector<xmlNodePtr> sources = other.selectNodes(sourceXpath);
    // Without sources nothing is changed and the index is kept.
    if (sources.empty()) {
        return false;
    }
    const std::vector<xmlNodePtr> targets = selectNodes(targetXpath);
    const std::string key = utf8(keyAttribute);
    treeChanged();
    bool any = false;
    for (xmlNodePtr target : targets) {
        for (xmlNodePtr source : sources) {
            // True needs just one pair merged in full, unlike the append and replace methods,
            // where one failure makes the result false.
            if (mergeNode(doc_, target, source, key)) {
                any = true;
            }
        }
    }
    return any;
}

void XmlDocument::treeChanged() {
    index_.reset();
}

// XPath 1.0 string literals have no escape character, so the text is enclosed in whichever quote
// it does not contain. If it contains both kinds, it is cut at the apostrophes and rebuilt with
// concat.
std::wstring xpathLiteral(const std::wstring& text) {
    if (text.find(L'\'') == std::wstring::npos) {
        return L"'" + text + L"'";
    }
    if (text.find(L'"') == std::wstring::npos) {
        return L"\"" + text + L"\"";
    }
    std::wstring out = L"concat(";
    size_t start = 0;
    bool first = true;
    while (true) {
        // For a'b"c the pieces are a and b"c, giving concat('a', "'", 'b"c'). An apostrophe at
        // either end yields an empty piece, and since there is at least one apostrophe, concat
        // gets three arguments or more.
        const size_t quote = text.find(L'\'', start);
        const std::wstring piece =
            text.substr(start, quote == std::wstring::npos ? std::wstring::npos : quote - start);
        if (!first) {
            out += L", ";
        }
        out += L"'" + piece + L"'";
        first = false;
        if (quote == std::wstring::npos) {
            break;
        }
        out += L", \"'\"";
        start = quote + 1;
    }
    out += L")";
    return out;
}
