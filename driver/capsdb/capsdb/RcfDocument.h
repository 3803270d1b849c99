// One opened customisation document ("rcf", the printer-data value "UI_Customize"): element by
// element navigation for walking it, and the queries the customisation steps run on it. Every
// query addresses its sections by absolute path from "/rcf/"; names and values from the document
// or the host go into the queries as XPath literals.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "driver/capsdb/capsdb/ConditionValue.h"
#include "driver/capsdb/capsdb/XmlNode.h"

class XmlDocument;

class RcfDocument {
  public:
    explicit RcfDocument(std::unique_ptr<XmlDocument> document);
    virtual ~RcfDocument();
    RcfDocument(const RcfDocument&) = delete;
    RcfDocument& operator=(const RcfDocument&) = delete;

    // From an "rcf" or "modification" element of version "1.0" into its children, from any
    // other element on to its siblings, to the next "featurelock" element.
    virtual bool findFeatureLock();
    // Into a "featurelock", "devicesettings" or "popupbeforeprint" element, or on from
    // anything else, to the next "item" element.
    virtual bool nextItem();
    // Into an "item" element, or on from anything else, to the next "pickone" element.
    virtual bool nextPickOne();
    // The attribute of the element under the cursor.
    virtual ConditionValue attribute(const std::wstring& name) const;

    // The document with its cursor on the root element, or null when the bytes do not parse.
    static std::unique_ptr<RcfDocument> create(const void* data, size_t size);
    static std::unique_ptr<RcfDocument> create(const std::vector<BYTE>& bytes) {
        return create(bytes.data(), bytes.size());
    }

    std::vector<XmlNode> selectCustomer() const;
    std::vector<XmlNode> selectDeviceSettings() const;
    // The items of the groups whose "independent" and "drivername" texts are these.
    std::vector<XmlNode> selectDeviceSettingItems(const std::wstring& independent,
                                                  const std::wstring& driverName) const;
    std::vector<XmlNode> selectUpdateWithBidi() const;
    std::vector<XmlNode> selectPopupBeforePrint() const;
    std::vector<XmlNode> selectPopupItems(const std::wstring& type) const;
    // Any other query, for the steps that build their own.
    std::vector<XmlNode> select(const std::wstring& xpath) const;

    // "[@attribute=literal]", the value quoted so that it matches exactly itself.
    static std::wstring attributePredicate(const std::wstring& attribute,
                                           const std::wstring& value);

  private:
    // Moves into the element when it has one of the parent names, else on; then walks to the
    // first element of the target name.
    bool walkTo(const std::vector<const wchar_t*>& parents, const wchar_t* target);
    bool isVersion10Container() const;

    std::unique_ptr<XmlDocument> document_;
};
