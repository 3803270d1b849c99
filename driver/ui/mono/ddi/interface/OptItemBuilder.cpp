/*
 * Turns items of the capability database into OPTITEMs of a property sheet and writes the user's
 * changes back. makeOptItemBuilder picks a builder by the record's kind; initialise fills the
 * common fields, and setup adds the control type, its parameters and the current value. On a
 * change, dispatch passes the item to the builders: the one whose name it carries writes the
 * value, while other typed builders read their flags again from the database. The OPTITEMs point
 * into the builders' strings and arrays, so the builders must outlive the sheet's use of them.
 */
#include "driver/ui/mono/ddi/interface/OptItemBuilder.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cwchar>
#include <string>

#include "common/include/LangDB.h"
#include "driver/ui/mono/ddi/interface/datalayer/CapsDBIF.h"
#include "driver/ui/mono/ddi/interface/datalayer/StringHash.h"

namespace {

// These go into cbSize of OPTITEM, OPTTYPE and OPTPARAM and match their layouts with 64-bit
// pointers.
constexpr WORD kItemSize = 88;
constexpr WORD kTypeSize = 48;
constexpr WORD kParamSize = 48;
constexpr DWORD kDisabledWarning = OPTIF_DISABLED | OPTIF_OVERLAY_WARNING_ICON;
constexpr DWORD kDisabledStop = OPTIF_DISABLED | OPTIF_OVERLAY_STOP_ICON;
constexpr BYTE kOptionDisabledWarning = OPTPF_DISABLED | OPTPF_OVERLAY_WARNING_ICON;

bool isKind(const CDB_Item_S& record, const wchar_t* kind) {
    return record.kind && std::wcscmp(record.kind, kind) == 0;
}

// The whole text as a decimal number.
bool parseDecimal(const wchar_t* text, LONG& value) {
    if (!text || !*text)
        return false;
    wchar_t* end = nullptr;
    errno = 0;
    const long long parsed = std::wcstoll(text, &end, 10);
    // The end check refuses trailing text, errno a number too large for long long, and the bounds
    // one too large for LONG: "12" gives 12, while "12a" and "3000000000" are refused and leave
    // value untouched.
    if (*end != L'\0' || errno != 0 || parsed < INT32_MIN || parsed > INT32_MAX)
        return false;
    value = static_cast<LONG>(parsed);
    return true;
}

// The record of an item, given back to the database when it goes.
class ItemRecord {
  public:
    ItemRecord(CapsDBIF* database, const std::wstring& name)
        : database_(database), record_(database->getItem(name.c_str())) {}
    ~ItemRecord() {
        if (record_)
            database_->releaseList(record_);
    }
    // A copy would give the same record back to the database twice.
    ItemRecord(const ItemRecord&) = delete;
    ItemRecord& operator=(const ItemRecord&) = delete;
    const CDB_Item_S* get() const { return record_; }

  private:
    CapsDBIF* database_;
    CDB_Item_S* record_;
};

}  // namespace

OptItemBuilder::OptItemBuilder(CapsDBIF* database, LangDB* wording, const std::wstring& name,
                               OPTITEM* item)
    : database_(database), wording_(wording), name_(name), item_(item) {}

OptItemBuilder::~OptItemBuilder() = default;

// An item of a kind without its own builder keeps just the fields initialise sets: its setup
// succeeds and its changes are ignored.
bool OptItemBuilder::setup(const CDB_Item_S&) {
    return true;
}

void OptItemBuilder::onSelectionChanged(OPTITEM*) {}

void OptItemBuilder::initialise(const CDB_Item_S& record) {
    const wchar_t* text = wording_ ? wording_->getText(name_.c_str(), 0) : nullptr;
    // The item's name stands in for missing or empty wording.
    displayName_ = text && *text ? text : name_;
    item_->cbSize = kItemSize;
    item_->Level = 1;
    item_->DlgPageIdx = 0;
    // pName and UserData point into this builder's strings, which must therefore stay unchanged
    // while the sheet uses the item. isOwnItem later reads UserData back as the name.
    item_->pName = &displayName_[0];
    item_->UserData = reinterpret_cast<ULONG_PTR>(name_.c_str());
    if (record.disabled)
        item_->Flags |= kDisabledWarning;
    if (record.locked)
        item_->Flags |= kDisabledStop;
    if (record.hidden)
        item_->Flags |= OPTIF_HIDE;
    // Makes the sheet call back when the user changes the item; without it a change would not be
    // reported.
    item_->Flags |= OPTIF_CALLBACK;
}

// Compares the text of the names, not the pointers. A null item or null UserData matches no
// builder; other UserData must point to a terminated string.
bool OptItemBuilder::isOwnItem(const OPTITEM* changed) const {
    const auto* text = changed ? reinterpret_cast<const wchar_t*>(changed->UserData) : nullptr;
    return text && name_ == text;
}

