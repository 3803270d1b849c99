/*
 * Keeps one kind of named entry as table rows and converts them between the stored JSON maps and
 * maps of feature values. load() fills a working table and copies it into a second table; adding,
 * updating and deleting change only the working one. save() copies it forward once the storage has
 * accepted the entries, and reset() copies the second back. The selected name is kept beside each
 * table and moves with it. Before load() there is no table: reads give empty results and changes
 * return false.
 */
#include "hook/plugin/pdl/qivs/interface/EntryStore.h"

#include <shlwapi.h>

#include <algorithm>

#include "common/foundation/StringUtil.h"
#include "common/include/LangDB.h"
#include "driver/ui/mono/gui/dll/coordinators/TableModel.h"

namespace {

const wchar_t kPreset[] = L"preset";
const wchar_t kUsers[] = L"users";
// No maximum row count, a minimum of 0.
constexpr int32_t kNoLimit = -1;

bool contains(const std::vector<std::wstring>& names, const std::wstring& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

EntryStore::EntryStore(std::shared_ptr<EntryListStorage> listStorage, LangDB* langDB,
                       EntryStoreLayout layout)
    : listStorage_(std::move(listStorage)), langDB_(langDB), layout_(std::move(layout)) {}

EntryStore::~EntryStore() = default;

// An unknown name leaves the former selection standing.
void EntryStore::select(const std::wstring& name) {
    if (contains(getNames(), name))
        selectedName_ = name;
}

std::wstring EntryStore::getSelectedName() const {
    return selectedName_;
}

std::vector<std::wstring> EntryStore::getNames() const {
    return table_ ? table_->getKeys() : std::vector<std::wstring>();
}

std::wstring EntryStore::getValue(const std::wstring& column) const {
    return getValueOf(selectedName_, column);
}

std::wstring EntryStore::getValueOf(const std::wstring& name, const std::wstring& column) const {
    // The table takes the column first and the row's name second, the reverse of this method's own
    // order.
    return table_ ? table_->getValue(column, name) : L"";
}

EntryMap EntryStore::getEntry() const {
    if (!table_)
        return {};
    return entryToValues(table_->getRow(selectedName_));
}

bool EntryStore::findSelectedValue(const std::wstring& column, std::wstring& value) const {
    if (!table_)
        return false;
    // The entry's map keeps the last cell of a repeated column. Every row of the table has a
    // cell for each column: a column named once is read alone, without copying the row.
    const auto last = std::find(tableColumns_.rbegin(), tableColumns_.rend(), column);
    if (last == tableColumns_.rend() || table_->findRow(selectedName_) == TableModel::kNoRow)
        return false;
    // Turns the reverse position into a forward index. For columns a, b, a and a search for "a",
    // the distance to the reverse end is 3, which gives index 2, the last "a".
    const size_t index = static_cast<size_t>(tableColumns_.rend() - last) - 1;
    // The first and the last match are the same, so the column occurs once and a lookup by name
    // cannot pick the wrong cell.
    if (std::find(tableColumns_.begin(), tableColumns_.end(), column) - tableColumns_.begin() ==
        static_cast<std::ptrdiff_t>(index)) {
        value = table_->getValue(column, selectedName_);
        return true;
    }
    const std::vector<std::wstring> row = table_->getRow(selectedName_);
    if (row.size() != tableColumns_.size())
        return false;
    value = row[index];
    return true;
}

std::vector<std::wstring> EntryStore::getFeatureKeys() const {
    return featureKeys_;
}

bool EntryStore::canDelete() const {
    // With nothing selected the type is empty and so not "users". deleteEntry() relies on this, as
    // it uses the table without a test of its own.
    return getValue(typeColumn()) == kUsers;
}

// For an empty name just the prefix is left, which need not be empty. The checks therefore test
// the name for blank and not the key.
std::wstring EntryStore::keyOf(const EntryMap& values) const {
    return layout_.keyPrefix + lookupValue(values, nameColumn());
}

bool EntryStore::checkForAdd(const EntryMap& values, EntryCheckResult& result) {
    result.clear();
    const std::vector<std::wstring> names = getNames();
    if (lookupValue(values, nameColumn()).empty())
        result.nameBlank = true;
    else if (contains(names, keyOf(values)))
        result.nameOverlap = true;
    // The count covers the presets as well as the user entries. With a limit of 50, the 50th entry
    // can still be added at 49 names, and at 50 the flag is set.
    if (layout_.entryLimit && names.size() >= layout_.entryLimit)
        result.entryLimit = true;
    checkValue(values, result);
    return !result.failed();
}

bool EntryStore::checkForUpdate(const EntryMap& values, EntryCheckResult& result) {
    result.clear();
    // Nothing selected also counts as no difference, which is how the noSelection case gets here.
    // An unchanged entry is reported as a name overlap, and no further check runs.
    if (!differsFromSelected(values)) {
        if (layout_.reportsNoSelection && selectedName_.empty())
            result.noSelection = true;
        else
            result.nameOverlap = true;
        return false;
    }
    if (getValue(typeColumn()) == kPreset)
        result.preset = true;
    // Keeping the selected entry's own name is no overlap; only a new key that another row already
    // has is one. The preset flag does not end the checks, so several flags can be set together.
    const std::wstring key = keyOf(values);
    if (lookupValue(values, nameColumn()).empty())
        result.nameBlank = true;
    else if (key != selectedName_ && contains(getNames(), key))
        result.nameOverlap = true;
    checkValue(values, result);
    return !result.failed();
}

// Needs a table, which both callers test first. The key and the type are set here whatever the
// values say, and keys that are no columns are dropped when the row is built.
bool EntryStore::takesNewRow(const EntryMap& values, bool update) {
    EntryMap row = values;
    row[keyColumn()] = keyOf(values);
    row[typeColumn()] = kUsers;
    const int32_t index = update ? table_->modifyRow(selectedName_, valuesForKeys(row))
                                 : table_->addRow(valuesForKeys(row));
    // A negative index means the table refused the row; the selection then stays as it was.
    if (index < 0)
        return false;
    selectedName_ = row[keyColumn()];
    return true;
}

bool EntryStore::addEntry(const EntryMap& values, EntryCheckResult& result) {
    // The check comes first so that the result is filled in even when there is no table to change.
    return checkForAdd(values, result) && table_ && takesNewRow(values, false);
}

bool EntryStore::updateEntry(const EntryMap& values, EntryCheckResult& result) {
    return checkForUpdate(values, result) && table_ && takesNewRow(values, true);
}

bool EntryStore::deleteEntry() {
    if (!canDelete())
        return false;
    // The names are taken before the row goes, since afterwards the neighbours of the deleted name
    // could no longer be found.
    const std::vector<std::wstring> names = getNames();
    if (!table_->deleteRow(selectedName_))
        return false;
    // The only entry has no neighbour, so this case has to be settled before the step to the one
    // before or after.
    if (names.size() == 1) {
        selectedName_.clear();
        return true;
    }
    auto at = std::find(names.begin(), names.end(), selectedName_);
    if (at == names.end())
        return false;
    // Of a, b, c, deleting b selects c, and deleting c selects b.
    selectedName_ = at + 1 == names.end() ? *(at - 1) : *(at + 1);
    return true;
}

bool EntryStore::save() {
    if (!table_)
        return false;
    std::vector<EntryJson> entries;
    for (const std::vector<std::wstring>& row : table_->getRows()) {
        const EntryMap entry = entryToValues(row);
        // Everything but a preset is written, so an entry with an empty type is saved too.
        if (lookupValue(entry, typeColumn()) != kPreset)
            entries.push_back(featuresToEntryJson(entry));
    }
    if (!listStorage_->save(entries))
        return false;
    fillTable(*savedTable_, *table_);
    savedSelectedName_ = selectedName_;
    return true;
}

void EntryStore::reset() {
    if (table_ && savedTable_)
        fillTable(*table_, *savedTable_);
    // The selection goes back with the rows, or an entry added since the last save would stay
    // selected without a row.
    selectedName_ = savedSelectedName_;
}

void EntryStore::load() {
    // The columns and value tables have to be ready before the entries are read: the conversion
    // looks words up in the tables, and makeTable() builds its rows from the columns.
    listFeatureKeys();
    buildValueTables();
    std::vector<EntryMap> entries;
    for (const EntryJson& json : listStorage_->load())
        entries.push_back(entryJsonToFeatures(json));
    // The first entry in storage order is selected, so a factory entry comes before the user's
    // own.
    selectedName_ = entries.empty() ? L"" : lookupValue(entries.front(), keyColumn());
    savedSelectedName_ = selectedName_;
    table_ = makeTable(featureKeys_, entries);
    tableColumns_ = table_ ? table_->getColumns() : std::vector<std::wstring>();
    savedTable_ = newTable();
    fillTable(*savedTable_, *table_);
}

void EntryStore::listFeatureKeys() {
    featureKeys_ = layout_.columns;
}

// Each listed word stands for itself in both directions. A member that goes through the table with
// a word not listed here becomes empty text.
void EntryStore::buildValueTables() {
    for (const std::wstring& word : layout_.tableWords) {
        addValuePair(entryToFeatureValues_, word, word);
        addValuePair(featureToEntryValues_, word, word);
    }
}

std::shared_ptr<TableModel> EntryStore::newTable() const {
    return std::make_shared<TableModel>(featureKeys_, kNoLimit, 0);
}

std::shared_ptr<TableModel> EntryStore::makeTable(const std::vector<std::wstring>& columns,
                                                  const std::vector<EntryMap>& entries) const {
    auto table = std::make_shared<TableModel>(columns, kNoLimit, 0);
    for (const EntryMap& entry : entries) {
        // The cells follow the order of the columns, and a value the entry lacks becomes an empty
        // cell, so each row is complete.
        std::vector<std::wstring> row;
        for (const std::wstring& column : columns)
            row.push_back(lookupValue(entry, column));
        table->addRow(row);  // an empty or repeated name is dropped
    }
    return table;
}

void EntryStore::fillTable(TableModel& destination, const TableModel& source) {
    // The old rows have to go first: a repeated name is dropped on adding, so an entry present in
    // both would keep its old values. Rows are copied cell by cell, so both tables need the same
    // columns in the same order.
    for (const std::wstring& key : destination.getKeys())
        destination.deleteRow(key);
    for (const std::vector<std::wstring>& row : source.getRows())
        destination.addRow(row);
}

bool EntryStore::differsFromSelected(const EntryMap& values) const {
    const EntryMap selected = getEntry();
    if (selected.empty())
        return false;
    const std::wstring skipped[] = {typeColumn(), layout_.prefix + L"_nameid",
                                    layout_.prefix + L"_textid"};
    // Only keys present in the values are compared, so a column they leave out is no difference. A
    // key the entry does not have counts as one when its value is not empty.
    for (const auto& [key, value] : values) {
        if (std::find(std::begin(skipped), std::end(skipped), key) != std::end(skipped))
            continue;
        if (lookupValue(selected, key) != value)
            return true;
    }
    return false;
}

std::vector<std::wstring> EntryStore::valuesForKeys(const EntryMap& entry) const {
    std::vector<std::wstring> values;
    for (const std::wstring& key : featureKeys_)
        values.push_back(lookupValue(entry, key));
    return values;
}

EntryMap EntryStore::entryToValues(const std::vector<std::wstring>& row) const {
    const std::vector<std::wstring> columns = table_ ? table_->getColumns() : featureKeys_;
    EntryMap entry;
    // A row of another length gives an empty map instead of values under the wrong columns. For a
    // repeated column the last cell wins, which findSelectedValue() has to match.
    if (row.size() != columns.size())
        return entry;
    for (size_t i = 0; i < row.size(); ++i)
        entry[columns[i]] = row[i];
    return entry;
}

void EntryStore::readTextId(const EntryJson& json, const TextIdMapping& mapping,
                            EntryMap& entry) const {
    const std::wstring id = lookupValue(json, mapping.idJson);
    // The id is kept even when empty, because featuresToEntryJson() decides by it which member to
    // write.
    entry[mapping.idFeature] = id;
    std::wstring value = lookupValue(json, mapping.plainJson);
    if (!id.empty()) {
        const wchar_t* text = langDB_ ? langDB_->getText(id.c_str(), 0) : nullptr;
        // A missing and an empty wording are treated alike: the id itself is shown, so the value
        // is not blank.
        value = text && *text ? text : id;
    }
    for (const std::wstring& feature : mapping.features)
        entry[feature] = value;
}

EntryMap EntryStore::entryJsonToFeatures(const EntryJson& json) {
    EntryMap entry;
    for (const MemberMapping& member : layout_.members) {
        const std::wstring stored = lookupValue(json, member.json);
        entry[member.feature] =
            member.throughTable ? lookupValue(entryToFeatureValues_, stored) : stored;
    }
    // Text ids come after the plain members and overwrite a feature both of them fill.
    // finishEntry() runs last and sees the complete entry.
    for (const TextIdMapping& mapping : layout_.textIds)
        readTextId(json, mapping, entry);
    finishEntry(entry);
    return entry;
}

EntryJson EntryStore::featuresToEntryJson(const EntryMap& entry) {
    EntryJson json;
    for (const MemberMapping& member : layout_.members) {
        const std::wstring value = lookupValue(entry, member.feature);
        json[member.json] = member.throughTable ? lookupValue(featureToEntryValues_, value) : value;
    }
    for (const TextIdMapping& mapping : layout_.textIds) {
        const std::wstring id = lookupValue(entry, mapping.idFeature);
        // With an id, the displayed text is not written, so the entry follows the language at the
        // next load instead of being fixed to the current one.
        if (!id.empty())
            json[mapping.idJson] = id;
        else
            json[mapping.plainJson] = lookupValue(entry, mapping.source);
    }
    return json;
}

void EntryStore::addValuePair(ValueTable& table, const std::wstring& key,
                              const std::wstring& value) {
    // A key already present keeps its first value, so filling the tables again on another load
    // changes nothing.
    table.emplace(key, value);
}

std::wstring EntryStore::lookupValue(const std::map<std::wstring, std::wstring>& map,
                                     const std::wstring& key) {
    auto found = map.find(key);
    // A missing key and an empty value look the same to callers.
    return found == map.end() ? L"" : found->second;
}

void EntryStore::checkFile(const std::wstring& path, const std::wstring& extension,
                           EntryCheckResult& result) {
    if (path.empty()) {
        result.valueBlank = true;
        return;
    }
    // The length test guards the subtraction, which would wrap around for a path shorter than the
    // extension. Only the path is lowered, so the extension must be given in lower case:
    // "photo.PNG" with ".png" takes the tail from 9 - 4 = 5 and matches.
    const bool named =
        path.size() >= extension.size() &&
        StringUtil::toLowerAscii(path.substr(path.size() - extension.size())) == extension;
    // The disk is asked only when the extension fits.
    if (!named || !PathFileExistsW(path.c_str()))
        result.fileInvalid = true;
}
