// The bridge to the user-interface module: it loads the module named by GUI_DllName, asks it
// for the sheet's pages, adds them to the common property sheet, has it update the installed
// options after a device sheet, and ends its sheet instance when it goes.
#pragma once

#include <memory>

#include "common/foundation/DllFile.h"
#include "driver/ui/mono/ddi/interface/GuiIF.h"

class CriticalSectionLock;
class MetaDataIF;
class PrinterHandle;

// The notification the user-interface module and the built-in sheet call: applied (non-zero
// taken as 1) goes to the delegate behind the context.
void forwardToDelegate(void* context, int32_t applied, LPARAM value1, LPARAM value2);

class Gui : public GuiIF {
  public:
    // Null when the module, printer or metadata is null, or the user-interface module cannot
    // be loaded.
    static Gui* create(HMODULE module, CriticalSectionLock* lock, PrinterHandle* printer,
                       MetaDataIF* metadata, LiteDelegateIF* delegate);
    ~Gui() override;
    Gui(const Gui&) = delete;
    Gui& operator=(const Gui&) = delete;

    bool addPages(int32_t device, HANDLE sheet, PFNCOMPROPSHEET callback) override;

  private:
    Gui(HMODULE module, CriticalSectionLock* lock, PrinterHandle* printer, MetaDataIF* metadata,
        LiteDelegateIF* delegate)
        : module_(module),
          lock_(lock),
          printer_(printer),
          metadata_(metadata),
          delegate_(delegate) {}
    bool load();
    template <typename Fn>
    Fn exported(const char* name) const;
    bool addCreatedPages(int32_t device, HANDLE sheet, PFNCOMPROPSHEET callback);
    bool skipsAutoConfig() const;

    HMODULE module_;
    CriticalSectionLock* lock_;
    PrinterHandle* printer_;
    MetaDataIF* metadata_;
    LiteDelegateIF* delegate_;
    std::unique_ptr<DllFile> dll_;
    void* instance_ = nullptr;
};
