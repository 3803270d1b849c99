/*
 * Keeps three views of one table in step: the feature's list text in the model, the rows in
 * tableModel_ and the lines of the list view. Add, Modify and Delete change tableModel_ first,
 * then sort where needed, write the text and refresh the list. List lines are addressed by their
 * position as text, so selection_ is a position too and has to be found again whenever rows move.
 * reload goes the other way and replaces the rows with the model's text. The columns come from
 * readTable at creation; without a table record tableModel_ stays null and the row operations
 * answer false.
 */
#include "driver/ui/mono/gui/dll/coordinators/TableCoordinator.h"

#include <lua.hpp>

#include <algorithm>
#include <cwctype>
#include <limits>
#include <map>

#include "common/foundation/LocalStorage.h"
#include "common/foundation/StringUtil.h"
#include "common/script/BuiltinModuleProvider.h"
#include "common/script/LuaEnv.h"
#include "common/script/LuaTableBuilder.h"
#include "common/script/LuaTableReader.h"
#include "common/script/ResourceResolver.h"
#include "common/script/SharedChecked.h"
#include "driver/ui/mono/gui/dll/Application.h"
#include "driver/ui/mono/gui/dll/PageRangeList.h"
#include "driver/ui/mono/gui/dll/controls/GuardedCreate.h"
#include "driver/ui/mono/gui/dll/controls/GuiContainer.h"
#include "driver/ui/mono/gui/dll/controls/ListViewComponent.h"
#include "driver/ui/mono/gui/dll/controls/RangeEditBoxComponent.h"
#include "driver/ui/mono/gui/dll/coordinators/BalloonCoordinator.h"
#include "driver/ui/mono/gui/dll/coordinators/ListText.h"
#include "driver/ui/mono/gui/dll/coordinators/MemberCommand.h"
#include "driver/ui/mono/gui/dll/coordinators/TableModel.h"
#include "driver/ui/mono/gui/dll/coordinators/Wording.h"

namespace {

constexpr int32_t kFirstPage = 1;
constexpr int32_t kLastPage = 999999999;
constexpr UINT kLuaErrorStyle = MB_TOPMOST | MB_ICONWARNING;

std::wstring kindOf(const CDB_Item_S* item) {
    return item && item->kind ? item->kind : L"";
}

std::wstring positionText(size_t position) {
    return std::to_wstring(position);
}

// Callers judge the outcome by the result: no ranges means that nothing usable was entered, and
// updateButtons also asks isValid.
PageRangeList rangesOf(const std::wstring& text, int32_t lowest = kFirstPage,
                       int32_t highest = kLastPage) {
    PageRangeList ranges(lowest, highest);
    ranges.parse(text);
    return ranges;
}

// A whole decimal integer of 32 bits, with an optional sign.
bool readInteger(const std::wstring& text, int32_t& value) {
    // Starts behind a sign. An empty text or a lone sign leaves i at the end and is refused.
    size_t i = !text.empty() && (text[0] == L'-' || text[0] == L'+') ? 1 : 0;
    if (i == text.size())
        return false;
    int64_t number = 0;
    for (; i < text.size(); ++i) {
        if (!std::iswdigit(text[i]))
            return false;
        number = number * 10 + (text[i] - L'0');
        // Lets 2147483648 pass for the moment, because with a minus sign it is the smallest 32-bit
        // value; without one the check after the loop refuses it. Testing after each digit also
        // keeps a long row of digits from overflowing the 64-bit number.
        if (number > std::numeric_limits<int32_t>::max() + int64_t{1})
            return false;
    }
    if (text[0] == L'-')
        number = -number;
    if (number > std::numeric_limits<int32_t>::max())
        return false;
    value = static_cast<int32_t>(number);
    return true;
}

// Key order of "sort": UTF-16 code units, a prefix first; equal keys by their cells.
bool keyBefore(const TableModel::Cells& a, const TableModel::Cells& b) {
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(),
        [](const std::wstring& x, const std::wstring& y) { return Utf16::compare(x, y) < 0; });
}

// The returned order refers to the map instead of copying it, so the map must outlive the sort.
// Each row's first cell must be a key of the map, since at throws for a missing one.
template <class Number>
TableModel::RowOrder orderBy(const std::map<std::wstring, Number>& numbers) {
    return [&numbers](const TableModel::Cells& a, const TableModel::Cells& b) {
        return numbers.at(a.front()) < numbers.at(b.front());
    };
}

