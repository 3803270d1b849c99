// The operation of the two property-sheet exports: one sheet's settings model, loaded from a
// DEVMODE, its pages from the page builder and the store of the user's changes when the sheet
// is confirmed; and the direct document-properties requests with a small conversion cache. A
// property sheet or the thread's cache keeps it beyond the export call.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <compstui.h>

#include "common/foundation/DrvDevmode.h"
#include "driver/ui/mono/ddi/interface/LiteDelegate.h"
#include "driver/ui/mono/ddi/interface/Operation.h"

class ComponentFactoryIF;
class DriverContext;
class GuiIF;
class MetaDataIF;
class ValidationIF;

class PropertySheets : public Operation {
  public:
    static constexpr size_t kCacheSize = 3;
    using Devmode = std::array<BYTE, kDrvDevmodeSize>;

    // kind: 0 document sheet, 1 device sheet. The callback and the sheet handle may be null.
    PropertySheets(HMODULE module, CriticalSectionLock* lock, Encrypt* translator,
                   CapsDBDll* capsDB, PrinterHandle* printer, int32_t kind,
                   PFNCOMPROPSHEET callback, HANDLE sheet);
    ~PropertySheets() override;

    bool load(const DEVMODEW* in, BYTE* out, DriverContext* context);
    bool createPages(int32_t device, HANDLE sheet, PFNCOMPROPSHEET callback,
                     DriverContext* context);
    // 1 (low byte non-zero): every page applied; 0: a page was reset.
    void onSheetEvent(int value);
    bool apply();
    bool applyUnlessCancelled();
    bool releaseGui();
    bool releaseModel();
    bool documentProperties(const DEVMODEW* in, PDEVMODEW out, DWORD* outSize, DWORD mode,
                            LONG* result, DriverContext* context);
    bool convert(const DEVMODEW* in, PDEVMODEW out, DriverContext* context);
    bool isRemotePrinter();
    void recordPrinterUser();
    bool syncModelName(bool& changed);
    bool storeDefaultDevmode();
    void notifyCaller();

    // Takes over a copy of the caller's hooks unless it has some already.
    void takeCallerHooks(const CallerHooksRecord_S* record);
    bool hasCallerHooks() const { return callerHooks_ != nullptr; }
    // The device sheet's own DEVMODE, made once; null when memory runs out.
    BYTE* deviceDevmode();
    void setSheetCreated() { sheetCreated_ = true; }
    bool applied() const { return applied_; }
    bool cancelled() const { return cancelled_; }
    // The pages tell no reset, so the settings are stored only when they are applied.
    bool storesOnApplyOnly() const;
    size_t cachedConversions() const { return cache_.size(); }

  private:
    // A conversion kept with the input it was made from.
    struct CachedConversion {
        DWORD publicChecksum;
        DWORD privateChecksum;
        Devmode input;
        Devmode output;
    };

    // Each throws BadAllocation naming what it could not make.
    std::unique_ptr<ComponentFactoryIF> factory(DriverContext* context);
    MetaDataIF* modelOf(std::unique_ptr<MetaDataIF>& model, DriverContext* context);
    ValidationIF* validationOf(std::unique_ptr<ValidationIF>& validation,
                               std::unique_ptr<MetaDataIF>& model, DriverContext* context);
    MetaDataIF* sheetModel(DriverContext* context);
    ValidationIF* sheetValidation(DriverContext* context);
    MetaDataIF* conversionModel(DriverContext* context);
    ValidationIF* conversionValidation(DriverContext* context);
    bool conversionDefaults(BYTE* buffer, DriverContext* context);
    const CachedConversion* cachedConversion(const DEVMODEW* in, DWORD publicChecksum,
                                             DWORD privateChecksum) const;
    void keepConversion(const DEVMODEW* in, const DEVMODEW* out, DWORD publicChecksum,
                        DWORD privateChecksum);
    bool isDevice() const { return kind_ == 1; }
    void updatePublishedData();

    int32_t kind_;
    std::unique_ptr<MetaDataIF> sheetModel_;
    std::unique_ptr<MetaDataIF> conversionModel_;
    std::unique_ptr<ValidationIF> sheetValidation_;
    std::unique_ptr<ValidationIF> conversionValidation_;
    std::unique_ptr<GuiIF> gui_;
    std::unique_ptr<LiteDelegateIF> delegate_;
    std::unique_ptr<CallerHooks> callerHooks_;
    PFNCOMPROPSHEET callback_;
    HANDLE sheet_;
    bool applied_ = false;
    bool cancelled_ = false;
    std::vector<std::unique_ptr<CachedConversion>> cache_;
    std::unique_ptr<Devmode> deviceDevmode_;
    bool sheetCreated_ = false;
    // The DEVMODE made for a document sheet loaded without an input.
    std::unique_ptr<Devmode> defaultInput_;
};
