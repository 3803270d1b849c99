// Opens the help topic of a screen or of one of its controls: exact keys of the help database
// first, then the same keys against its patterns.
#pragma once

#include <string>

#include <windows.h>

class MetaDataIF;

class HelpLauncher {
  public:
    // The owner window of the help viewer may be null.
    HelpLauncher(MetaDataIF* metaData, HWND owner) : metaData_(metaData), owner_(owner) {}

    // The sub-screen's topic before the screen's (the sub-screen name is empty without one).
    void showScreenHelp(const std::wstring& screen, const std::wstring& subScreen) const;
    // "screen_control" before "control".
    void showItemHelp(const std::wstring& screen, const std::wstring& control) const;

  private:
    void showFirst(const std::wstring& first, const std::wstring& second) const;

    MetaDataIF* metaData_;
    HWND owner_;
};