// A held key repeats WM_KEYDOWN, while its release arrives once, so one keystroke asks for one
// deletion.
bool isDeleteKeyUp(UINT message, WPARAM wParam, LPARAM) {
    return message == WM_KEYUP && wParam == VK_DELETE;
}

}  // namespace

std::shared_ptr<TableCoordinator> TableCoordinator::create(
    const std::wstring& name, const std::shared_ptr<Application>& model, HWND window,
    MetaDataIF* metaData, int32_t sortMode, const std::wstring& filterAddress,
    const std::shared_ptr<LocalStorage>& storage) {
    return guardedCreate([&] {
        auto made =
            makeSharedChecked(new TableCoordinator(name, model, window, metaData, sortMode));
        // setListView needs this pointer to bind the Delete key. It is weak so that the object
        // does not keep itself alive.
        made->self_ = made;
        made->readTable();
        made->registerFeature(false);
        if (!filterAddress.empty() && storage)
            made->loadFilter(filterAddress, storage);
        return made;
    });
}

TableCoordinator::~TableCoordinator() = default;

void TableCoordinator::readTable() {
    const CDB_Item_S* item = model() ? model()->getItemInfo(name()) : nullptr;
    // The record may be read as a table only after this test. Otherwise columns_ stays empty and
    // tableModel_ null, which the other methods check for.
    if (kindOf(item) != L"table" || !item->kindRecord)
        return;
    const auto* table = static_cast<const CDB_Table_S*>(item->kindRecord);
    columns_ = splitListRow(table->columns ? table->columns : L"");
    tableModel_ = std::make_shared<TableModel>(columns_, table->maxRows, table->minRows);
    for (const std::wstring& column : columns_) {
        const CDB_Item_S* columnItem = model()->getItemInfo(column);
        const bool range = kindOf(columnItem) == L"range" && columnItem->kindRecord;
        // decimals_ runs parallel to columns_, so a column that is not a range needs an entry too;
        // -1 makes formatDecimals pass over it.
        decimals_.push_back(
            range ? static_cast<const CDB_Range_S*>(columnItem->kindRecord)->magnification : -1);
    }
}

// A script that fails to run is reported once; the table then works without a filter.
void TableCoordinator::loadFilter(const std::wstring& address,
                                  const std::shared_ptr<LocalStorage>& storage) {
    filterScript_ = std::make_shared<LuaEnv>(storage);
    if (!filterScript_->state())
        filterScript_->open();
    filterScript_->addModuleProvider(BuiltinModuleProvider::create());
    const ResourceResolver::Document script = ResourceResolver(storage).resolve(address);
    LocalStorage::Bytes bytes;
    // A script that cannot be found or read ends here without a message, unlike one that fails to
    // run. The bytes only show that the file is readable; loadModule gets the folder and name.
    if (script.name.empty() || !storage->readFile(bytes, script.folder, script.name, 0))
        return;
    if (filterScript_->loadModule(script.folder, script.name))
        return;
    MessageBoxW(nullptr, filterScript_->takeErrors().c_str(), L"Lua Error", kLuaErrorStyle);
    // Without the environment, filtered hands the cells back as they came.
    filterScript_.reset();
}

// The name is kept here as well as in the row model: when it is the first column's, onAdd splits
// the entered pages into rows and updateButtons tests them for overlaps.
void TableCoordinator::addRangeColumn(const std::wstring& name) {
    rangeColumnNames_.insert(name);
    if (tableModel_)
        tableModel_->addRangeColumn(name);
}

void TableCoordinator::setListView(const std::shared_ptr<ListViewComponent>& listView) {
    try {
        if (listView_ || !listView)
            return;
        listView_ = listView;
        if (const std::shared_ptr<TableCoordinator> me = self_.lock())
            listView_->addMessageAction(
                isDeleteKeyUp, makeReportingMemberCommand(me, &TableCoordinator::onDelete));
    } catch (...) {
    }
}

void TableCoordinator::setButton(const std::wstring& name,
                                 const std::shared_ptr<GuiComponent>& button) {
    try {
        if (button)
            buttons_.emplace(name, button);
    } catch (...) {
    }
}

