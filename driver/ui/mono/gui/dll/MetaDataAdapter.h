// What the settings models of one property sheet share of the capability database: the
// values of string features stay pending here until a page commits them, and item details of
// those features show the pending text in place of the database's current value. It also
// keeps the set of GUI features, the features that string entries (or scripts) watch.
//
// No operation lets an exception out. The metadata interface must outlive the adapter, whose
// destructor still gives a record back to the database.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/foundation/Utf16.h"
#include "common/include/CdbRecords.h"

class CapsDBIF;
class MetaDataIF;

class MetaDataAdapter {
  public:
    using Values = std::map<std::wstring, std::wstring, Utf16::Less>;

    explicit MetaDataAdapter(MetaDataIF* metaData) : metaData_(metaData) {}
    virtual ~MetaDataAdapter();
    MetaDataAdapter(const MetaDataAdapter&) = delete;
    MetaDataAdapter& operator=(const MetaDataAdapter&) = delete;

    // Keeps the value pending for a string item; false, keeping nothing, for any other.
    virtual bool setValue(const std::wstring& name, const std::wstring& value);
    // A string item's default becomes its pending value and the database resets it.
    virtual bool resetValue(const std::wstring& name);
    // The pairs setValue refused.
    virtual Values filterValues(const Values& values);
    // The names resetValue refused, in list order.
    virtual std::vector<std::wstring> filterNames(const std::vector<std::wstring>& names);
    // The string item's record with its pending text, or null; valid until the next detail or
    // until its pending value changes. The first detail makes the database's value pending.
    virtual const CDB_Item_S* getDetail(const std::wstring& name);
    // The listed pending values take the database's current values.
    virtual void refresh(const std::vector<std::wstring>& names);
    // Writes the pending values of the listed names in one call; always true.
    virtual bool commitValues(const std::vector<std::wstring>& names);
    virtual void addFeature(const std::wstring& name);
    virtual bool hasFeature(const std::wstring& name) const;
    virtual std::vector<std::wstring> getFeatureNames() const;

    // {"name":"value",...} with names and values escaped; the empty text for no values.
    static std::wstring objectText(const Values& values);

  private:
    CapsDBIF* caps() const;
    void releaseHeld();

    MetaDataIF* metaData_;
    std::set<std::wstring, Utf16::Less> features_;
    Values pending_;
    CDB_Item_S detail_{};
    CDB_Item_S* held_ = nullptr;
};
