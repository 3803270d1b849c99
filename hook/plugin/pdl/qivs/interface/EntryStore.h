// The in-memory list of one kind of named entry (text watermarks, image watermarks, overlays,
// managed colour profiles): the entries in a table keyed by name, the selected entry, a
// snapshot of the last load or save for rollback, the checks the list dialogs turn into
// warnings, and the conversion between feature values and the stored JSON form. Factory
// presets ("preset") are read-only; user entries ("users") are saved to local storage.
#pragma once

#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "hook/plugin/pdl/qivs/interface/EntryListStorage.h"

class LangDB;
class LocalStorage;
class TableModel;

// Feature key to value.
using EntryMap = std::map<std::wstring, std::wstring>;
using ValueTable = std::map<std::wstring, std::wstring>;

// What an add or update check found; the caller clears it, the checks clear it again.
class EntryCheckResult {
  public:
    virtual ~EntryCheckResult() = default;
    void clear() { *this = EntryCheckResult(); }
    bool failed() const {
        return preset || nameBlank || nameOverlap || valueBlank || noSelection || entryLimit ||
               fileInvalid;
    }

    bool preset = false;
    bool nameBlank = false;
    bool nameOverlap = false;
    bool valueBlank = false;
    bool noSelection = false;
    bool entryLimit = false;
    bool fileInvalid = false;
};

// One stored member and the feature it fills, verbatim or through the value table.
struct MemberMapping {
    std::wstring json;
    std::wstring feature;
    bool throughTable = false;
};

// A value that a factory entry gives as a wording id: read, the id fills the id feature and
// its display text (or the id) the dependent features; else the plain member fills them.
// Written, the id when there is one, else the plain member from the source feature.
struct TextIdMapping {
    std::wstring idJson;
    std::wstring plainJson;
    std::wstring idFeature;
    std::vector<std::wstring> features;
    std::wstring source;
};

// What tells the four stores apart besides their checks.
struct EntryStoreLayout {
    std::wstring prefix;                // "pwmk", ...
    std::vector<std::wstring> columns;  // the first is the key
    std::wstring keyPrefix;             // put before the entered name to make the key
    std::vector<MemberMapping> members;
    std::vector<TextIdMapping> textIds;
    std::vector<std::wstring> tableWords;  // the value table's identity pairs
    size_t entryLimit = 0;                 // 0: none
    bool reportsNoSelection = false;       // an unchanged update with nothing selected
};

class EntryStore {
  public:
    EntryStore(std::shared_ptr<EntryListStorage> listStorage, LangDB* langDB,
               EntryStoreLayout layout);
    virtual ~EntryStore();
    EntryStore(const EntryStore&) = delete;
    EntryStore& operator=(const EntryStore&) = delete;

    // Only a name the table holds.
    virtual void select(const std::wstring& name);
    virtual std::wstring getSelectedName() const;
    virtual std::vector<std::wstring> getNames() const;
    // The column of the selected entry; empty when either is missing.
    virtual std::wstring getValue(const std::wstring& column) const;
    // The selected entry; empty when nothing is selected.
    virtual EntryMap getEntry() const;
    // The selected entry's value of one column, as getEntry() would hold it; false when the
    // entry has none.
    bool findSelectedValue(const std::wstring& column, std::wstring& value) const;
    virtual bool checkForAdd(const EntryMap& values, EntryCheckResult& result);
    virtual bool checkForUpdate(const EntryMap& values, EntryCheckResult& result);
    // Only user entries.
    virtual bool canDelete() const;
    // Appends a user entry named by the values and selects it.
    virtual bool addEntry(const EntryMap& values, EntryCheckResult& result);
    // Replaces the selected entry in its place and selects it under its new name.
    virtual bool updateEntry(const EntryMap& values, EntryCheckResult& result);
    // Removes the selected user entry; the next one (the one before for the last) is selected.
    virtual bool deleteEntry();
    // Writes the user entries; the snapshot moves only when every write succeeded.
    virtual bool save();
    // Back to the snapshot of the last load or save.
    virtual void reset();
    virtual std::vector<std::wstring> getFeatureKeys() const;
    virtual std::wstring getValueOf(const std::wstring& name, const std::wstring& column) const;
    virtual void load();

    // Whether the values differ from the selected entry's, the type and wording-id columns
    // left aside (the dialogs have no values for them); false with nothing selected.
    bool differsFromSelected(const EntryMap& values) const;
    std::vector<std::wstring> valuesForKeys(const EntryMap& entry) const;
    EntryMap entryToValues(const std::vector<std::wstring>& row) const;
    virtual EntryMap entryJsonToFeatures(const EntryJson& json);
    virtual EntryJson featuresToEntryJson(const EntryMap& entry);

    static void addValuePair(ValueTable& table, const std::wstring& key, const std::wstring& value);
    static std::wstring lookupValue(const std::map<std::wstring, std::wstring>& map,
                                    const std::wstring& key);

    const std::wstring& keyColumn() const { return layout_.columns.front(); }
    std::wstring nameColumn() const { return layout_.prefix + L"_namestring"; }
    std::wstring typeColumn() const { return layout_.prefix + L"_type"; }

  protected:
    // Makes the store, then loads it. Empty without a storage or a wording database, or when
    // making it fails; a failing load leaves the store as far as it got. Only exhausted memory
    // is thrown.
    template <typename Store>
    static std::shared_ptr<Store> createStore(const std::shared_ptr<LocalStorage>& storage,
                                              LangDB* langDB, const std::wstring& storeName);

    // The store's text or file check.
    virtual void checkValue(const EntryMap& values, EntryCheckResult& result) = 0;
    // The last step of reading an entry.
    virtual void finishEntry(EntryMap&) {}
    // valueBlank for an empty path, else fileInvalid unless the file exists and ends in the
    // extension (characters below 256 compared without case).
    static void checkFile(const std::wstring& path, const std::wstring& extension,
                          EntryCheckResult& result);
    LangDB* langDB() const { return langDB_; }

  private:
    void listFeatureKeys();
    void buildValueTables();
    std::shared_ptr<TableModel> newTable() const;
    std::shared_ptr<TableModel> makeTable(const std::vector<std::wstring>& columns,
                                          const std::vector<EntryMap>& entries) const;
    static void fillTable(TableModel& destination, const TableModel& source);
    std::wstring keyOf(const EntryMap& values) const;
    bool takesNewRow(const EntryMap& values, bool update);
    void readTextId(const EntryJson& json, const TextIdMapping& mapping, EntryMap& entry) const;

    std::shared_ptr<EntryListStorage> listStorage_;
    std::wstring selectedName_;
    std::shared_ptr<TableModel> table_;
    std::vector<std::wstring> tableColumns_;  // table_'s, which a table never changes
    std::wstring savedSelectedName_;
    std::shared_ptr<TableModel> savedTable_;
    std::vector<std::wstring> featureKeys_;
    ValueTable featureToEntryValues_;
    ValueTable entryToFeatureValues_;
    LangDB* langDB_;
    EntryStoreLayout layout_;
};

template <typename Store>
std::shared_ptr<Store> EntryStore::createStore(const std::shared_ptr<LocalStorage>& storage,
                                               LangDB* langDB, const std::wstring& storeName) {
    if (!storage || !langDB)
        return nullptr;
    std::shared_ptr<Store> store;
    try {
        auto lists = EntryListStorage::create(storage, langDB, storeName);
        if (!lists)
            return nullptr;
        store = std::make_shared<Store>(lists, langDB);
        store->load();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
    }
    return store;
}
