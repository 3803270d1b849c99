/*
 * Turns screen and control names into a preferred and a fallback help key and makes up to four
 * lookups, stopping at the first that shows a topic.
 */
#include "driver/ui/mono/gui/dll/HelpLauncher.h"

#include "driver/ui/mono/ddi/interface/datalayer/HelpDB.h"
#include "driver/ui/mono/ddi/interface/datalayer/MetaDataIF.h"

void HelpLauncher::showScreenHelp(const std::wstring& screen, const std::wstring& subScreen) const {
    showFirst(subScreen, screen);
}

void HelpLauncher::showItemHelp(const std::wstring& screen, const std::wstring& control) const {
    showFirst(screen + L"_" + control, control);
}

// Both keys exactly, then both with patterns; the first topic found is shown.
void HelpLauncher::showFirst(const std::wstring& first, const std::wstring& second) const {
    // Help is optional: an exception ends the search silently, and the caller isn't told whether a
    // topic was shown.
    try {
        for (int patterns = 0; patterns <= 1; ++patterns) {
            for (const std::wstring* key : {&first, &second}) {
                HelpDB* help = metaData_ ? metaData_->getHelpDB() : nullptr;
                if (help && help->showHelp(key->c_str(), owner_, patterns))
                    return;
            }
        }
    } catch (...) {
    }
}
