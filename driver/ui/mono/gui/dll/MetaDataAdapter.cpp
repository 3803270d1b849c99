/*
 * Holds edited string values in a map between the screens and the capability database. Setting,
 * resetting or first viewing an item puts a value into the map; refresh overwrites entries from
 * the database, and commitValues sends the listed ones as one JSON text. Committed entries stay in
 * the map. Each lookup borrows a record that must go back to the database: ItemRecord does so at
 * the end of a scope, while getDetail keeps its record in held_ because the caller still reads
 * through it.
 */
#include "driver/ui/mono/gui/dll/MetaDataAdapter.h"

#include <cwchar>

#include "common/foundation/JsonHelper.h"
#include "driver/ui/mono/ddi/interface/datalayer/CapsDBIF.h"
#include "driver/ui/mono/ddi/interface/datalayer/MetaDataIF.h"

namespace {

// An item record of the database, given back when the scope ends.
class ItemRecord {
  public:
    ItemRecord(CapsDBIF* caps, const std::wstring& name)
        : caps_(caps), item_(caps ? caps->getItem(name.c_str()) : nullptr) {}
    ~ItemRecord() {
        if (item_)
            caps_->releaseList(item_);
    }
    // A copy would give the same record back twice.
    ItemRecord(const ItemRecord&) = delete;
    ItemRecord& operator=(const ItemRecord&) = delete;

    const CDB_Item_S* get() const { return item_; }

  private:
    CapsDBIF* caps_;
    CDB_Item_S* item_;
};

bool isStringItem(const CDB_Item_S* item) {
    return item && item->kind && std::wcscmp(item->kind, L"string") == 0;
}

std::wstring textOf(const wchar_t* text) {
    return text ? std::wstring(text) : std::wstring();
}

}  // namespace

MetaDataAdapter::~MetaDataAdapter() {
    try {
        releaseHeld();
    } catch (...) {
    }
}

bool MetaDataAdapter::setValue(const std::wstring& name, const std::wstring& value) {
    try {
        // The record is fetched only to learn the item's kind; the database's own value stays
        // unchanged until a commit.
        ItemRecord item(caps(), name);
        if (!isStringItem(item.get()))
            return false;
        pending_[name] = value;
        return true;
    } catch (...) {
        return false;
    }
}

bool MetaDataAdapter::resetValue(const std::wstring& name) {
    try {
        ItemRecord item(caps(), name);
        if (!isStringItem(item.get()))
            return false;
        // The default text is copied out of the record before the database is asked to reset the
        // item.
        pending_[name] = textOf(item.get()->defaultValue);
        caps()->resetItemCurrentValue(name.c_str());
        return true;
    } catch (...) {
        return false;
    }
}

MetaDataAdapter::Values MetaDataAdapter::filterValues(const Values& values) {
    Values refused;
    try {
        for (const auto& value : values) {
            if (!setValue(value.first, value.second))
                refused.insert(value);
        }
    } catch (...) {
    }
    return refused;
}

std::vector<std::wstring> MetaDataAdapter::filterNames(const std::vector<std::wstring>& names) {
    std::vector<std::wstring> refused;
    try {
        for (const std::wstring& name : names) {
            if (!resetValue(name))
                refused.push_back(name);
        }
    } catch (...) {
    }
    return refused;
}

const CDB_Item_S* MetaDataAdapter::getDetail(const std::wstring& name) {
    try {
        // This ends the life of the previous detail, whose pointers lead into the held record.
        releaseHeld();
        CapsDBIF* database = caps();
        held_ = database ? database->getItem(name.c_str()) : nullptr;
        if (!isStringItem(held_))
            return nullptr;
        // A shallow copy: currentValue can be redirected without writing to the database's record,
        // but the other pointers still belong to held_, which must therefore stay unreleased.
        detail_ = *held_;
        auto pending = pending_.find(name);
        // An item with a nonzero valueFixed shows the database's value even when another text is
        // pending.
        if (pending != pending_.end() && held_->valueFixed == 0) {
            // Points straight into the map's string, with no copy made, so assigning a new pending
            // value for this name can invalidate it.
            detail_.currentValue = const_cast<wchar_t*>(pending->second.c_str());
            return &detail_;
        }
        const std::wstring itemName = held_->name ? std::wstring(held_->name) : name;
        // emplace leaves an existing entry alone, so viewing a fixed item does not overwrite its
        // pending text.
        pending_.emplace(itemName, textOf(held_->currentValue));
        return &detail_;
    } catch (...) {
        return nullptr;
    }
}

void MetaDataAdapter::refresh(const std::vector<std::wstring>& names) {
    try {
        for (const std::wstring& name : names) {
            auto pending = pending_.find(name);
            // Only names already pending are refreshed; others do not enter the map here. A
            // pending name the database no longer finds keeps its text.
            if (pending == pending_.end())
                continue;
            ItemRecord item(caps(), name);
            if (item.get())
                pending->second = textOf(item.get()->currentValue);
        }
    } catch (...) {
    }
}

bool MetaDataAdapter::commitValues(const std::vector<std::wstring>& names) {
    try {
        Values values;
        for (const std::wstring& name : names) {
            auto pending = pending_.find(name);
            // Names with nothing pending are skipped, so the database receives only values this
            // adapter holds.
            if (pending != pending_.end())
                values.insert(*pending);
        }
        if (CapsDBIF* database = caps())
            database->setMultiItemCurrentValue(objectText(values).c_str());
    } catch (...) {
    }
    return true;
}

void MetaDataAdapter::addFeature(const std::wstring& name) {
    try {
        features_.insert(name);
    } catch (...) {
    }
}

bool MetaDataAdapter::hasFeature(const std::wstring& name) const {
    return features_.count(name) != 0;
}

std::vector<std::wstring> MetaDataAdapter::getFeatureNames() const {
    try {
        return std::vector<std::wstring>(features_.begin(), features_.end());
    } catch (...) {
        return {};
    }
}

// Names are escaped as the values are: a quote or backslash in a name must not break the text
// the database parses.
std::wstring MetaDataAdapter::objectText(const Values& values) {
    std::wstring text = L"{";
    for (const auto& value : values) {
        text += L"\"" + JsonHelper::escapeString(value.first) + L"\":\"" +
                JsonHelper::escapeString(value.second) + L"\",";
    }
    // Removes the last comma, or the opening brace when there were no values. One pair a=1 goes
    // from {"a":"1", to {"a":"1" and then gets its closing brace; no pairs leave the empty text.
    text.pop_back();
    if (!text.empty())
        text += L"}";
    return text;
}

CapsDBIF* MetaDataAdapter::caps() const {
    return metaData_ ? metaData_->getCapsDB() : nullptr;
}

void MetaDataAdapter::releaseHeld() {
    if (held_) {
        CDB_Item_S* held = held_;
        // Cleared before the release, so a release that throws is not tried again by the
        // destructor.
        held_ = nullptr;
        if (CapsDBIF* database = caps())
            database->releaseList(held);
    }
}
