// The built-in option-tree sheet, used when the user-interface module cannot be loaded: the
// common property-sheet UI draws one OPTITEM per option of the capability database as a tree
// page, and the sheet's callback writes the user's choices back into the database.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <compstui.h>

#include "driver/ui/mono/ddi/interface/GuiIF.h"
#include "driver/ui/mono/ddi/interface/OptItemBuilder.h"

class CapsDBIF;
class CriticalSectionLock;
class LangDB;
class MetaDataIF;
class PrinterHandle;

// What the sheet's callback finds in the COMPROPSHEETUI's user data.
struct CpsuiCallbackData {
    OptItemBuilderSet* builders;
    LiteDelegateIF* delegate;
    void (*notify)(void* context, int32_t applied, LPARAM value1, LPARAM value2);
};

class CpsuiGui : public GuiIF {
  public:
    // Null when the module, printer or metadata is null, or it has no capability or wording
    // database.
    static CpsuiGui* create(HMODULE module, CriticalSectionLock* lock, PrinterHandle* printer,
                            MetaDataIF* metadata, LiteDelegateIF* delegate);
    ~CpsuiGui() override;
    CpsuiGui(const CpsuiGui&) = delete;
    CpsuiGui& operator=(const CpsuiGui&) = delete;

    bool addPages(int32_t device, HANDLE sheet, PFNCOMPROPSHEET callback) override;
    // The option tree's items are changed in place and its OK and Apply call back; a Cancel
    // calls nothing.
    bool tellsApplyOnly() const override { return true; }

    // The CPSUICALLBACK of the sheet.
    static LONG CALLBACK onSheetCallback(PCPSUICBPARAM param);

    const COMPROPSHEETUI& sheetDescription() const { return sheetUi_; }

  private:
    CpsuiGui(HMODULE module, CriticalSectionLock* lock, PrinterHandle* printer,
             MetaDataIF* metadata, LiteDelegateIF* delegate);
    bool fill();
    bool buildItems(const std::vector<std::wstring>& names);

    HMODULE module_;
    CriticalSectionLock* lock_;
    PrinterHandle* printer_;
    MetaDataIF* metadata_;
    LiteDelegateIF* delegate_;
    COMPROPSHEETUI sheetUi_{};
    std::wstring printerName_;
    std::wstring driverName_;
    OptItemBuilderSet builders_;
    CpsuiCallbackData callbackData_{};
    CapsDBIF* database_ = nullptr;
    LangDB* wording_ = nullptr;
    std::unique_ptr<OPTITEM[]> items_;
    size_t itemCount_ = 0;
};
