/*
 * Keeps a table with one row per input tray, whose cells are tray, paper size, feed direction,
 * media type and the automatic-selection mark, in that order. refreshRows rebuilds the rows from
 * the trays and then corrects single cells by their index, so the column order of the constructor,
 * the new row in rebuildRows and the rows made from device entries must agree. A device report
 * bypasses this path and sets the list item's value directly.
 */
#include "driver/capsdb/capsdb/PaperSettingsList.h"

#include <algorithm>

#include "driver/capsdb/capsdb/CapsModel.h"
#include "driver/capsdb/capsdb/CompoundItems.h"
#include "driver/capsdb/capsdb/PickOneItem.h"
#include "driver/capsdb/capsdb/StringUtil.h"

namespace {

const wchar_t kInputTray[] = L"papersettings_inputtray";
const wchar_t kCustomPaper[] = L"custompapersize";

// The trays named in "outofautotraylist" (none without the item).
std::vector<std::wstring> outOfAutoTrays(CapsModel* model) {
    CapsItem* item = model ? model->findItem(L"outofautotraylist") : nullptr;
    if (!item)
        return {};
    // The item's value holds the tray names in one text, separated by colons: "tray1:tray3" gives
    // two names.
    return capsdb::StringUtil::split(item->currentValue(), L":");
}

bool contains(const std::vector<std::wstring>& names, const std::wstring& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// "custompapersize" alone or followed by decimal digits only.
bool isCustomPaperSize(const std::wstring& paperSize) {
    const std::size_t prefix = std::char_traits<wchar_t>::length(kCustomPaper);
    // A text shorter than the prefix compares unequal, so the substr below starts within the text.
    if (paperSize.compare(0, prefix, kCustomPaper) != 0)
        return false;
    const std::wstring rest = paperSize.substr(prefix);
    // "custompapersize" and "custompapersize12" qualify, "custompapersizex" does not.
    return rest.empty() || capsdb::StringUtil::isAllDigits(rest);
}

}  // namespace

PaperSettingsList::PaperSettingsList(CapsModel* model, int32_t maxRows)
    : CompoundTableItem(L"papersettings_list", L"feature", false,
                        {kInputTray, L"papersettings_papersize", L"papersettings_feeddirection",
                         L"papersettings_mediatype", L"papersettings_outofautotray"},
                        CompoundItems::rowLimit(maxRows), model) {}

std::unique_ptr<PaperSettingsList> PaperSettingsList::create(CapsModel* model) {
    PickOneItem* trays = CompoundItems::findPickOne(model, kInputTray);
    if (!trays)
        return nullptr;
    // Taken once, here: options added to the tray item later do not raise the row limit.
    const auto count = static_cast<int32_t>(trays->copyOptions().size());
    std::unique_ptr<PaperSettingsList> list(new PaperSettingsList(model, count));
    // Called on the finished object, because a virtual call made during the base class's
    // construction would not reach the row functions of this class.
    list->initialise();
    return list;
}

void PaperSettingsList::refreshRows(TableRows& rows) {
    rebuildRows(rows);
    fillEmptyCells(rows);
    for (TableRow& row : rows) {
        if (row[3].empty())
            row[3] = L"unspecified";
        // Done after fillEmptyCells, so that nothing later in this pass puts a feed direction back
        // into the row.
        if (isCustomPaperSize(row[1]))
            row[2].clear();
    }
}

void PaperSettingsList::rebuildRows(TableRows& rows) {
    // Read once before the walk, since the list is the same for every tray.
    const std::vector<std::wstring> outOfAuto = outOfAutoTrays(model_);
    rebuildFromTrays(rows, [&](const std::wstring& tray) {
        return TableRow{tray, L"unspecified", L"lef", L"unspecified",
                        contains(outOfAuto, tray) ? L"on" : L"off"};
    });
}

void PaperSettingsList::applyDeviceEntries(CapsModel* model,
                                           const std::vector<SettingsEntry>& entries) {
    if (!model)
        return;
    CapsItem* trays = model->findItem(kInputTray);
    CapsItem* papers = model->findItem(L"papersettings_papersize");
    CapsItem* media = model->findItem(L"papersettings_mediatype");
    const std::vector<std::wstring> outOfAuto = outOfAutoTrays(model);
    TableRows rows;
    // If one of the three items is missing, no entry can be checked and the list is set from an
    // empty table.
    if (trays && papers && media) {
        for (const SettingsEntry& entry : entries) {
            // A single unknown name drops the whole entry. The feed direction is not checked and
            // goes into the row as reported.
            if (!trays->hasOption(entry.tray) || !papers->hasOption(entry.paperSize) ||
                !media->hasOption(entry.mediaType))
                continue;
            // Either source is enough: an unflagged entry for "tray1" still gets "on" when
            // "outofautotraylist" names "tray1".
            const bool skipped = entry.flag || contains(outOfAuto, entry.tray);
            rows.push_back({entry.tray, entry.paperSize, entry.feedDirection, entry.mediaType,
                            skipped ? L"on" : L"off"});
        }
    }
    if (CapsItem* list = model->findItem(L"papersettings_list"))
        list->setCurrentValue(joinTableText(rows), kSetByCaller);
}
