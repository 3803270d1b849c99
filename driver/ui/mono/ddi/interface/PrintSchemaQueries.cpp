// The Print Schema queries of TicketHandler: fixed XPath pieces joined with the script's names.
#include <initializer_list>

#include "common/script/Base64Codec.h"
#include "driver/ui/mono/ddi/interface/PublicDevmodeFields.h"
#include "driver/ui/mono/ddi/interface/TicketHandler.h"

namespace {

// The psf prefix in these names has to be bound to a namespace by whoever evaluates the XPath;
// nothing here declares it.
const char kFeature[] = "psf:Feature";
const char kOption[] = "psf:Option";
const char kScoredProperty[] = "psf:ScoredProperty";
const char kParameterInit[] = "psf:ParameterInit";
const char kValue[] = "psf:Value";

// A name is put between apostrophes unescaped; one holding an apostrophe would make another
// expression (two of them a valid one that selects something else), so it selects nothing.
bool quotable(std::initializer_list<const std::string*> names) {
    // One bad name refuses the whole query. Double quotes pass, as they are plain characters
    // between apostrophes, and so does an empty name, which gives [@name=''].
    for (const std::string* name : names) {
        if (name->find('\'') != std::string::npos)
            return false;
    }
    return true;
}

// The result ends in a slash, so another step must follow it: Feature "a" gives
// psf:Feature[@name='a']/, which is not a complete expression by itself.
std::string named(const char* element, const std::string& name) {
    return std::string(element) + "[@name='" + name + "']/";
}

// The leading // finds the element at any depth, so nested features and their options are
// included.
std::string everywhere(const char* element) {
    return std::string("//") + element;
}

// Feature "a" and option "b" give //psf:Feature[@name='a']/psf:Option[@name='b']/. The names must
// have passed quotable first, and the caller appends the last step.
std::string optionPath(const std::string& feature, const std::string& option) {
    return "//" + named(kFeature, feature) + named(kOption, option);
}

}  // namespace

std::vector<std::string> TicketHandler::parameterInitNames() {
    return attributeValues(everywhere(kParameterInit), "name", "nodevalue");
}

std::vector<std::string> TicketHandler::featureNames() {
    return attributeValues(everywhere(kFeature), "name", "nodevalue");
}

std::vector<std::string> TicketHandler::allOptionNames() {
    return attributeValues(everywhere(kOption), "name", "nodevalue");
}

std::vector<std::string> TicketHandler::propertyNames() {
    return attributeValues(everywhere("psf:Property"), "name", "nodevalue");
}

// The feature may lie at any depth, but only options directly under it are matched, unlike
// allOptionNames. An unquotable name gives the same empty list as a feature without options.
std::vector<std::string> TicketHandler::optionNames(const std::string& feature) {
    if (!quotable({&feature}))
        return {};
    return attributeValues("//" + named(kFeature, feature) + kOption, "name", "nodevalue");
}

std::vector<std::string> TicketHandler::scoredPropertyNames(const std::string& feature,
                                                            const std::string& option) {
    if (!quotable({&feature, &option}))
        return {};
    // optionPath already ends in a slash, so the element name is appended as it is.
    return attributeValues(optionPath(feature, option) + kScoredProperty, "name", "nodevalue");
}

// An empty string is also the answer for a refused name, so it does not prove that the parameter
// is present.
std::string TicketHandler::parameterValue(const std::string& parameter) {
    if (!quotable({&parameter}))
        return std::string();
    return lastValueOf("//" + named(kParameterInit, parameter) + kValue, "text");
}

std::string TicketHandler::scoredPropertyValue(const std::string& feature,
                                               const std::string& option,
                                               const std::string& scoredProperty) {
    if (!quotable({&feature, &option, &scoredProperty}))
        return std::string();
    // Three named steps and the value:
    // //psf:Feature[@name='a']/psf:Option[@name='b']/psf:ScoredProperty[@name='c']/psf:Value.
    return lastValueOf(
        optionPath(feature, option) + named(kScoredProperty, scoredProperty) + kValue, "text");
}

// The expression goes on exactly as given; quotable guards only names that are joined into a path
// here, so the caller does its own quoting.
std::string TicketHandler::text(const std::string& xpath) {
    return lastValueOf(xpath, "text");
}

bool TicketHandler::hasText(const std::string& xpath) {
    return hasRecordKey(xpath, "text");
}

std::vector<std::string> TicketHandler::attributeValuesOf(const std::string& xpath,
                                                          const std::string& attributeName) {
    return attributeValues(xpath, attributeName, "nodevalue");
}

// The fields lie at fixed offsets: a shorter snapshot would be read past its end.
std::map<std::string, std::string> TicketHandler::devmodeSnapshot(const std::string& base64) {
    DevmodeFieldTexts fields;
    Base64Codec::Bytes bytes;
    // The size is tested after decoding because it counts the decoded bytes, not the text. Empty,
    // undecodable or short input returns the fields unread; a longer snapshot is accepted.
    if (base64.empty() || !Base64Codec::decode(base64, bytes) || bytes.size() < kPublicDevmodeSize)
        return fields;
    readPublicDevmodeFields(bytes.data(), fields);
    return fields;
}
