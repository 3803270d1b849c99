// Layout descriptions as the container holds them, written as short texts the tests compare:
// 5, true, "text", call(target.command), {name: value, ...}, [value, ...], <item:type> for a
// reference to an item, instance(type) for a registered object.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/foundation/StringUtil.h"
#include "common/script/DIContainer.h"

namespace descriptiontest {

inline std::string dump(const std::shared_ptr<DI::Value>& value) {
    if (!value)
        return "null";
    if (auto* item = dynamic_cast<DI::ComponentItem*>(value.get()))
        return "<" + StringUtil::wideToUtf8(item->getName() + L":" + item->getTypeName()) + ">";
    if (auto* instance = dynamic_cast<DI::InstanceValue*>(value.get()))
        return "instance(" + StringUtil::wideToUtf8(instance->getTypeName()) + ")";
    if (auto* function = dynamic_cast<DI::Function*>(value.get()))
        return "call(" +
               StringUtil::wideToUtf8(function->getTargetName() + L"." +
                                      function->getCommandName()) +
               ")";
    if (auto* number = dynamic_cast<DI::Integer*>(value.get()))
        return std::to_string(number->value());
    if (auto* flag = dynamic_cast<DI::Boolean*>(value.get()))
        return flag->value() ? "true" : "false";
    if (auto* text = dynamic_cast<DI::String*>(value.get()))
        return "\"" + StringUtil::wideToUtf8(text->value()) + "\"";
    std::string text;
    if (auto* hash = dynamic_cast<DI::Set::Hash*>(value.get())) {
        for (const std::wstring& name : hash->getNames())
            text += (text.empty() ? "" : ", ") + StringUtil::wideToUtf8(name) + ": " +
                    dump(hash->getMember(name));
        return "{" + text + "}";
    }
    if (auto* array = dynamic_cast<DI::Set::Array*>(value.get())) {
        if (array->storage()) {
            for (const auto& member : *array->storage())
                text += (text.empty() ? "" : ", ") + dump(member);
        }
        return "[" + text + "]";
    }
    return "?" + StringUtil::wideToUtf8(value->getTypeName());
}

// One line per named item: name, type and parameters ("-" when it has none).
inline std::vector<std::string> dumpItems(const DIContainer& container) {
    std::vector<std::string> lines;
    for (const auto& item : container.namedItems()) {
        std::string params = item->params() ? dump(item->params()) : "-";
        lines.push_back(StringUtil::wideToUtf8(item->getName() + L":" + item->getTypeName()) + " " +
                        params);
    }
    return lines;
}

}  // namespace descriptiontest
