/*
 * Steps through a node list and turns nodes into maps of narrow strings. reset reads the length
 * and takes the first node, and advance moves on within the length last read. currentRecord and
 * attributeRecords describe the node taken last, so a walk starts with reset.
 */
#include "driver/ui/mono/ddi/interface/NodeCursor.h"

#include "driver/ui/mono/ddi/interface/BstrText.h"

namespace {

std::string textOf(IXMLDOMNode* node, HRESULT (STDMETHODCALLTYPE IXMLDOMNode::*get)(BSTR*)) {
    BSTR text = nullptr;
    // An answer of S_FALSE, which MSXML gives for a missing prefix or namespace, counts as no text
    // as well.
    if ((node->*get)(&text) != S_OK) {
        SysFreeString(text);
        return std::string();
    }
    return takeNarrow(text);
}

// Only a string value counts; elements and documents have none.
std::string valueOf(IXMLDOMNode* node) {
    VARIANT value;
    VariantInit(&value);
    std::string text;
    if (node->get_nodeValue(&value) == S_OK && value.vt == VT_BSTR) {
        text = takeNarrow(value.bstrVal);
        // takeNarrow has taken the string over, so the variant is emptied; otherwise VariantClear
        // would free it a second time.
        value.vt = VT_EMPTY;
    }
    VariantClear(&value);
    return text;
}

}  // namespace

bool NodeCursor::reset() {
    if (readLength() == 0)
        return false;
    takeItem(0);
    return static_cast<bool>(current_);
}

LONG NodeCursor::readLength() {
    LONG length = 0;
    if (list_->get_length(&length) != S_OK)
        length = 0;
    length_ = length;
    return length_;
}

void NodeCursor::advance() {
    // With three nodes the index runs 0, 1, 2, 0. While no length has been read, length_ is 0 and
    // the first node is taken.
    LONG next = index_ + 1;
    takeItem(next < length_ ? next : 0);
}

void NodeCursor::takeItem(LONG index) {
    // The old node goes first, so a failed get_item leaves no current node instead of the previous
    // one.
    current_.reset();
    index_ = index;
    if (list_->get_item(index, current_.out()) != S_OK)
        current_.reset();
}

NodeRecord NodeCursor::makeRecord(IXMLDOMNode* node) {
    NodeRecord record;
    if (!node)
        return record;
    record["node_name"] = textOf(node, &IXMLDOMNode::get_nodeName);
    record["base_name"] = textOf(node, &IXMLDOMNode::get_baseName);
    record["namespace"] = textOf(node, &IXMLDOMNode::get_namespaceURI);
    record["prefix"] = textOf(node, &IXMLDOMNode::get_prefix);
    record["nodetype"] = textOf(node, &IXMLDOMNode::get_nodeTypeString);
    record["text"] = textOf(node, &IXMLDOMNode::get_text);
    record["nodevalue"] = valueOf(node);
    VARIANT_BOOL hasChildren = VARIANT_FALSE;
    node->hasChildNodes(&hasChildren);
    record["has_child"] = hasChildren == VARIANT_TRUE ? "true" : "false";
    return record;
}

std::vector<NodeRecord> NodeCursor::attributeRecords() const {
    std::vector<NodeRecord> records;
    ComRef<IXMLDOMNamedNodeMap> attributes;
    if (!current_ || current_->get_attributes(attributes.out()) != S_OK || !attributes)
        return records;
    LONG length = 0;
    attributes->get_length(&length);
    for (LONG i = 0; i < length; ++i) {
        ComRef<IXMLDOMNode> attribute;
        // An attribute that cannot be taken is skipped, so there may be fewer records than length.
        if (attributes->get_item(i, attribute.out()) == S_OK)
            records.push_back(makeRecord(attribute.get()));
    }
    return records;
}