std::wstring TableCoordinator::currentValueOf(const std::wstring& item) const {
    const CDB_Item_S* record = model() ? model()->getItemInfo(item) : nullptr;
    return record && record->currentValue ? record->currentValue : L"";
}

std::vector<std::wstring> TableCoordinator::enteredCells() const {
    std::vector<std::wstring> cells;
    for (const std::wstring& column : columns_)
        cells.push_back(currentValueOf(column));
    return cells;
}

bool TableCoordinator::firstColumnIsRange() const {
    return !columns_.empty() && rangeColumnNames_.count(columns_.front()) != 0;
}

// The list shows row i under the value i, so the table itself tells the row's key, also when
// the shown cells went through the filter or the decimal places.
std::wstring TableCoordinator::selectedKey() const {
    int32_t position = 0;
    // A selection that is not an integer ends here, and one outside the present rows is caught
    // below; both give an empty key.
    if (!listView_ || !tableModel_ || !readInteger(listView_->getSelectedValue(), position))
        return L"";
    const std::vector<std::wstring> keys = tableModel_->getKeys();
    return position >= 0 && static_cast<size_t>(position) < keys.size() ? keys[position] : L"";
}

// The wording key is built from the feature's name, so a feature "Tabs" with "_add" looks up
// "warning_Tabs_add". Without a wording the key itself is shown, so the box is never blank.
void TableCoordinator::warn(const wchar_t* suffix) const {
    const std::wstring key = L"warning_" + name() + suffix;
    std::wstring text = wording::text(metaData(), key);
    std::wstring caption = wording::text(metaData(), L"dialog_warning");
    MessageBoxW(window(), (text.empty() ? key : text).c_str(),
                (caption.empty() ? std::wstring(L"dialog_warning") : caption).c_str(),
                MB_ICONWARNING);
}

bool TableCoordinator::ask(const wchar_t* suffix) const {
    const std::wstring key = L"ask_" + name() + suffix;
    const std::wstring text = wording::text(metaData(), key);
    return MessageBoxW(window(), (text.empty() ? key : text).c_str(), L"",
                       MB_ICONINFORMATION | MB_YESNO) == IDYES;
}

void TableCoordinator::select(const std::wstring& value) {
    // An empty value means the first row, whose position is "0".
    selection_ = value.empty() ? L"0" : value;
    if (listView_)
        listView_->selectValue(selection_);
}

// tableModel_ must exist here; the row operations test it before they change anything.
bool TableCoordinator::write() {
    return model() && model()->setValue(name(), tableModel_->getText(), true);
}

// Drops the rows held here in favour of the model's text, which is why it also serves to undo a
// refused deletion.
void TableCoordinator::reload() {
    if (!listView_ || !tableModel_ || !model())
        return;
    if (const CDB_Item_S* item = model()->getItemInfo(name())) {
        tableModel_->setText(item->currentValue ? item->currentValue : L"");
        refreshListView();
        // refreshListView has just recomputed selection_. If the selected key is gone, it is empty
        // and the first row is taken.
        select(selection_);
    }
    updateButtons();
}

void TableCoordinator::setupComponent() {
    reload();
    updateButtons();
    // Comes after reload, which would otherwise leave the earlier selection in place.
    select(L"");
}

void TableCoordinator::showValue(const CDB_Item_S& item) {
    // A text that tableModel_ already holds, as after a write from here, does not rebuild the
    // list. The buttons are updated regardless, since they also depend on the entered key.
    if (tableModel_ && (item.currentValue ? item.currentValue : L"") != tableModel_->getText())
        reload();
    updateButtons();
}

void TableCoordinator::revertInput() {
    reload();
}

int32_t TableCoordinator::checkInput() {
    if (!listView_ || !tableModel_ || !model())
        return Unchanged;
    selection_ = listView_->getSelectedValue();
    // The cells come from the row model and not from the list, so the column features get the
    // stored values without decimal formatting or filtering.
    const std::vector<std::wstring> cells = tableModel_->getRow(selectedKey());
    for (size_t i = 0; i < columns_.size() && i < cells.size(); ++i)
        model()->setValue(columns_[i], cells[i], true);
    return Unchanged;
}

