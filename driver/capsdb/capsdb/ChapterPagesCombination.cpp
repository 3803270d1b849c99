/*
 * Reduces print mode and tray pairs to the ones that are needed, adding rows one at a time to a
 * merged list. A set parses the text, merges the rows, checks the count and stores the joined
 * result last, so a refused set leaves the old value in place.
 */
#include "driver/capsdb/capsdb/ChapterPagesCombination.h"

#include <algorithm>

#include "driver/capsdb/capsdb/CapsModel.h"
#include "driver/capsdb/capsdb/CompoundItems.h"

namespace {

bool isSided(const std::wstring& mode) {
    return mode == L"oneside" || mode == L"bothsides";
}

}  // namespace

ChapterPagesCombination::ChapterPagesCombination(int32_t maxRows)
    : TableItem(L"chapterpages_combination", L"feature", L"", true, DataInfoList(),
                ConstraintList(), {L"chapterpages_printmode", L"chapterpages_inputtray"},
                CompoundItems::rowLimit(maxRows)) {}

std::unique_ptr<ChapterPagesCombination> ChapterPagesCombination::create(CapsModel* model) {
    if (!model || !model->findItem(L"chapterpages"))
        return nullptr;
    return std::unique_ptr<ChapterPagesCombination>(new ChapterPagesCombination(
        CompoundItems::decimalValueOf(*model, L"chapterpages_combinationnumber", 100)));
}

// Rows need at least two columns. "leaveblank" and "oneside" for the same tray end as one
// "oneside" row in either order, while "oneside" and "bothsides" for that tray stay two rows.
void ChapterPagesCombination::mergeRow(TableRows& list, const TableRow& row) {
    const std::wstring& mode = row[0];
    const std::wstring& tray = row[1];
    if (mode == L"leadchapterpage" || std::find(list.begin(), list.end(), row) != list.end())
        return;
    auto sameTray = [&](auto matchesMode) {
        return std::find_if(list.begin(), list.end(), [&](const TableRow& listed) {
            return listed[1] == tray && matchesMode(listed[0]);
        });
    };
    if (mode == L"leaveblank" && sameTray(isSided) != list.end())
        return;
    if (isSided(mode)) {
        auto blank = sameTray([](const std::wstring& m) { return m == L"leaveblank"; });
        // Overwriting in place cannot create a duplicate, because an equal row already in the list
        // has returned above.
        if (blank != list.end()) {
            (*blank)[0] = mode;
            return;
        }
    }
    list.push_back(row);
}

bool ChapterPagesCombination::setValueText(const std::wstring& text, int mode) {
    TableRows rows;
    if (!parseRows(text, rows))
        return false;
    TableRows merged;
    for (const TableRow& row : rows)
        mergeRow(merged, row);
    // The limit applies to the merged rows, so a long text full of repeats can still pass. Forced
    // mode skips this check but not the parsing.
    if (mode != kSetForced && !isRowCountValid(merged))
        return false;
    currentValue_ = joinTableText(merged);
    return true;
}
