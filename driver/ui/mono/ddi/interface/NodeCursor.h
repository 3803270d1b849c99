// A walk over the nodes an XPath selection found, and the record of texts that describes one
// node to the query operations.
#pragma once

#include <msxml6.h>

#include <map>
#include <string>
#include <vector>

#include "driver/ui/mono/ddi/interface/ComRef.h"

// Keys: "node_name", "base_name", "namespace", "prefix", "nodetype", "text", "nodevalue" and
// "has_child" ("true" or "false"); empty for a null node. Missing texts are empty.
using NodeRecord = std::map<std::string, std::string>;

class NodeCursor {
  public:
    // Takes over the list's reference.
    explicit NodeCursor(IXMLDOMNodeList* list) : list_(list) {}

    // Back to the first node: false for an empty list or when it cannot be taken.
    bool reset();
    // The list's length, read again.
    LONG readLength();
    // The next node, wrapping to the first after the last.
    void advance();

    static NodeRecord makeRecord(IXMLDOMNode* node);
    NodeRecord currentRecord() const { return makeRecord(current_.get()); }
    // The current node's attributes in their order (namespace declarations included).
    std::vector<NodeRecord> attributeRecords() const;

  private:
    void takeItem(LONG index);

    ComRef<IXMLDOMNodeList> list_;
    LONG length_ = 0;
    ComRef<IXMLDOMNode> current_;
    LONG index_ = 0;
};