void OptItemBuilder::refreshItemFlags() {
    ItemRecord record(database_, name_);
    if (!record.get())
        return;
    const DWORD before = item_->Flags;
    DWORD flags = before;
    flags = record.get()->disabled ? flags | kDisabledWarning : flags & ~kDisabledWarning;
    // Runs after the disabled step and removes just the stop icon when the item is not locked.
    // Clearing all of kDisabledStop would also enable an item that the line above has just
    // disabled.
    flags = record.get()->locked ? flags | kDisabledStop : flags & ~OPTIF_OVERLAY_STOP_ICON;
    flags = record.get()->hidden ? flags | OPTIF_HIDE : flags & ~OPTIF_HIDE;
    // OPTIF_CHANGED has the sheet redraw the item. A mark left from an earlier round is in both
    // values, so it does not count as a difference and is cleared when nothing else changed.
    item_->Flags = flags == before ? flags & ~OPTIF_CHANGED : flags | OPTIF_CHANGED;
}

void OptItemBuilder::writeValue(OPTITEM* changed, const std::wstring& value) {
    // A value the database refuses leaves the item unmarked.
    if (database_->setItemCurrentValue(name_.c_str(), value.c_str(), 0))
        changed->Flags |= OPTIF_CHANGED;
}

// Builds a zeroed type with count parameters. pOptParam points into the vector, so type_ and
// params_ are replaced together and the vector must not be resized afterwards. The item is not
// linked here: setup does that last, so one that fails leaves pOptType as it was.
void OptItemBuilder::makeType(BYTE type, WORD count) {
    auto optType = std::make_shared<OPTTYPE>();
    *optType = OPTTYPE{};
    auto params = std::make_shared<std::vector<OPTPARAM>>(count, OPTPARAM{});
    for (OPTPARAM& param : *params)
        param.cbSize = kParamSize;
    optType->cbSize = kTypeSize;
    optType->Type = type;
    optType->Count = count;
    optType->pOptParam = params->data();
    type_ = std::move(optType);
    params_ = std::move(params);
}

// A current value that is no number leaves the item without a type.
bool RangeItemBuilder::setup(const CDB_Item_S& record) {
    // Another kind or a missing range is no failure; the item just gets no control type.
    if (!isKind(record, L"range") || !record.kindRecord)
        return true;
    const auto& range = *static_cast<const CDB_Range_S*>(record.kindRecord);
    makeType(TVOT_UDARROW, 2);
    LONG selection = 0;
    if (!parseDecimal(record.currentValue, selection))
        return false;
    item_->Sel = selection;
    // An up-down control reads its limits from the second parameter, the minimum from IconID and
    // the maximum from lParam. The minimum passes through LONG_PTR so that a negative one is
    // sign-extended into the unsigned field.
    OPTPARAM& limits = (*params_)[1];
    limits.pData = nullptr;
    limits.IconID = static_cast<ULONG_PTR>(static_cast<LONG_PTR>(range.min));
    limits.lParam = static_cast<LPARAM>(range.max);
    item_->pOptType = type_.get();
    return true;
}

// Every value is written, 0 too: the database decides whether it holds.
void RangeItemBuilder::onSelectionChanged(OPTITEM* changed) {
    if (!isOwnItem(changed)) {
        refreshItemFlags();
        return;
    }
    // type_ exists even when setup refused the current value, so pOptType is tested too: it is set
    // once setup has succeeded.
    if (type_ && item_->pOptType)
        writeValue(changed, std::to_wstring(changed->Sel));
}

// A current value longer than the maximum is cut to it.
bool StringItemBuilder::setup(const CDB_Item_S& record) {
    if (!isKind(record, L"string") || !record.kindRecord)
        return true;
    const auto& limits = *static_cast<const CDB_String_S*>(record.kindRecord);
    // A negative maximum counts as 0. The extra element holds the terminator: a maximum of 8 gives
    // 9 zeroed elements, so a copy of up to 8 characters stays terminated.
    const size_t maximum = static_cast<size_t>(std::max<int32_t>(limits.maxLength, 0));
    buffer_ = std::make_shared<std::vector<wchar_t>>(maximum + 1, L'\0');
    if (record.currentValue && *record.currentValue) {
        const size_t length = std::min(std::wcslen(record.currentValue), maximum);
        std::copy(record.currentValue, record.currentValue + length, buffer_->begin());
    }
    item_->pSel = buffer_->data();
    // An edit box takes its size from IconID of the second parameter, terminator included: 9 for a
    // maximum of 8. The user's text is edited in buffer_ itself, through pSel.
    makeType(TVOT_EDITBOX, 2);
    (*params_)[1].IconID = static_cast<ULONG_PTR>(maximum + 1);
    item_->pOptType = type_.get();
    return true;
}

// A cleared text is written too: the database decides whether the item may be empty.
void StringItemBuilder::onSelectionChanged(OPTITEM* changed) {
    if (!isOwnItem(changed)) {
        refreshItemFlags();
        return;
    }
    if (buffer_ && changed->pSel)
        writeValue(changed, changed->pSel);
}

PickOneItemBuilder::PickOneItemBuilder(CapsDBIF* database, LangDB* wording,
                                       const std::wstring& name, OPTITEM* item)
    : OptItemBuilder(database, wording, name, item) {}

PickOneItemBuilder::~PickOneItemBuilder() = default;

