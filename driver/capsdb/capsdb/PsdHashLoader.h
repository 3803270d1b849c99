// A parsed check document ("psdhash" root, version "1.0") with its "key" element.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "driver/capsdb/capsdb/ConditionValue.h"

class XmlDocument;

class PsdHashLoader {
  public:
    // Takes over the parsed document.
    explicit PsdHashLoader(std::unique_ptr<XmlDocument> document);
    virtual ~PsdHashLoader();
    PsdHashLoader(const PsdHashLoader&) = delete;
    PsdHashLoader& operator=(const PsdHashLoader&) = delete;

    // True when the root qualifies and one of its direct children is a "key" element; the
    // cursor then stands on it.
    virtual bool findKey();
    // An attribute of the element under the cursor.
    virtual ConditionValue attribute(const std::wstring& name) const;

  private:
    std::unique_ptr<XmlDocument> document_;
};
