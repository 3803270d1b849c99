// One element found by a query: its name and attributes, detached from the document.
#pragma once

#include <map>
#include <string>

#include "driver/capsdb/capsdb/ConditionValue.h"

class XmlNode {
  public:
    XmlNode() = default;
    explicit XmlNode(std::wstring name) : name_(std::move(name)) {}
    virtual ~XmlNode() = default;
    XmlNode(const XmlNode&) = default;
    XmlNode& operator=(const XmlNode&) = default;
    XmlNode(XmlNode&&) = default;
    XmlNode& operator=(XmlNode&&) = default;

    // Adds an attribute; when the name is already there the first value stays.
    virtual void addAttribute(const std::wstring& name, const std::wstring& value) {
        attributes_.emplace(name, value);
    }
    virtual const std::map<std::wstring, std::wstring>& attributes() const { return attributes_; }
    virtual const std::wstring& name() const { return name_; }
    // The attribute's value and present true, or the empty text and present false.
    virtual ConditionValue attribute(const std::wstring& name) const {
        auto it = attributes_.find(name);
        if (it == attributes_.end()) {
            return ConditionValue();
        }
        return ConditionValue(it->second);
    }

  private:
    std::wstring name_;
    std::map<std::wstring, std::wstring> attributes_;
};
