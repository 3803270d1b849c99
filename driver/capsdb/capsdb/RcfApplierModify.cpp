// The "modifyitem" section: new limits for string items, new data values for pickone options.
#include <climits>
#include <cstdlib>
#include <memory>
#include <set>

#include <boost/lexical_cast.hpp>

#include "driver/capsdb/capsdb/CapsModel.h"
#include "driver/capsdb/capsdb/PickOneItem.h"
#include "driver/capsdb/capsdb/RcfApplier.h"
#include "driver/capsdb/capsdb/RcfDocument.h"
#include "driver/capsdb/capsdb/StringItem.h"
#include "driver/capsdb/capsdb/XmlDocument.h"

namespace {

const wchar_t kModifyItems[] = L"/rcf/modifyitem/item";

// As the C library reads a decimal number: leading blanks and a sign, up to the first other
// character, 0 without digits; clamped to 32 bits.
int32_t leadingNumber(const std::wstring& text) {
    long long value = std::wcstoll(text.c_str(), nullptr, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

}  // namespace

bool RcfApplier::applyModifyItems(CapsModel* model, const std::vector<BYTE>& document) {
    return applyModifyItems(model, RcfDocument::create(document).get());
}

bool RcfApplier::applyModifyItems(CapsModel* model, const RcfDocument* rcf) {
    if (!model || !rcf)
        return false;
    const std::vector<XmlNode> nodes = rcf->select(kModifyItems);
    // One query takes every entry of a name at once, and what it sets does not depend on what
    // was set before: a name met again is done already (reading it again for each of n entries
    // cost n^2, its options n^3).
    std::set<std::wstring> done;
    for (const XmlNode& node : nodes) {
        const std::wstring name = node.attribute(L"name").text();
        if (!done.insert(name).second)
            continue;
        modifyItem(*rcf, name, node, kModifyItems + RcfDocument::attributePredicate(L"name", name),
                   model);
    }
    return !nodes.empty();
}

void RcfApplier::modifyItem(const RcfDocument& document, const std::wstring& name, const XmlNode&,
                            const std::wstring& query, CapsModel* model) {
    CapsItem* item = model->findItem(name);
    if (!item || item->isPluginBacked())
        return;
    const std::wstring kind = item->kindName();
    if (kind == L"string") {
        if (auto* string = dynamic_cast<StringItem*>(item))
            modifyString(document, query, string);
    } else if (kind == L"pickone") {
        if (auto* pickone = dynamic_cast<PickOneItem*>(item))
            modifyPickOne(document, query, pickone);
    }
}

void RcfApplier::modifyString(const RcfDocument& document, const std::wstring& query,
                              StringItem* item) {
    const std::vector<XmlNode> strings = document.select(query + L"/string");
    if (strings.empty())
        return;
    const XmlNode& first = strings.front();
    const ConditionValue min = first.attribute(L"min");
    const ConditionValue max = first.attribute(L"max");
    const ConditionValue charType = first.attribute(L"chartype");
    const ConditionValue required = first.attribute(L"required");
    for (StringLimit* limit : item->copyLimits()) {
        StringLimitInfo values = limit->info();
        if (min.present())
            values.min = leadingNumber(min.text());
        if (max.present())
            values.max = leadingNumber(max.text());
        if (charType.present())
            values.charType = charType.text();
        if (required.present())
            values.required = required.text() == L"yes";
        limit->setFromInfo(values);
    }
}

void RcfApplier::modifyPickOne(const RcfDocument& document, const std::wstring& query,
                               PickOneItem* item) {
    const std::wstring path = query + L"/pickone";
    const std::vector<PoeItem*> options = item->copyOptions();
    std::set<std::wstring> done;  // an option's values come from all its entries at once
    for (const XmlNode& node : document.select(path)) {
        const ConditionValue name = node.attribute(L"name");
        if (!name.present() || !done.insert(name.text()).second)
            continue;
        // The trailing "/" makes "//datavalue": values at any depth below the option element.
        DataValueList values =
            readDataValues(document, path + L"[@name= " + xpathLiteral(name.text()) + L"]/");
        if (values.empty())
            continue;
        for (PoeItem* option : options) {
            if (option->name() == name.text()) {
                option->setDataValues(std::move(values));
                break;
            }
        }
    }
}

DataValueList RcfApplier::readDataValues(const RcfDocument& document, const std::wstring& path) {
    DataValueList values;
    for (const XmlNode& node : document.select(path + L"/datavalue")) {
        const ConditionValue id = node.attribute(L"id");
        const ConditionValue value = node.attribute(L"value");
        if (!id.present() || !value.present())
            continue;
        int32_t number = 0;
        try {
            number = boost::lexical_cast<int32_t>(id.text());
        } catch (const boost::bad_lexical_cast&) {
            return DataValueList();
        }
        values.push_back(std::make_unique<DataValue>(number, value.text()));
    }
    return values;
}
