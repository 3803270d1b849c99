// Answers the location paths that the database's readers build, without walking the document
// again for each one. The readers reach every element by an absolute path built from the path
// of the element above it (an item by its name, then its options, their data values ...), so
// evaluated from the root each query costs the whole document, and a document of n items
// costs n times that. Here every path evaluated is kept, step by step, with its nodes; a step
// keyed by an attribute ("item[@name='N']") indexes the children of its context once; so a
// query costs only the steps that no earlier query took.
//
// The paths taken: "/" followed by steps separated by "/" or "//" (not leading), each step an
// element name with any number of predicates "[@attribute=literal]" (blanks allowed inside
// the brackets) and "[position]". Anything else is left to libxml2's evaluator. The nodes
// answered are the elements libxml2 selects, in document order. The index holds pointers
// into the tree, so its owner drops it whenever the tree changes.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct _xmlDoc;
struct _xmlNode;

class XmlQueryIndex {
  public:
    explicit XmlQueryIndex(_xmlDoc* doc);
    ~XmlQueryIndex();
    XmlQueryIndex(const XmlQueryIndex&) = delete;
    XmlQueryIndex& operator=(const XmlQueryIndex&) = delete;

    // True, with the element nodes in document order, when the path has the form above;
    // false (nodes untouched) when it has to be left to the general evaluator.
    bool select(const std::wstring& xpath, std::vector<_xmlNode*>& nodes);

    struct Predicate {
        bool byAttribute = false;
        std::string attribute;  // UTF-8
        std::string value;      // UTF-8
        size_t position = 0;    // from 1; 0 selects nothing
    };
    struct Step {
        bool descendants = false;  // reached by "//"
        std::string name;          // UTF-8
        std::vector<Predicate> predicates;
        size_t begin = 0;  // the step's text in the path, its separator included
        size_t end = 0;
    };
    // The steps of a path of the form above; false for any other path.
    static bool parse(const std::wstring& xpath, std::vector<Step>& steps);

  private:
    using Nodes = std::vector<_xmlNode*>;
    struct Entry;

    static bool parseStep(const std::wstring& xpath, size_t& at, bool first, Step& step);
    static size_t stepEnd(const std::wstring& xpath, size_t begin);
    // The nodes of the step from the context's nodes.
    std::unique_ptr<Entry> evaluate(Entry& context, const Step& step);
    Nodes childrenOf(const Nodes& context, const Step& step);
    Nodes keyedChildren(Entry& context, const Step& step);
    Nodes descendantsOrSelf(const Nodes& context);
    // Sorts into document order and drops repeats; the order is numbered at the first need.
    void toDocumentOrder(Nodes& nodes);

    _xmlDoc* doc_;
    std::unique_ptr<Entry> root_;
    std::unordered_map<const _xmlNode*, size_t> order_;
    std::wstring stepText_;  // reused, so that finding a known step allocates nothing
};
