// A PrintTicket or PrintCapabilities document as the ticket script modules see it: the
// document, the namespace prefixes its document element declares, and the queries over
// selected nodes. Texts are narrow, in the ANSI code page.
#pragma once

#include <msxml6.h>

#include <map>
#include <string>
#include <vector>

#include "driver/ui/mono/ddi/interface/DomDocument.h"

class TicketHandler {
  public:
    // Over the caller's document, which keeps living: white space preserved, XPath
    // selections, the namespace map read; false for a null document.
    bool attach(IXMLDOMDocument2* document);
    // Over a new empty document with white space preserved and XPath selections.
    bool createEmpty();

    DomDocument& document() { return document_; }

    bool setSelectionNamespaces(const std::string& text);
    // Adds the document element's namespace declarations to the map (URI to prefix); entries
    // are added or overwritten, never removed. Always true.
    bool refreshNamespaces();
    // The empty text when nothing matches exactly.
    std::string prefixOf(const std::string& namespaceUri) const;
    std::string uriOf(const std::string& prefix) const;
    // The "xml" instruction with the data.
    bool addXmlDeclaration(const std::string& data);

    // The key's value in the record of the last node selected; empty when none has it.
    std::string lastValueOf(const std::string& xpath, const std::string& key);
    bool hasRecordKey(const std::string& xpath, const std::string& key);
    // Of every selected node in document order, the value under valueKey of its attribute
    // whose "node_name" is attributeName.
    std::vector<std::string> attributeValues(const std::string& xpath,
                                             const std::string& attributeName,
                                             const std::string& valueKey);

    // The Print Schema queries (PrintSchemaQueries.cpp): the "name" attributes of the elements
    // the prefix psf selects, as the script's selection namespaces bind it. A name holding an
    // apostrophe gives the empty result: it would end the quoted name early.
    std::vector<std::string> parameterInitNames();
    std::vector<std::string> featureNames();
    std::vector<std::string> allOptionNames();
    std::vector<std::string> propertyNames();
    std::vector<std::string> optionNames(const std::string& feature);
    std::vector<std::string> scoredPropertyNames(const std::string& feature,
                                                 const std::string& option);
    // The text of the psf:Value; empty when none is selected.
    std::string parameterValue(const std::string& parameter);
    std::string scoredPropertyValue(const std::string& feature, const std::string& option,
                                    const std::string& scoredProperty);
    // Of the script's own XPath.
    std::string text(const std::string& xpath);
    bool hasText(const std::string& xpath);
    std::vector<std::string> attributeValuesOf(const std::string& xpath,
                                               const std::string& attributeName);
    // The public DEVMODE fields of a Base64 DEVMODE snapshot; empty when the text is empty,
    // does not decode or holds less than the public part.
    static std::map<std::string, std::string> devmodeSnapshot(const std::string& base64);

  private:
    // Visits each node the XPath selects once, in document order.
    template <typename Visit>
    void walk(const std::string& xpath, Visit visit);

    DomDocument document_;
    std::map<std::string, std::string> namespaces_;
};
