// The generated item "papersettings_list": one row per selectable input tray with the paper
// size, feed direction and media type it holds and whether automatic tray selection skips
// it. The device update replaces it with the tray papers the device reports.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "driver/capsdb/capsdb/CompoundTableItem.h"
#include "driver/capsdb/capsdb/SettingsEntry.h"

class PaperSettingsList : public CompoundTableItem {
  public:
    // Null when the model has no item "papersettings_inputtray". The row limit is that
    // item's option count at this moment.
    static std::unique_ptr<PaperSettingsList> create(CapsModel* model);

    // Custom paper sizes ("custompapersize", "custompapersize" + digits) lose their feed
    // direction; empty media types become "unspecified".
    void refreshRows(TableRows& rows) override;
    // As the trays' walk, a new row being [tray, "unspecified", "lef", "unspecified",
    // "on" when the tray is in "outofautotraylist", else "off"].
    void rebuildRows(TableRows& rows) override;

    // Asks the provider for the device's tray papers (getTrayPapers) and sets the list to the
    // entries the model can hold. False without a provider, else true.
    template <typename Provider>
    static bool applyDeviceEntries(CapsModel* model, Provider* provider) {
        if (!provider)
            return false;
        std::vector<SettingsEntry> entries;
        provider->getTrayPapers(&entries);
        applyDeviceEntries(model, entries);
        return true;
    }
    // The entries whose tray, paper size and media type are options of the model's
    // "papersettings_" items, in the reported order, become the list's value (mode 0); the
    // last cell is "on" for a flagged entry or a tray in "outofautotraylist".
    static void applyDeviceEntries(CapsModel* model, const std::vector<SettingsEntry>& entries);

  private:
    PaperSettingsList(CapsModel* model, int32_t maxRows);
};