// A cell that is not an integer is shown as it stands.
void TableCoordinator::formatDecimals(std::vector<std::wstring>& cells) const {
    for (size_t j = 0; j < cells.size() && j < decimals_.size(); ++j) {
        int32_t value = 0;
        // Both -1 for a column that is no range and a magnification of 0 leave the cell alone.
        if (decimals_[j] > 0 && readInteger(cells[j], value))
            cells[j] = StringUtil::formatFixed(value, static_cast<unsigned>(decimals_[j]));
    }
}

// Only a table coming back replaces the cells; anything else leaves them as they were.
std::vector<std::wstring> TableCoordinator::filtered(std::vector<std::wstring> cells) const {
    lua_State* state = filterScript_ ? filterScript_->state() : nullptr;
    if (!state)
        return cells;
    // The stack height is restored at the end on each path, so a leftover function, result or
    // error message does not pile up with every row.
    const int top = lua_gettop(state);
    try {
        lua_getglobal(state, "filter");
        if (lua_isfunction(state, -1)) {
            std::vector<std::string> texts;
            for (const std::wstring& cell : cells)
                texts.push_back(StringUtil::wideToUtf8(cell));
            LuaTableBuilder::pushStringArray(state, texts);
            // A failing call leaves an error message instead of a table, so the row is shown
            // unfiltered and no box appears.
            if (lua_pcall(state, 1, 1, 0) == 0 && lua_istable(state, -1)) {
                std::vector<std::string> results;
                LuaTableReader::toStringArray(state, results);
                cells.clear();
                for (const std::string& text : results)
                    cells.push_back(StringUtil::utf8ToWide(text));
            }
        }
    } catch (...) {
    }
    lua_settop(state, top);
    return cells;
}

void TableCoordinator::refreshListView() {
    const std::vector<TableModel::Cells> rows =
        tableModel_ ? tableModel_->getRows() : std::vector<TableModel::Cells>();
    if (!listView_)
        return;
    // Must be read before the list changes. The first cell shown for the selected line is searched
    // among the new rows: if it stood at 3 and now stands at 1, selection_ becomes "1". Without a
    // match it stays empty.
    const std::vector<std::wstring> previous = listView_->getItemCells(selection_);
    selection_.clear();
    for (size_t i = 0; !previous.empty() && i < rows.size(); ++i)
        if (!rows[i].empty() && rows[i].front() == previous.front()) {
            selection_ = positionText(i);
            break;
        }
    const size_t shown = static_cast<size_t>(std::max(listView_->getItemCount(), 0));
    for (size_t extra = shown; extra > rows.size(); --extra)
        listView_->removeLastItem();
    for (size_t i = 0; i < rows.size(); ++i) {
        std::vector<std::wstring> cells = rows[i];
        formatDecimals(cells);
        // The filter runs after the decimal formatting, so the script sees the cells as they would
        // be displayed.
        cells = filtered(std::move(cells));
        if (i >= shown)
            listView_->addItemKeys(positionText(i), cells);
        else if (listView_->getItemCells(positionText(i)) != cells)
            listView_->updateItemKeys(positionText(i), cells);
    }
}

void TableCoordinator::sortRows() {
    std::map<std::wstring, int64_t> numbers;
    const std::vector<std::wstring> keys = tableModel_->getKeys();
    switch (sortMode_) {
        case Sort:
            tableModel_->sortRows(keyBefore);
            return;
        case SortAsValue:
            for (const std::wstring& key : keys)
                numbers[escapeListText(key)] = StringUtil::parseFixed(key, 0);
            // Stored under the escaped key because the order looks up a row's first cell in this
            // map, and a key stored in another form would make at throw.
            break;
        case SortAsRange:
            // A key without a range is not smaller than any: it keeps its place among them.
            for (const std::wstring& key : keys) {
                // A range key is ordered by the first page of its first range: pages 5 to 9 count
                // as 5 and come after page 2.
                const PageRangeList ranges = rangesOf(key);
                numbers[escapeListText(key)] =
                    ranges.getRanges().empty() ? -1 : ranges.getRanges().front().first;
            }
            tableModel_->sortRows(
                [&numbers](const TableModel::Cells& a, const TableModel::Cells& b) {
                    const int64_t x = numbers.at(a.front());
                    const int64_t y = numbers.at(b.front());
                    return x >= 0 && y >= 0 && x < y;
                });
            return;
        // NoSort and unknown modes keep the rows in their present order.
        default:
            return;
    }
    tableModel_->sortRows(orderBy(numbers));
}

