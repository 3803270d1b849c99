// Help topics: the compiled help file of the user's language is extracted from the driver
// archive into the common folder once per archive version, the topic of a key is looked up in
// the archive's help document and handed to the HTML Help viewer.
#pragma once

#include <string>

#include <windows.h>

class CriticalSectionLock;
class LangDB;
class PrinterHandle;

class HelpDB {
  public:
    // Null unless all six are given.
    static HelpDB* create(HMODULE module, CriticalSectionLock* lock, PrinterHandle* printer,
                          const wchar_t* printerName, const wchar_t* driverName, LangDB* wording);
    virtual ~HelpDB() = default;

    // True when a topic was found and handed to the viewer. A non-zero pattern flag lets
    // patterns ("paper*") of the help document answer keys without a topic of their own.
    virtual bool showHelp(const wchar_t* key, HWND owner, int patternFlag);

  private:
    HelpDB(HMODULE module, CriticalSectionLock* lock, PrinterHandle* printer,
           const wchar_t* printerName, const wchar_t* driverName, LangDB* wording);

    std::wstring helpFile(class LocalStorage& storage, const struct DateTime& archiveTime);

    HMODULE module_;
    CriticalSectionLock* lock_;
    PrinterHandle* printer_;
    std::wstring printerName_;
    std::wstring driverName_;
    LangDB* wording_;
};
