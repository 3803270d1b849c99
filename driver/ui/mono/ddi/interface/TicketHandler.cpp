/*
 * Runs queries over a held XML document: walk selects nodes by XPath, and lastValueOf,
 * hasRecordKey and attributeValues collect from the record or attributes of each node it visits.
 * Beside the document stands a map from namespace URI to prefix, which attach,
 * setSelectionNamespaces and addXmlDeclaration refresh. Either attach or createEmpty has to
 * succeed before the queries have a document to work on.
 */
#include "driver/ui/mono/ddi/interface/TicketHandler.h"

namespace {

bool has(const NodeRecord& record, const std::string& key) {
    return !record.empty() && record.count(key) != 0;
}

}  // namespace

bool TicketHandler::attach(IXMLDOMDocument2* document) {
    if (!document_.hold(document))
        return false;
    document_.setPreserveWhiteSpace();
    document_.useXPath();
    refreshNamespaces();
    return true;
}

bool TicketHandler::createEmpty() {
    return document_.create() && document_.setPreserveWhiteSpace() && document_.useXPath();
}

bool TicketHandler::setSelectionNamespaces(const std::string& text) {
    if (!document_.setSelectionNamespaces(text))
        return false;
    refreshNamespaces();
    return true;
}

bool TicketHandler::refreshNamespaces() {
    NodeCursor* cursor = document_.selectCursor("/*");
    if (!cursor)
        return true;
    for (const NodeRecord& attribute : cursor->attributeRecords()) {
        // For xmlns:p="U" the prefix is xmlns and the base name p, so the map gets U with p. As
        // the URI is the key, a second prefix for U replaces the first, and uriOf then no longer
        // finds the first.
        if (attribute.at("prefix") == "xmlns")
            namespaces_[attribute.at("nodevalue")] = attribute.at("base_name");
    }
    return true;
}

std::string TicketHandler::prefixOf(const std::string& namespaceUri) const {
    auto found = namespaces_.find(namespaceUri);
    return found == namespaces_.end() ? std::string() : found->second;
}

std::string TicketHandler::uriOf(const std::string& prefix) const {
    for (const auto& [uri, declared] : namespaces_) {
        if (declared == prefix)
            return uri;
    }
    return std::string();
}

bool TicketHandler::addXmlDeclaration(const std::string& data) {
    bool added = document_.appendProcessingInstruction("xml", data);
    refreshNamespaces();
    return added;
}

template <typename Visit>
void TicketHandler::walk(const std::string& xpath, Visit visit) {
    NodeCursor* cursor = document_.selectCursor(xpath);
    if (!cursor)
        return;
    // The cursor is moved on here, after each visit, so a visitor must only read it.
    for (LONG i = 0; i < cursor->readLength(); ++i) {
        visit(*cursor);
        cursor->advance();
    }
}

std::string TicketHandler::lastValueOf(const std::string& xpath, const std::string& key) {
    std::string value;
    walk(xpath, [&](const NodeCursor& cursor) {
        NodeRecord record = cursor.currentRecord();
        // Nodes without the key leave the value alone: three nodes with a, b and no key give b.
        if (has(record, key))
            value = record[key];
    });
    return value;
}

bool TicketHandler::hasRecordKey(const std::string& xpath, const std::string& key) {
    bool found = false;
    walk(xpath,
         [&](const NodeCursor& cursor) { found = found || has(cursor.currentRecord(), key); });
    return found;
}

std::vector<std::string> TicketHandler::attributeValues(const std::string& xpath,
                                                        const std::string& attributeName,
                                                        const std::string& valueKey) {
    std::vector<std::string> values;
    walk(xpath, [&](const NodeCursor& cursor) {
        for (NodeRecord& attribute : cursor.attributeRecords()) {
            // A matching attribute that lacks valueKey still adds an entry, an empty one, since
            // operator[] creates the missing text.
            if (attribute["node_name"] == attributeName)
                values.push_back(attribute[valueKey]);
        }
    });
    return values;
}