bool TableCoordinator::sortAndWrite() {
    sortRows();
    return write();
}

void TableCoordinator::showChange(const std::wstring& selected) {
    // The refresh has to come first: it overwrites selection_, and the line to select must already
    // be in the list.
    refreshListView();
    select(selected);
    updateButtons();
}

// Every range of the entered pages becomes a row of its own; when one is refused the table
// goes back to what it held before, also below its minimum row count.
bool TableCoordinator::addRanges(std::vector<std::wstring> cells) {
    // cells must not be empty. onAdd comes here only when there is a first column, and
    // enteredCells gives one cell for each column.
    const PageRangeList ranges = rangesOf(cells.front());
    if (ranges.getRanges().empty())
        return false;
    const std::wstring before = tableModel_->getText();
    for (const PageRange& range : ranges.getRanges()) {
        // The other cells are repeated in each row: pages 1 to 3 and page 8 entered with one value
        // give two rows with that value.
        cells.front() = range.toText();
        if (tableModel_->addRow(cells) < 0) {
            tableModel_->setText(before);
            return false;
        }
    }
    return true;
}

bool TableCoordinator::onAdd() {
    std::vector<std::wstring> cells = enteredCells();
    if (!listView_ || !tableModel_)
        return false;
    bool added = false;
    if (firstColumnIsRange()) {
        added = addRanges(cells);
        // addRanges worked on a copy, so cells still holds the whole entry. No row has several
        // ranges as its key, so the last range is used to find the row to select.
        if (added)
            cells.front() = rangesOf(cells.front()).getRanges().back().toText();
    } else {
        added = tableModel_->addRow(cells) >= 0;
    }
    if (added && sortAndWrite()) {
        // The position is looked up only after the sort, which may have moved the new row.
        showChange(positionText(tableModel_->findRow(cells.front())));
        return true;
    }
    warn(L"_add");
    return false;
}

bool TableCoordinator::onModify() {
    const std::vector<std::wstring> cells = enteredCells();
    if (!listView_ || !tableModel_)
        return false;
    const std::wstring selected = selectedKey();
    // Without a selected row nothing is modified, and no warning appears.
    if (selected.empty())
        return false;
    // The row under the entered key is tried first, even if another row is selected. Only when
    // that is refused are the entered cells applied to the selected row, which lets its key
    // change.
    bool modified = !cells.empty() && tableModel_->modifyRow(cells.front(), cells, false) >= 0;
    if (!modified)
        modified = tableModel_->modifyRow(selected, cells, true) >= 0;
    if (modified && sortAndWrite()) {
        showChange(positionText(tableModel_->findRow(cells.front())));
        return true;
    }
    warn(L"_modify");
    return false;
}

bool TableCoordinator::onDelete() {
    // The Delete key arrives here too, so a table without a delete button cannot lose rows through
    // the keyboard.
    if (!listView_ || !tableModel_ || buttons_.count(L"delete") == 0)
        return false;
    if (!ask(L"_delete"))
        return false;
    const std::wstring key = selectedKey();
    if (key.empty())
        return false;
    const std::vector<std::wstring> keys = tableModel_->getKeys();
    const size_t position = std::find(keys.begin(), keys.end(), key) - keys.begin();
    std::wstring next;
    if (keys.size() > 1 && position < keys.size())
        next = positionText(position + 1 < keys.size() ? position : position - 1);
    // next was worked out from the positions before the deletion. Of 4 rows, deleting position 1
    // selects "1" again, where the following row has moved up; deleting position 3 selects "2".
    // Deleting the only row leaves it empty.
    if (!tableModel_->deleteRow(key)) {
        warn(L"_delete");
        reload();
        return false;
    }
    write();
    showChange(next);
    return true;
}

