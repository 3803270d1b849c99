// Small models for the generated items' tests: the model of id "M" of a document holding the
// given item elements, read as the model store reads it (so the document pass has run).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "driver/capsdb/capsdb/CapsModel.h"
#include "driver/capsdb/capsdb/InnerPsdLoader.h"
#include "driver/capsdb/capsdb/PickOneItem.h"
#include "driver/capsdb/capsdb/TableItem.h"

namespace generated {

inline std::unique_ptr<CapsModel> loadModel(const std::string& items) {
    std::unique_ptr<InnerPsdLoader> document =
        InnerPsdLoader::create("<psd version='1.2'><model id='M'>" + items + "</model></psd>");
    std::unique_ptr<InnerPsdLoader> inner = InnerPsdLoader::create(std::string("<innerpsd/>"));
    if (!document || !inner) {
        ADD_FAILURE() << "fixture documents do not open";
        return nullptr;
    }
    return CapsModel::loadFromPsd(L"M", *document, *inner, nullptr, 0);
}

// A pick-one item element with the options; an option written "name!item=value" gets a
// constraint that holds while that item has that value.
inline std::string pickOne(const std::string& name, const std::vector<std::string>& options,
                           const std::string& attributes = "") {
    std::string text = "<item name='" + name + "' category='feature' type='pickone' default='" +
                       options.front().substr(0, options.front().find('!')) + "' " + attributes +
                       ">";
    for (const std::string& option : options) {
        const std::size_t bang = option.find('!');
        if (bang == std::string::npos) {
            text += "<pickone name='" + option + "'/>";
            continue;
        }
        const std::size_t equals = option.find('=', bang);
        text += "<pickone name='" + option.substr(0, bang) +
                "'><constraint><condition expression='" +
                option.substr(bang + 1, equals - bang - 1) + " == " + option.substr(equals + 1) +
                "'/></constraint></pickone>";
    }
    return text + "</item>";
}

inline std::string attribute(const std::string& name, const std::string& value) {
    return "<item name='" + name + "' category='attribute' default='" + value + "'/>";
}

inline TableRows rowsOf(CapsItem& item) {
    return splitTableText(item.currentValue());
}

}  // namespace generated
