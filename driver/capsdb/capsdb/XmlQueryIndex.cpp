#include "driver/capsdb/capsdb/XmlQueryIndex.h"

#include <libxml/tree.h>

#include <algorithm>
#include <climits>
#include <cstdint>

#include "common/foundation/StringUtil.h"

// One path prefix evaluated: its nodes, the steps taken from it, and its children indexed by
// an attribute, per child name and attribute name.
struct XmlQueryIndex::Entry {
    Nodes nodes;
    std::unordered_map<std::wstring, std::unique_ptr<Entry>> next;
    std::unordered_map<std::string, std::unordered_map<std::string, Nodes>> keyed;
};

namespace {

bool isBlank(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

bool isNameStart(wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c == L'_';
}

bool isNameChar(wchar_t c) {
    return isNameStart(c) || (c >= L'0' && c <= L'9') || c == L'-' || c == L'.';
}

// Reads a name of plain ASCII letters, digits, "_", "-" and "."; empty when there is none
// (a prefixed or non-ASCII name is left to the general evaluator).
std::string readName(const std::wstring& text, size_t& at) {
    std::string name;
    if (at < text.size() && isNameStart(text[at])) {
        while (at < text.size() && isNameChar(text[at])) {
            name += static_cast<char>(text[at++]);
        }
    }
    return name;
}

void skipBlanks(const std::wstring& text, size_t& at) {
    while (at < text.size() && isBlank(text[at])) {
        ++at;
    }
}

bool readLiteral(const std::wstring& text, size_t& at, std::string& value) {
    if (at >= text.size() || (text[at] != L'\'' && text[at] != L'"')) {
        return false;
    }
    const size_t close = text.find(text[at], at + 1);
    if (close == std::wstring::npos) {
        return false;
    }
    value = StringUtil::wideToUtf8(text.substr(at + 1, close - at - 1));
    at = close + 1;
    return true;
}

bool readPosition(const std::wstring& text, size_t& at, size_t& position) {
    if (at >= text.size() || text[at] < L'0' || text[at] > L'9') {
        return false;
    }
    position = 0;
    while (at < text.size() && text[at] >= L'0' && text[at] <= L'9') {
        // A position past any element count selects nothing, however large.
        position =
            std::min<size_t>(position * 10 + static_cast<size_t>(text[at++] - L'0'), SIZE_MAX / 16);
    }
    return true;
}

// "[@name=literal]" or "[position]", from just after the "[" to just after the "]".
bool readPredicate(const std::wstring& text, size_t& at, XmlQueryIndex::Predicate& predicate) {
    skipBlanks(text, at);
    if (at < text.size() && text[at] == L'@') {
        ++at;
        predicate.byAttribute = true;
        predicate.attribute = readName(text, at);
        skipBlanks(text, at);
        if (predicate.attribute.empty() || at >= text.size() || text[at] != L'=') {
            return false;
        }
        ++at;
        skipBlanks(text, at);
        if (!readLiteral(text, at, predicate.value)) {
            return false;
        }
    } else if (!readPosition(text, at, predicate.position)) {
        return false;
    }
    skipBlanks(text, at);
    if (at >= text.size() || text[at] != L']') {
        return false;
    }
    ++at;
    return true;
}

// An element with that local name and no namespace, as an XPath name test without a prefix
// matches it.
bool isElementNamed(const xmlNode* node, const std::string& name) {
    return node->type == XML_ELEMENT_NODE && node->ns == nullptr &&
           xmlStrEqual(node->name, reinterpret_cast<const xmlChar*>(name.c_str()));
}

// The element's own attribute of that name without a namespace, or null.
xmlAttrPtr attributeNamed(const xmlNode* node, const std::string& name) {
    for (xmlAttrPtr a = node->properties; a != nullptr; a = a->next) {
        if (a->ns == nullptr &&
            xmlStrEqual(a->name, reinterpret_cast<const xmlChar*>(name.c_str()))) {
            return a;
        }
    }
    return nullptr;
}

// libxml2 compares a node with a text only when their quick hashes agree: the first two
// characters of the text, and of the node's text pieces with entity references left out.
unsigned int textHash(const std::string& text) {
    if (text.empty()) {
        return 0;
    }
    return static_cast<unsigned char>(text[0]) +
           (text.size() > 1 ? static_cast<unsigned int>(static_cast<unsigned char>(text[1])) << 8
                            : 0u);
}

unsigned int attributeHash(xmlAttrPtr attr) {
    unsigned int hash = 0;
    bool oneCharacter = false;
    for (xmlNodePtr piece = attr->children; piece != nullptr; piece = piece->next) {
        if (piece->type != XML_TEXT_NODE && piece->type != XML_CDATA_SECTION_NODE) {
            continue;
        }
        const xmlChar* text = piece->content;
        if (text == nullptr || text[0] == 0) {
            continue;
        }
        if (oneCharacter) {
            return hash + (static_cast<unsigned int>(text[0]) << 8);
        }
        if (text[1] == 0) {
            oneCharacter = true;
            hash = text[0];
        } else {
            return text[0] + (static_cast<unsigned int>(text[1]) << 8);
        }
    }
    return hash;
}

// The attribute's value with entities substituted, as XPath compares it; false when libxml2
// would never find it equal to any text (an entity reference among its first characters).
bool comparableValue(xmlAttrPtr attr, std::string& value) {
    xmlChar* text = xmlNodeListGetString(attr->doc, attr->children, 1);
    value = text ? reinterpret_cast<const char*>(text) : "";
    xmlFree(text);
    return attributeHash(attr) == textHash(value);
}

bool attributeEquals(const xmlNode* node, const XmlQueryIndex::Predicate& predicate) {
    xmlAttrPtr attr = attributeNamed(node, predicate.attribute);
    std::string value;
    return attr != nullptr && comparableValue(attr, value) && value == predicate.value;
}

std::vector<xmlNodePtr> applyPredicate(std::vector<xmlNodePtr> nodes,
                                       const XmlQueryIndex::Predicate& predicate) {
    if (!predicate.byAttribute) {
        if (predicate.position == 0 || predicate.position > nodes.size()) {
            return {};
        }
        return {nodes[predicate.position - 1]};
    }
    nodes.erase(std::remove_if(nodes.begin(), nodes.end(),
                               [&](xmlNodePtr node) { return !attributeEquals(node, predicate); }),
                nodes.end());
    return nodes;
}

// The next element after node in document order within the subtree of top, or null.
xmlNodePtr nextInSubtree(xmlNodePtr node, const xmlNode* top) {
    for (xmlNodePtr child = node->children; child != nullptr; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) {
            return child;
        }
    }
    for (xmlNodePtr at = node; at != nullptr && at != top; at = at->parent) {
        for (xmlNodePtr sibling = at->next; sibling != nullptr; sibling = sibling->next) {
            if (sibling->type == XML_ELEMENT_NODE) {
                return sibling;
            }
        }
    }
    return nullptr;
}

}  // namespace