bool TableCoordinator::onDeleteAll() {
    if (!listView_ || !tableModel_)
        return false;
    if (!ask(L"_deleteall"))
        return false;
    // An empty table would break a minimum row count, so any minimum other than 0 refuses the
    // whole request.
    if (tableModel_->getMinRows() != 0) {
        warn(L"_deleteall");
        reload();
        return false;
    }
    tableModel_->setText(L"");
    write();
    refreshListView();
    updateButtons();
    return true;
}

// Requires a first column, which firstColumnIsRange has established for the caller. The search is
// repeated on later calls until the box is found, then the result is kept.
void TableCoordinator::findKeyEditBox() {
    if (keyEditBox_ || !listView_)
        return;
    std::shared_ptr<GuiComponent> top = listView_;
    // Climbs to the outermost container, because the key's edit box need not be a neighbour of the
    // list.
    while (std::shared_ptr<GuiContainer> parent = top->parent())
        top = parent;
    keyEditBox_ = std::dynamic_pointer_cast<RangeEditBoxComponent>(
        top->findComponent(L"RangeEditBoxComponent", columns_.front()));
    if (keyEditBox_)
        keyEditBox_->setNormalizeOnLeave(false);
}

void TableCoordinator::setButtonState(const std::wstring& name, int32_t state) {
    // A layout may leave out any of the four buttons; a missing one is passed over.
    auto found = buttons_.find(name);
    if (found == buttons_.end())
        return;
    if (state == GuiComponent::Hidden)
        found->second->setHidden();
    else if (state == GuiComponent::Disabled)
        found->second->setDisabled(false);
    else
        found->second->setEnabled();
}

void TableCoordinator::updateButtons() {
    if (!listView_)
        return;
    const bool listDisabled = !listView_->isEnabled();
    const bool listHidden = !listView_->isActive();
    const std::wstring key = columns_.empty() ? L"" : currentValueOf(columns_.front());
    // For a text key, whether the key exists does not restrict Add or Modify. For other kinds, an
    // existing key disables Add and an unknown one disables Modify.
    const bool keyIsString =
        !columns_.empty() && model() && kindOf(model()->getItemInfo(columns_.front())) == L"string";
    const bool keyExists = !key.empty() && tableModel_ && !tableModel_->getRow(key).empty();
    bool overlap = false;
    bool newKey = false;
    if (firstColumnIsRange()) {
        findKeyEditBox();
        // The entry is checked against the edit box's page limits when the box was found,
        // otherwise against the widest limits.
        const PageRangeList entered =
            rangesOf(key, keyEditBox_ ? keyEditBox_->getLowestPage() : kFirstPage,
                     keyEditBox_ ? keyEditBox_->getHighestPage() : kLastPage);
        // Starting with both set disables Add and Modify while the entry is empty or invalid.
        overlap = newKey = true;
        if (!entered.getRanges().empty() && entered.isValid()) {
            overlap = false;
            for (const std::wstring& value : tableModel_
                                                 ? tableModel_->getColumnValues(columns_.front())
                                                 : std::vector<std::wstring>()) {
                const PageRangeList taken = rangesOf(value);
                // With pages 1 to 5 in the table, entering 4 to 8 overlaps and is new, so both
                // buttons are disabled. Entering 1 to 5 still blocks Add but clears newKey, and
                // entering 10 blocks only Modify.
                overlap = overlap || taken.sharesAPageWith(entered);
                if (taken.toText() == entered.toText())
                    newKey = false;
            }
        }
    }
    const bool empty = !tableModel_ || tableModel_->isEmpty();
    auto stateOf = [&](bool disabled) {
        // Hidden wins over disabled, so the buttons disappear together with the list whatever the
        // key is.
        return listHidden
                   ? GuiComponent::Hidden
                   : (listDisabled || disabled ? GuiComponent::Disabled : GuiComponent::Enabled);
    };
    setButtonState(L"add", stateOf((!keyIsString && keyExists) || overlap));
    setButtonState(L"modify", stateOf((!keyIsString && !keyExists) || newKey));
    setButtonState(L"delete", stateOf(empty));
    setButtonState(L"deleteall", stateOf(empty));
    for (const auto& button : buttons_)
        if (auto balloon = std::dynamic_pointer_cast<BalloonCoordinator>(
                button.second->findCoordinator(L"BalloonCoordinator", L"")))
            balloon->setItemName(listDisabled ? name() : L"");
}