// The options are walked no further than the OPTPARAMs the record's count made.
bool PickOneItemBuilder::setup(const CDB_Item_S& record) {
    if (!isKind(record, L"pickone") || !record.kindRecord || record.choiceCount <= 0)
        return true;
    // OPTTYPE counts in a WORD, so a larger number is cut to 65535; a bare cast would turn 65537
    // into 1.
    const WORD count = static_cast<WORD>(std::min<int32_t>(record.choiceCount, 0xFFFF));
    makeType(TVOT_LISTBOX, count);
    texts_ = std::make_unique<StringHash>(false);
    const auto* option = static_cast<const CDB_PickOne_S*>(record.kindRecord);
    for (WORD i = 0; option && i < count; option = option->next, ++i) {
        const std::wstring optionName = option->name ? option->name : L"";
        // Sel is the option's position in the list. Without a match it keeps the value it had;
        // with a repeated name the last position wins.
        if (record.currentValue && optionName == record.currentValue)
            item_->Sel = i;
        const wchar_t* text =
            wording_ ? wording_->getOptionText(name_.c_str(), optionName.c_str(), 0) : nullptr;
        texts_->add(optionName, text && *text ? std::wstring(text) : optionName);
        optionNames_.push_back(optionName);
    }
    // Taken once all are added: a repeated name replaces its text.
    for (size_t i = 0; i < optionNames_.size(); ++i)
        (*params_)[i].pData = const_cast<LPWSTR>(texts_->find(optionNames_[i]));
    item_->pOptType = type_.get();
    // Reads the record afresh to set the options' first flags, by the same path as after a later
    // change.
    refreshOptionFlags();
    return true;
}

// A selection outside the options writes nothing.
void PickOneItemBuilder::onSelectionChanged(OPTITEM* changed) {
    if (!isOwnItem(changed)) {
        // The item's flags come first: refreshItemFlags may clear OPTIF_CHANGED, and after the
        // options it would wipe out the mark they had set.
        refreshItemFlags();
        refreshOptionFlags();
        return;
    }
    // Checked against the names and not the type's count, because the option list may have ended
    // before choiceCount was reached.
    if (changed->Sel >= 0 && static_cast<size_t>(changed->Sel) < optionNames_.size())
        writeValue(changed, optionNames_[static_cast<size_t>(changed->Sel)]);
}

void PickOneItemBuilder::refreshOptionFlags() {
    // Nothing to refresh when setup made no type.
    if (!params_)
        return;
    ItemRecord record(database_, name_);
    if (!record.get() || !isKind(*record.get(), L"pickone"))
        return;
    const auto* option = static_cast<const CDB_PickOne_S*>(record.get()->kindRecord);
    // Options are matched by position, and the fresh list may be longer or shorter than params_,
    // so both ends are tested.
    for (size_t i = 0; option && i < params_->size(); option = option->next, ++i) {
        OPTPARAM& param = (*params_)[i];
        const BYTE before = param.Flags;
        BYTE flags = option->disabled ? static_cast<BYTE>(before | kOptionDisabledWarning)
                                      : static_cast<BYTE>(before & ~kOptionDisabledWarning);
        // Applied after the disabled step, which may have cleared OPTPF_DISABLED: an option that
        // is locked but not disabled ends up greyed without the warning icon.
        if (option->locked)
            flags |= OPTPF_DISABLED;
        param.Flags = flags;
        if (flags != before)
            item_->Flags |= OPTIF_CHANGED;
    }
}

// The constructors just store their arguments, so the item is untouched until initialise and setup
// run. A null or unknown kind gets the base builder.
std::unique_ptr<OptItemBuilder> makeOptItemBuilder(const CDB_Item_S& record, CapsDBIF* database,
                                                   LangDB* wording, const std::wstring& name,
                                                   OPTITEM* item) {
    if (isKind(record, L"pickone"))
        return std::make_unique<PickOneItemBuilder>(database, wording, name, item);
    if (isKind(record, L"range"))
        return std::make_unique<RangeItemBuilder>(database, wording, name, item);
    if (isKind(record, L"string"))
        return std::make_unique<StringItemBuilder>(database, wording, name, item);
    return std::make_unique<OptItemBuilder>(database, wording, name, item);
}

bool OptItemBuilderSet::setNames(const std::vector<std::wstring>& names) {
    // An empty list is refused and the names set earlier stay.
    if (names.empty())
        return false;
    names_ = names;
    return true;
}

bool OptItemBuilderSet::add(const std::wstring& name, std::unique_ptr<OptItemBuilder> builder) {
    if (name.empty() || !builder)
        return false;
    // The first builder for a name stays; a second one gives false and is destroyed.
    return builders_.emplace(name, std::move(builder)).second;
}

void OptItemBuilderSet::dispatch(OPTITEM* changed) {
    if (names_.empty() || builders_.empty())
        return;
    // Follows names_ and not the map, so builders are told in the order given. A name without a
    // builder is passed over, and a builder whose name is not listed is not told.
    for (const std::wstring& name : names_) {
        auto found = builders_.find(name);
        if (found != builders_.end())
            found->second->onSelectionChanged(changed);
    }
}