XmlQueryIndex::XmlQueryIndex(_xmlDoc* doc) : doc_(doc), root_(std::make_unique<Entry>()) {
    // The document node stands as the context of the first step; libxml2 lays a document out
    // as a node up to its children.
    root_->nodes.push_back(reinterpret_cast<xmlNodePtr>(doc));
}

XmlQueryIndex::~XmlQueryIndex() = default;

bool XmlQueryIndex::parseStep(const std::wstring& xpath, size_t& at, bool first, Step& step) {
    step.begin = at;
    if (at >= xpath.size() || xpath[at] != L'/') {
        return false;
    }
    ++at;
    if (at < xpath.size() && xpath[at] == L'/') {
        // A leading "//" searches the whole document: left to the general evaluator.
        if (first) {
            return false;
        }
        step.descendants = true;
        ++at;
    }
    step.name = readName(xpath, at);
    if (step.name.empty()) {
        return false;
    }
    while (at < xpath.size() && xpath[at] == L'[') {
        ++at;
        Predicate predicate;
        if (!readPredicate(xpath, at, predicate)) {
            return false;
        }
        step.predicates.push_back(std::move(predicate));
    }
    step.end = at;
    return true;
}

bool XmlQueryIndex::parse(const std::wstring& xpath, std::vector<Step>& steps) {
    steps.clear();
    size_t at = 0;
    while (at < xpath.size()) {
        Step step;
        if (!parseStep(xpath, at, steps.empty(), step)) {
            return false;
        }
        steps.push_back(std::move(step));
    }
    return !steps.empty();
}

// Where the step that starts at the "/" at begin ends: at the next "/" outside brackets, a
// literal's text skipped. Only a step that parses is taken, and it must end there too.
size_t XmlQueryIndex::stepEnd(const std::wstring& xpath, size_t begin) {
    size_t at = begin + 1;
    if (at < xpath.size() && xpath[at] == L'/') {
        ++at;
    }
    int depth = 0;
    for (; at < xpath.size(); ++at) {
        const wchar_t c = xpath[at];
        if (c == L'[') {
            ++depth;
        } else if (c == L']') {
            --depth;
        } else if (depth > 0 && (c == L'\'' || c == L'"')) {
            at = xpath.find(c, at + 1);
            if (at == std::wstring::npos) {
                return xpath.size();
            }
        } else if (c == L'/' && depth == 0) {
            break;
        }
    }
    return at;
}

