// Support flags: a hidden pick-one per feature that reads "off" exactly while one of the
// feature's "off" constraints that depend on installed options only holds.
#include "driver/capsdb/capsdb/CapsModel.h"
#include "driver/capsdb/capsdb/CompoundItems.h"
#include "driver/capsdb/capsdb/InnerPsdLoader.h"
#include "driver/capsdb/capsdb/PickOneItem.h"
#include "driver/capsdb/capsdb/PsdLoader.h"
#include "driver/capsdb/capsdb/StringUtil.h"
#include "driver/capsdb/capsdb/XmlDocument.h"

namespace CompoundItems {

namespace {

// For the path "/a/item" and the name "duplex" the result selects the item elements under /a whose
// name attribute is duplex.
std::wstring named(const std::wstring& path, const std::wstring& name) {
    return path + L"[@name=" + xpathLiteral(name) + L"]";
}

std::unique_ptr<PoeItem> plainOption(const std::wstring& name) {
    return std::make_unique<PoeItem>(name, std::vector<int32_t>(), std::vector<int32_t>(),
                                     std::vector<std::wstring>(), AttributePairList(),
                                     DataValueList(), ConstraintList());
}

// The copied "off" constraints of the feature, in document order.
void appendOptionConstraints(const InnerPsdLoader& document, CapsModel& model,
                             const std::wstring& itemPath, const std::wstring& featurePath,
                             ConstraintList& constraints) {
    // XPath positions start at 1. The position advances for skipped constraints too, so it stays
    // in step with the node: if the first constraint fixes "on" and the second "off", the second
    // is still read as constraint[2].
    const std::wstring constraintSet = featurePath + L"/constraint";
    std::wstring position = L"1";
    for (const XmlNode& node : InnerPsdLoader::selectNodes(document, constraintSet)) {
        const std::wstring indexed = constraintSet + L"[" + position + L"]";
        // The cheap attribute test comes first; only "off" constraints have their conditions
        // looked up in the document.
        if (node.attribute(L"fixvalue").text() == L"off" &&
            isOptionConstraint(document, itemPath, indexed))
            constraints.push_back(createSupportConstraint(document, indexed, model));
        position = capsdb::StringUtil::incrementNumberText(position);
    }
}

}  // namespace

// Choices without a name are ignored. A feature with only "off" gives false, one with "off" and
// "long" gives true, and a feature the document lacks gives false because no node is selected.
bool offersNonOffChoice(const InnerPsdLoader& document, const std::wstring& featurePath) {
    for (const XmlNode& node : InnerPsdLoader::selectNodes(document, featurePath + L"/pickone")) {
        const ConditionValue name = node.attribute(L"name");
        if (name.present() && name.text() != L"off")
            return true;
    }
    return false;
}

// Every condition must test an item of category "option"; one that does not is enough to rule the
// constraint out. A constraint without conditions passes.
bool isOptionConstraint(const InnerPsdLoader& document, const std::wstring& itemPath,
                        const std::wstring& constraintPath) {
    for (const XmlNode& node :
         InnerPsdLoader::selectNodes(document, constraintPath + L"/condition")) {
        const ConditionValue expression = node.attribute(L"expression");
        // The tested item's name is the part before the first blank: "tray2 == on" gives "tray2".
        // An expression without a blank names no item and fails the constraint.
        const std::size_t blank = expression.text().find(L' ');
        if (!expression.present() || blank == std::wstring::npos)
            return false;
        const std::vector<XmlNode> tested = InnerPsdLoader::selectNodes(
            document, named(itemPath, expression.text().substr(0, blank)));
        // An item the document does not know counts as not being an option. If several share the
        // name, the first decides.
        if (tested.empty() || tested.front().attribute(L"category").text() != L"option")
            return false;
    }
    return true;
}

// Makes a constraint that fixes "off" and whose conditions are bound to the given model, so they
// are evaluated against that model's items.
std::unique_ptr<Constraint> createSupportConstraint(const InnerPsdLoader& document,
                                                    const std::wstring& constraintPath,
                                                    CapsModel& model) {
    // The model-document reader's condition form, as the action data reads its conditions.
    PsdLoader reader(nullptr);
    return std::make_unique<Constraint>(&model, nullptr, ConditionValue(L"off"), ConditionValue(),
                                        reader.readConditions(document, constraintPath, model));
}

std::unique_ptr<CapsItem> createSupportItem(const InnerPsdLoader& document, CapsModel& model,
                                            const std::wstring& itemPath,
                                            const std::wstring& flagName,
                                            const std::wstring& featureName,
                                            bool supportedRegardless) {
    // Null when the model already has the flag, which keeps a repeated pass from adding it twice.
    if (model.findItem(flagName))
        return nullptr;
    const std::wstring featurePath = named(itemPath, featureName);
    const bool supported = supportedRegardless || offersNonOffChoice(document, featurePath);
    PoeItemList options;
    ConstraintList constraints;
    // An unsupported feature gets the single option "off" and no constraints, so nothing can turn
    // its flag on. A supported one gets "on" and "off", in that order.
    if (supported) {
        options.push_back(plainOption(L"on"));
        // A feature supported regardless takes no "off" constraints from the document and keeps
        // only the "on" one.
        if (!supportedRegardless)
            appendOptionConstraints(document, model, itemPath, featurePath, constraints);
        // An empty condition list always holds in Condition::allHold, so this is the fallback. It
        // has to follow the "off" constraints, or it would hold before they are considered.
        constraints.push_back(std::make_unique<Constraint>(&model, nullptr, ConditionValue(L"on"),
                                                           ConditionValue(), ConditionList()));
    }
    options.push_back(plainOption(L"off"));
    return std::make_unique<PickOneItem>(flagName, L"feature", supported ? L"on" : L"off", true,
                                         200, DataInfoList(), std::move(constraints),
                                         std::move(options));
}

}  // namespace CompoundItems
