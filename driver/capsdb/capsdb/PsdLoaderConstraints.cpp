// Constraints and conditions of items, options and string limits, and the two kinds of
// constraint the reader builds itself.
#include <memory>

#include <windows.h>

#include "driver/capsdb/capsdb/InnerPsdLoader.h"
#include "driver/capsdb/capsdb/PsdLoader.h"

// Turns the constraint and condition children of a document element into Constraint objects that
// point at the model and carry the reader's context. readConstraints gives each node a query of
// its own, readConstraint gathers the conditions found below that query, and readCondition cuts
// one expression into the three texts of a Condition with splitExpression. What cannot be used
// comes back from readCondition and readConstraint as null, and the calling loop leaves it out.
// The two make functions build the same kind of object from item and option names instead of
// nodes.
bool PsdLoader::splitExpression(const std::wstring& expression, std::wstring& name,
                                std::wstring& op, std::wstring& value) {
    const size_t first = expression.find(L' ');
    if (first == std::wstring::npos) {
        return false;
    }
    const size_t second = expression.find(L' ', first + 1);
    if (second == std::wstring::npos) {
        return false;
    }
    const size_t third = expression.find(L' ', second + 1);
    // The results are written only once both blanks are found, so a false return leaves them as
    // they were. In "tray == 2 x" the blanks are at 4, 7 and 9, which gives "tray", "==" and "2";
    // a doubled blank after the name gives an empty operator.
    name = expression.substr(0, first);
    op = expression.substr(first + 1, second - first - 1);
    value = expression.substr(
        second + 1, third == std::wstring::npos ? std::wstring::npos : third - second - 1);
    return true;
}

ConstraintList PsdLoader::readConstraints(const InnerPsdLoader& document, const std::wstring& query,
                                          CapsModel& model) {
    ConstraintList constraints;
    std::vector<XmlNode> nodes =
        InnerPsdLoader::selectNodes(document, childQuery(query, L"constraint"));
    // XPath counts from 1 and the vector from 0. The query for n and nodes[n - 1] must mean the
    // same child, or a constraint would get the conditions of its sibling.
    for (size_t n = 1; n <= nodes.size(); ++n) {
        std::unique_ptr<Constraint> constraint =
            readConstraint(document, nodes[n - 1], nthChildQuery(query, L"constraint", n), model);
        if (constraint) {
            constraints.push_back(std::move(constraint));
        }
    }
    return constraints;
}

std::unique_ptr<Constraint> PsdLoader::readConstraint(const InnerPsdLoader& document,
                                                      const XmlNode& node,
                                                      const std::wstring& query, CapsModel& model) {
    ConditionList conditions = readConditions(document, query, model);
    // A constraint without conditions always holds: one whose conditions were all unreadable
    // would disable its item for good, so it is dropped instead.
    if (conditions.empty() &&
        !InnerPsdLoader::selectNodes(document, childQuery(query, L"condition")).empty()) {
        OutputDebugStringW((L"constraint dropped, no condition readable: " + query).c_str());
        return nullptr;
    }
    // The attributes are handed over as read, not through textOf, so an absent one stays distinct
    // from an empty one.
    return std::make_unique<Constraint>(&model, context_, node.attribute(L"fixvalue"),
                                        node.attribute(L"hidden"), std::move(conditions));
}

ConditionList PsdLoader::readConditions(const InnerPsdLoader& document, const std::wstring& query,
                                        CapsModel& model) {
    ConditionList conditions;
    for (const XmlNode& node :
         InnerPsdLoader::selectNodes(document, childQuery(query, L"condition"))) {
        std::unique_ptr<Condition> condition = readCondition(document, node, model);
        if (condition) {
            conditions.push_back(std::move(condition));
        }
    }
    return conditions;
}

std::unique_ptr<Condition> PsdLoader::readCondition(const InnerPsdLoader&, const XmlNode& node,
                                                    CapsModel& model) {
    ConditionValue expression = node.attribute(L"expression");
    std::wstring name;
    std::wstring op;
    std::wstring value;
    if (!expression.present() || !splitExpression(expression.text(), name, op, value)) {
        return nullptr;
    }
    return std::make_unique<Condition>(&model, name, op, value);
}

std::unique_ptr<Constraint> PsdLoader::makePlusOptionConstraint(
    CapsModel& model, const std::wstring& itemName, const std::wstring& optionName,
    const std::vector<PoeItem*>& otherOptions) {
    // The reference names the item and the "+" option, and one condition is made per other option.
    // With the options plain and thick, "+card" of "a_mediatype" gets
    // "@base_pickoneelement:a_mediatype,+card" != plain and the same reference != thick.
    const std::wstring reference = L"@base_pickoneelement:" + itemName + L"," + optionName;
    ConditionList conditions;
    for (PoeItem* other : otherOptions) {
        conditions.push_back(std::make_unique<Condition>(&model, reference, L"!=", other->name()));
    }
    // Without this check the constraint would have no conditions and so would always hold.
    if (conditions.empty()) {
        return nullptr;
    }
    return std::make_unique<Constraint>(&model, context_, ConditionValue(std::wstring()),
                                        ConditionValue(std::wstring()), std::move(conditions));
}

std::unique_ptr<Constraint> PsdLoader::makeOptionAttributeConstraint(CapsModel& model,
                                                                     const std::wstring& itemName,
                                                                     const std::wstring& optionName,
                                                                     const std::wstring& value) {
    ConditionList conditions;
    // For the item "tray2", the option "on" and the value "5" this is tray2 == on, with 5 in the
    // place where readConstraint passes fixvalue.
    conditions.push_back(std::make_unique<Condition>(&model, itemName, L"==", optionName));
    return std::make_unique<Constraint>(&model, context_, ConditionValue(value), ConditionValue(),
                                        std::move(conditions));
}