bool XmlQueryIndex::select(const std::wstring& xpath, std::vector<_xmlNode*>& nodes) {
    if (doc_ == nullptr || xpath.empty()) {
        return false;
    }
    // The steps taken before are found by their text; only new ones are parsed.
    Entry* entry = root_.get();
    for (size_t at = 0; at < xpath.size();) {
        const size_t end = stepEnd(xpath, at);
        stepText_.assign(xpath, at, end - at);
        auto found = entry->next.find(stepText_);
        if (found == entry->next.end()) {
            Step step;
            size_t parsed = at;
            if (!parseStep(xpath, parsed, entry == root_.get(), step) || parsed != end) {
                return false;
            }
            found = entry->next.emplace(stepText_, evaluate(*entry, step)).first;
        }
        entry = found->second.get();
        at = end;
    }
    nodes = entry->nodes;
    return true;
}

std::unique_ptr<XmlQueryIndex::Entry> XmlQueryIndex::evaluate(Entry& context, const Step& step) {
    auto entry = std::make_unique<Entry>();
    const bool keyed =
        !step.descendants && step.predicates.size() == 1 && step.predicates.front().byAttribute;
    entry->nodes = keyed ? keyedChildren(context, step) : childrenOf(context.nodes, step);
    return entry;
}

XmlQueryIndex::Nodes XmlQueryIndex::childrenOf(const Nodes& context, const Step& step) {
    const Nodes parents = step.descendants ? descendantsOrSelf(context) : context;
    Nodes result;
    for (xmlNodePtr parent : parents) {
        Nodes matched;
        for (xmlNodePtr child = parent->children; child != nullptr; child = child->next) {
            if (isElementNamed(child, step.name)) {
                matched.push_back(child);
            }
        }
        // Each predicate filters the step's nodes of one context node, in order.
        for (const Predicate& predicate : step.predicates) {
            matched = applyPredicate(std::move(matched), predicate);
        }
        result.insert(result.end(), matched.begin(), matched.end());
    }
    if (parents.size() > 1) {
        toDocumentOrder(result);
    }
    return result;
}

// The children of the context of the step's name, by their value of the step's attribute,
// gathered in one walk the first time a step of that name and attribute is asked for.
XmlQueryIndex::Nodes XmlQueryIndex::keyedChildren(Entry& context, const Step& step) {
    const Predicate& predicate = step.predicates.front();
    const std::string key = step.name + '\0' + predicate.attribute;
    auto index = context.keyed.find(key);
    if (index == context.keyed.end()) {
        std::unordered_map<std::string, Nodes> byValue;
        for (xmlNodePtr parent : context.nodes) {
            for (xmlNodePtr child = parent->children; child != nullptr; child = child->next) {
                if (!isElementNamed(child, step.name)) {
                    continue;
                }
                xmlAttrPtr attr = attributeNamed(child, predicate.attribute);
                std::string value;
                if (attr != nullptr && comparableValue(attr, value)) {
                    byValue[value].push_back(child);
                }
            }
        }
        if (context.nodes.size() > 1) {
            for (auto& value : byValue) {
                toDocumentOrder(value.second);
            }
        }
        index = context.keyed.emplace(key, std::move(byValue)).first;
    }
    auto nodes = index->second.find(predicate.value);
    return nodes == index->second.end() ? Nodes() : nodes->second;
}

XmlQueryIndex::Nodes XmlQueryIndex::descendantsOrSelf(const Nodes& context) {
    Nodes nodes;
    for (xmlNodePtr top : context) {
        for (xmlNodePtr node = top; node != nullptr; node = nextInSubtree(node, top)) {
            nodes.push_back(node);
        }
    }
    if (context.size() > 1) {
        toDocumentOrder(nodes);
    }
    return nodes;
}

void XmlQueryIndex::toDocumentOrder(Nodes& nodes) {
    if (order_.empty()) {
        xmlNodePtr root = xmlDocGetRootElement(doc_);
        size_t number = 0;
        for (xmlNodePtr node = root; node != nullptr; node = nextInSubtree(node, root)) {
            order_.emplace(node, number++);
        }
    }
    auto position = [this](const xmlNode* node) {
        auto it = order_.find(node);
        return it == order_.end() ? SIZE_MAX : it->second;
    };
    std::stable_sort(nodes.begin(), nodes.end(),
                     [&](const xmlNode* a, const xmlNode* b) { return position(a) < position(b); });
    nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
}
