/*
 * Checks and normalises the chapter page table on reads as well as on sets. An unforced set takes
 * the rows through the tray filter, the page expansion and the page limit, hands their mode and
 * tray pairs to the combination item, and stores its own text last. A read sends the stored text
 * down the same path, so reading can change this item and the combination. A flag keeps a read
 * made during that check from starting another.
 */
#include "driver/capsdb/capsdb/ChapterPagesSetting.h"

#include <algorithm>
#include <vector>

#include "driver/capsdb/capsdb/CapsModel.h"
#include "driver/capsdb/capsdb/CompoundItems.h"
#include "driver/capsdb/capsdb/PageRangeList.h"
#include "driver/capsdb/capsdb/PickOneItem.h"
#include "driver/capsdb/capsdb/StringUtil.h"

namespace {

// Disabled while "chapterpages" is not "on".
ConstraintList unlessChapterPagesOn(CapsModel* model) {
    ConditionList conditions;
    conditions.push_back(std::make_unique<Condition>(model, L"chapterpages", L"!=", L"on"));
    ConstraintList constraints;
    constraints.push_back(std::make_unique<Constraint>(model, nullptr, ConditionValue(),
                                                       ConditionValue(), std::move(conditions)));
    return constraints;
}

// The tray is an option of the item and can be chosen (the first option of that name).
bool isSelectable(PickOneItem& trays, const std::wstring& tray) {
    for (PoeItem* option : trays.copyOptions()) {
        if (option->name() == tray)
            return !option->isConstrained();
    }
    return false;
}

// The value of "chapterpages_maxpage" when it is a plain decimal number.
bool maxPageOf(const std::wstring& value, uint64_t& maxPage) {
    // Eighteen digits at most keep std::stoull from overflowing: the largest such number is just
    // under 10^18, and uint64_t holds more than 10^19. A longer text is refused even if it is
    // mostly leading zeros.
    if (!capsdb::StringUtil::isAllDigits(value) || value.size() > 18)
        return false;
    maxPage = std::stoull(value);
    return true;
}

}  // namespace

ChapterPagesSetting::ChapterPagesSetting(CapsModel* model, int32_t maxRows)
    : TableItem(L"chapterpages_setting", L"feature", L"", false, DataInfoList(),
                unlessChapterPagesOn(model),
                {L"chapterpages_pagenumber", L"chapterpages_printmode", L"chapterpages_inputtray"},
                CompoundItems::rowLimit(maxRows)),
      model_(model),
      maxRows_(maxRows) {}

std::unique_ptr<ChapterPagesSetting> ChapterPagesSetting::create(CapsModel* model) {
    if (!model || !model->findItem(L"chapterpages"))
        return nullptr;
    return std::unique_ptr<ChapterPagesSetting>(new ChapterPagesSetting(
        model, CompoundItems::decimalValueOf(*model, L"chapterpages_maxentries", 100)));
}

// The reference is to the stored member, so a later read or set can change the text behind it.
const std::wstring& ChapterPagesSetting::currentValueRef() {
    if (rechecking_)
        return currentValue_;
    rechecking_ = true;
    // Passes a copy, because the set rewrites currentValue_ while its argument is still in scope.
    if (!setValueText(std::wstring(currentValue_), kSetByCaller))
        currentValue_.clear();
    rechecking_ = false;
    return currentValue_;
}

std::wstring ChapterPagesSetting::currentValue() {
    return currentValueRef();
}

std::shared_ptr<ItemInfo> ChapterPagesSetting::describe() {
    // Called for its effect: the stored value is checked again before the base class describes it.
    currentValueRef();
    return TableItem::describe();
}

void ChapterPagesSetting::filterRows(TableRows& rows) {
    PickOneItem* trays = CompoundItems::findPickOne(model_, L"chapterpages_inputtray");
    TableRows kept;
    for (TableRow& row : rows) {
        // Comes before the "leadchapterpage" test, so those rows go as well when there is no tray
        // item.
        if (!trays)
            break;
        if (row[1] == L"leadchapterpage") {
            row[2].clear();
            kept.push_back(std::move(row));
        } else if (isSelectable(*trays, row[2])) {
            kept.push_back(std::move(row));
        }
    }
    rows = std::move(kept);
}

// A row "3-5", "oneside", "T1" becomes three rows for pages 3, 4 and 5, while the same range with
// "multipages" stays one row.
bool ChapterPagesSetting::expandPageRanges(TableRows& rows, std::size_t maxRows) {
    TableRows expanded;
    for (const TableRow& row : rows) {
        const PageRangeList pages(row[0]);
        if (pages.isEmpty())
            continue;
        if (row[1] == L"multipages") {
            expanded.push_back(row);
        } else {
            std::vector<uint32_t> numbers;
            // Room left under the limit: with 98 rows built and a limit of 100, the next range may
            // add 2. The comparison keeps the unsigned subtraction from wrapping round.
            const std::size_t room = maxRows > expanded.size() ? maxRows - expanded.size() : 0;
            if (!pages.expandFirstRange(room, numbers)) {
                rows.clear();
                return false;
            }
            for (uint32_t page : numbers)
                expanded.push_back({std::to_wstring(page), row[1], row[2]});
        }
        // Needed for "multipages" rows, which are added without asking for room.
        if (expanded.size() > maxRows) {
            rows.clear();
            return false;
        }
    }
    rows = std::move(expanded);
    return true;
}

bool ChapterPagesSetting::checkMaxPage(const TableRows& rows) {
    CapsItem* item = model_ ? model_->findItem(L"chapterpages_maxpage") : nullptr;
    if (!item)
        return true;
    uint64_t maxPage = 0;
    if (!maxPageOf(item->currentValue(), maxPage))
        return false;
    // One row outside the limit refuses the whole table instead of being dropped: with a maximum
    // of 50, a row for page 51 or page 0 fails it. An empty table passes here.
    return std::all_of(rows.begin(), rows.end(), [&](const TableRow& row) {
        const PageRangeList pages(row[0]);
        return !pages.isEmpty() && pages.ranges().front().first != 0 &&
               pages.ranges().front().last <= maxPage;
    });
}

bool ChapterPagesSetting::setValueText(const std::wstring& text, int mode) {
    // Neither the checks nor the combination are touched here; the next read runs the unforced
    // path over this text and may empty it.
    if (mode == kSetForced) {
        currentValue_ = text;
        return true;
    }
    TableRows rows;
    // Text that does not parse counts as an empty table and is not refused at this point.
    if (!parseRows(text, rows))
        rows.clear();
    filterRows(rows);
    // The row limit bounds the expansion: a page list such as "1-999999999" never becomes a
    // billion rows.
    if (!expandPageRanges(rows, static_cast<std::size_t>(std::max(maxRows_, 0))) ||
        !checkMaxPage(rows))
        return false;
    // Repeated pairs are left in, as the combination merges them: pages 3, 4 and 5 with the same
    // mode and tray become one row there.
    if (CapsItem* combination = model_->findItem(L"chapterpages_combination")) {
        TableRows pairs;
        for (const TableRow& row : rows)
            pairs.push_back({row[1], row[2]});
        if (!combination->setCurrentValue(joinTableText(pairs), mode))
            return false;
    }
    // The expanded rows are stored, not the caller's text, so a later read finds single pages that
    // expand to themselves.
    return TableItem::setValueText(joinTableText(rows), mode);
}
