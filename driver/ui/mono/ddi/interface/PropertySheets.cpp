/*
 * Runs a document or device sheet over a model and its validation, and answers direct DEVMODE
 * calls. For a sheet, `load` has to come first, as it makes the pair that `createPages` requires;
 * the pages then report through `onSheetEvent`, which stores with `apply`, and the release calls
 * end the sheet. Direct calls go through `documentProperties` to `convert`, which keeps some
 * results for repeated input and takes defaults from a second model and validation, apart from the
 * sheet's. The applied and cancelled flags outlast the single event, so that the destroy request
 * can tell what is left to store.
 */
#include "driver/ui/mono/ddi/interface/PropertySheets.h"

#include <cstring>
#include <new>
#include <string>

#include <winspool.h>

#include "common/foundation/CriticalSectionLock.h"
#include "common/foundation/LocalStorage.h"
#include "common/foundation/PrinterHandle.h"
#include "common/foundation/RegistryAccess.h"
#include "common/foundation/SystemUtil.h"
#include "driver/ui/mono/ddi/interface/BadAllocation.h"
#include "driver/ui/mono/ddi/interface/ComponentFactory.h"
#include "driver/ui/mono/ddi/interface/ConvertDevmode.h"
#include "driver/ui/mono/ddi/interface/GuiIF.h"
#include "driver/ui/mono/ddi/interface/datalayer/CapsDBIF.h"
#include "driver/ui/mono/ddi/interface/datalayer/DeviceDBIF.h"
#include "driver/ui/mono/ddi/interface/datalayer/DriverDevmode.h"
#include "driver/ui/mono/ddi/interface/datalayer/MetaDataIF.h"
#include "driver/ui/mono/ddi/interface/datalayer/ValidationIF.h"
#include "driver/ui/mono/ddi/interface/events/PrinterUserList.h"
#include "driver/ui/mono/ddi/interface/services/WinSpoolWrapper.h"

namespace {

constexpr DWORD kDevmodeSize = static_cast<DWORD>(kDrvDevmodeSize);
const wchar_t kDriverDataKey[] = L"PrinterDriverData";
const wchar_t kCommonScope[] = L"common_scope";
const wchar_t kModelNameValue[] = L"PrinterModelName";

// The two checksums of a DEVMODE; both 0 unless it has the driver's sizes, so that nothing
// beyond a foreign DEVMODE's own bytes is read.
void checksumsOf(const DEVMODEW* devmode, DWORD& publicChecksum, DWORD& privateChecksum) {
    // Zero also means "do not cache": both `cachedConversion` and `keepConversion` turn such an
    // entry away.
    publicChecksum = privateChecksum = 0;
    if (devmode->dmSize != kDrvDevmodePublicSize ||
        devmode->dmDriverExtra != kDrvDevmodePrivateSize)
        return;
    auto record = std::make_unique<DrvDevmode_S>();
    DrvDevmode::decode(reinterpret_cast<const BYTE*>(devmode), *record);
    publicChecksum = DriverDevmode::computePublicChecksum(record.get());
    privateChecksum = DriverDevmode::computePrivateChecksum(record.get());
}

}  // namespace

PropertySheets::PropertySheets(HMODULE module, CriticalSectionLock* lock, Encrypt* translator,
                               CapsDBDll* capsDB, PrinterHandle* printer, int32_t kind,
                               PFNCOMPROPSHEET callback, HANDLE sheet)
    : Operation(module, lock, translator, capsDB, printer),
      kind_(kind),
      callback_(callback),
      sheet_(sheet) {}

// Validations go before the models they work on.
PropertySheets::~PropertySheets() {
    // The GUI goes first because it was made with pointers to the delegate and the sheet model.
    gui_.reset();
    delegate_.reset();
    deviceDevmode_.reset();
    sheetValidation_.reset();
    conversionValidation_.reset();
    sheetModel_.reset();
    conversionModel_.reset();
    cache_.clear();
    callerHooks_.reset();
}

std::unique_ptr<ComponentFactoryIF> PropertySheets::factory(DriverContext* context) {
    // A new factory is made for each component and is gone at the end of the calling statement;
    // the component it made lives on.
    return std::unique_ptr<ComponentFactoryIF>(
        required(ComponentFactory::create(module_, lock_, translator_, capsDB_, printer_, context),
                 "ComponentFactoryIF"));
}

// A model and its validation, each made once.
MetaDataIF* PropertySheets::modelOf(std::unique_ptr<MetaDataIF>& model, DriverContext* context) {
    // The context matters only on the call that makes the model. Later calls get the same model,
    // whatever context they pass.
    if (!model)
        model.reset(required(factory(context)->createMetaData(), "MetaDataIF"));
    return model.get();
}

ValidationIF* PropertySheets::validationOf(std::unique_ptr<ValidationIF>& validation,
                                           std::unique_ptr<MetaDataIF>& model,
                                           DriverContext* context) {
    if (!validation) {
        // Makes the model first if there is none, since the validation is built over it.
        MetaDataIF* over = modelOf(model, context);
        validation.reset(required(factory(context)->createValidation(over), "ValidationIF"));
    }
    return validation.get();
}

MetaDataIF* PropertySheets::sheetModel(DriverContext* context) {
    return modelOf(sheetModel_, context);
}

ValidationIF* PropertySheets::sheetValidation(DriverContext* context) {
    return validationOf(sheetValidation_, sheetModel_, context);
}

MetaDataIF* PropertySheets::conversionModel(DriverContext* context) {
    return modelOf(conversionModel_, context);
}

ValidationIF* PropertySheets::conversionValidation(DriverContext* context) {
    return validationOf(conversionValidation_, conversionModel_, context);
}

bool PropertySheets::load(const DEVMODEW* in, BYTE* out, DriverContext* context) {
    try {
        MetaDataIF* model = sheetModel(context);
        ValidationIF* validation = sheetValidation(context);
        // All three are switched on for loading; `apply` sets them anew before it stores.
        validation->enableRegistry();
        validation->enableJobcode();
        validation->enablePlugin();
        // A document sheet without input starts from the printer's default DEVMODE. If that cannot
        // be had, `in` stays null and the validation is given the null. Device sheets get no such
        // replacement.
        if (!isDevice() && !in) {
            DeviceDBIF* device = model->getDeviceDB();
            auto defaults = std::make_unique<Devmode>();
            if (device && device->getPrinterDevmode(defaults->data())) {
                // Moved into a member because `in` points into this buffer, which would otherwise
                // be freed at the end of the block, before the validation reads it.
                defaultInput_ = std::move(defaults);
                in = reinterpret_cast<const DEVMODEW*>(defaultInput_->data());
            }
        }
        return validation->load(in, out, kDevmodeSize);
    } catch (...) {
        return false;
    }
}

bool PropertySheets::createPages(int32_t device, HANDLE sheet, PFNCOMPROPSHEET callback,
                                 DriverContext* context) {
    bool added = false;
    try {
        // Without an earlier `load` there is nothing to show. This return also leaves out
        // recording the user.
        if (!sheetModel_ || !sheetValidation_)
            return false;
        // The delegate is made around this object, so it must not outlive it. Both it and the GUI
        // are kept when the call is repeated.
        if (!delegate_)
            delegate_.reset(required<LiteDelegateIF>(LiteDelegate::create(this), "LiteDelegateIF"));
        if (!gui_)
            gui_.reset(
                required(factory(context)->createGui(sheetModel_.get(), delegate_.get()), "GuiIF"));
        added = gui_->addPages(device, sheet, callback);
    } catch (...) {
        added = false;
    }
    // Runs even when adding the pages failed or threw. It handles its own exceptions and does not
    // alter the result.
    recordPrinterUser();
    return added;
}

void PropertySheets::onSheetEvent(int value) {
    // Only the low byte tells the event: 0x100 has a low byte of 0 and is a reset, 0x101 is an
    // apply. Neither flag is cleared here, so after an apply and a reset both are set.
    if ((value & 0xFF) == 0) {
        cancelled_ = true;
        return;
    }
    applied_ = true;
    bool modelChanged = false;
    if (isDevice())
        syncModelName(modelChanged);
    apply();
    notifyCaller();
    // The default DEVMODE is written only when the stored model name differed from the database's,
    // not on every apply.
    if (isDevice() && modelChanged)
        storeDefaultDevmode();
    // `sheetCreated_` is set once loading and adding the pages have succeeded, so no result is
    // sent while the sheet is still being built.
    if (callback_ && sheet_ && sheetCreated_)
        callback_(sheet_, CPSFUNC_SET_RESULT, 0, 1);
    if (isDevice())
        updatePublishedData();
}

// The spooler refreshes the printer's published directory data.
void PropertySheets::updatePublishedData() {
    if (!printer_)
        return;
    // Level 7 carries only the publishing action and needs no GUID for an update. The outcome of
    // the call is not looked at, so it has no effect on the apply.
    PRINTER_INFO_7W info{};
    info.pszObjectGUID = nullptr;
    info.dwAction = DSPRINT_UPDATE;
    SetPrinterW(printer_->getPrinterHandle(), 7, reinterpret_cast<LPBYTE>(&info), 0);
}

bool PropertySheets::apply() {
    try {
        if (!sheetModel_ || !sheetValidation_)
            return false;
        // Each flag is set on every call, because `load` switched all three on. A device sheet
        // stores to the registry without job code or plug-in; a document sheet does the reverse.
        if (isDevice()) {
            sheetValidation_->enableRegistry();
            sheetValidation_->disableJobcode();
            sheetValidation_->disablePlugin();
        } else {
            sheetValidation_->disableRegistry();
            sheetValidation_->enableJobcode();
            sheetValidation_->enablePlugin();
        }
        return sheetValidation_->store();
    } catch (...) {
        return false;
    }
}

bool PropertySheets::storesOnApplyOnly() const {
    // False once the GUI is released, so `destroySheet` asks before it calls `releaseGui`.
    return gui_ && gui_->tellsApplyOnly();
}

bool PropertySheets::applyUnlessCancelled() {
    // A cancelled sheet counts as success: there is nothing to store.
    return cancelled_ ? true : apply();
}

bool PropertySheets::releaseGui() {
    gui_.reset();
    delegate_.reset();
    return true;
}

bool PropertySheets::releaseModel() {
    try {
        // The validation was built over the model and has to go before it.
        sheetValidation_.reset();
        sheetModel_.reset();
        return true;
    } catch (...) {
        return false;
    }
}

bool PropertySheets::documentProperties(const DEVMODEW* in, PDEVMODEW out, DWORD* outSize,
                                        DWORD mode, LONG* result, DriverContext* context) {
    try {
        // The size is given whatever the mode, even if the call fails later.
        if (outSize)
            *outSize = kDevmodeSize;
        const bool copy = (mode & DM_COPY) != 0;
        const bool modify = (mode & DM_MODIFY) != 0;
        // DM_COPY is 2 and DM_MODIFY is 8. Mode 10 converts the caller's input, mode 2 converts
        // the defaults, mode 8 has no output to write and just succeeds, and a mode with neither
        // bit, such as 4, is a size query.
        if (!copy && !modify) {
            if (result)
                *result = static_cast<LONG>(kDevmodeSize);
            return true;
        }
        if (!copy)
            return true;
        if (modify)
            return convert(in, out, context);
        // Copy without modify: `in` is ignored and the defaults take its place.
        auto buffer = std::make_unique<Devmode>();
        if (!conversionDefaults(buffer->data(), context))
            return false;
        return convert(reinterpret_cast<const DEVMODEW*>(buffer->data()), out, context);
    } catch (...) {
        return false;
    }
}

// The printer's default from the device database, else the factory default.
bool PropertySheets::conversionDefaults(BYTE* buffer, DriverContext* context) {
    DeviceDBIF* device = conversionModel(context)->getDeviceDB();
    // Without a device database the call fails; the factory default is tried only when the
    // database has no DEVMODE to give.
    if (!device)
        return false;
    if (device->getPrinterDevmode(buffer))
        return true;
    ValidationIF* validation = conversionValidation(context);
    validation->disablePlugin();
    return validation->resetToDefaults(buffer, kDevmodeSize);
}

bool PropertySheets::convert(const DEVMODEW* in, PDEVMODEW out, DriverContext* context) {
    try {
        if (!in || !out)
            return false;
        DWORD publicChecksum = 0, privateChecksum = 0;
        // Taken from the input before the conversion, and used both to look for a kept result and
        // to file a new one.
        checksumsOf(in, publicChecksum, privateChecksum);
        if (const CachedConversion* entry = cachedConversion(in, publicChecksum, privateChecksum)) {
            // The whole driver DEVMODE is copied, so `out` must have room for kDrvDevmodeSize
            // bytes.
            std::memcpy(out, entry->output.data(), kDrvDevmodeSize);
            return true;
        }
        // The conversion DrvConvertDevMode makes: a sound DEVMODE of the driver as it stands,
        // any other rebuilt over the defaults with the fields it declares.
        ConvertDevmode conversion(module_, lock_, translator_, capsDB_, printer_);
        LONG needed = static_cast<LONG>(kDevmodeSize);
        // A failed conversion is not kept, so the same input is converted again next time.
        if (conversion.convert(&needed, in, out, context) != ERROR_SUCCESS)
            return false;
        keepConversion(in, out, publicChecksum, privateChecksum);
        return true;
    } catch (...) {
        return false;
    }
}

// The checksums leave out the device name and the bytes the document events stamp, so an
// entry answers only an input equal to the one it was made from.
const PropertySheets::CachedConversion* PropertySheets::cachedConversion(
    const DEVMODEW* in, DWORD publicChecksum, DWORD privateChecksum) const {
    if (publicChecksum == 0 || privateChecksum == 0)
        return nullptr;
    for (const auto& entry : cache_) {
        // The checksums sort out most entries cheaply before the full comparison. Being nonzero,
        // they also show that `in` declares the driver's sizes, which the comparison over
        // kDrvDevmodeSize bytes relies on.
        if (entry->publicChecksum == publicChecksum && entry->privateChecksum == privateChecksum &&
            std::memcmp(entry->input.data(), in, kDrvDevmodeSize) == 0)
            return entry.get();
    }
    return nullptr;
}

void PropertySheets::keepConversion(const DEVMODEW* in, const DEVMODEW* out, DWORD publicChecksum,
                                    DWORD privateChecksum) {
    // A full cache takes no more entries; the old ones stay and are not replaced.
    if (publicChecksum == 0 || privateChecksum == 0 || cache_.size() >= kCacheSize)
        return;
    std::unique_ptr<CachedConversion> entry(new (std::nothrow) CachedConversion);
    // Lack of memory for the entry only means that the result is not kept; the conversion itself
    // has succeeded.
    if (!entry)
        return;
    entry->publicChecksum = publicChecksum;
    entry->privateChecksum = privateChecksum;
    std::memcpy(entry->input.data(), in, kDrvDevmodeSize);
    std::memcpy(entry->output.data(), out, kDrvDevmodeSize);
    cache_.push_back(std::move(entry));
}

bool PropertySheets::isRemotePrinter() {
    return WinSpoolWrapper::isConnection(printer_, lock_);
}

void PropertySheets::recordPrinterUser() {
    try {
        // Connections are left out, in keeping with the deletion, which consults the list only for
        // printers that are no connection.
        if (!printer_ || isRemotePrinter())
            return;
        const std::wstring driverName = printer_->getDriverName();
        const std::wstring directoryName = getPrinterDirectoryName(printer_, lock_);
        if (driverName.empty() || directoryName.empty())
            return;
        // PrinterEvent reads this list when the printer is deleted, to choose between the whole
        // printer folder and one user's folder in it.
        PrinterUserList list(LocalStorage::makeFolderPath(driverName, directoryName, true));
        const std::wstring name = printer_->getPrinterName();
        for (const std::wstring& listed : list.printers) {
            // A printer has one entry: the user recorded first stays, whoever opens the sheet
            // later.
            if (listed == name)
                return;
        }
        // The two arrays run in parallel: a short user array is filled up first.
        list.users.resize(list.printers.size());
        // With three printers and two users, the resize gives three of each, and these two lines
        // make it four of each, the new pair sharing the last index.
        list.printers.push_back(name);
        list.users.push_back(SystemUtil::getEffectiveUserName());
        list.save();
    } catch (...) {
    }
}

bool PropertySheets::syncModelName(bool& changed) {
    // The return value tells whether the names could be compared, `changed` whether the registry
    // was written; true with `changed` false means they already agreed.
    changed = false;
    try {
        CapsDBIF* database = sheetModel_ ? sheetModel_->getCapsDB() : nullptr;
        const wchar_t* modelName = database ? database->getModelName() : nullptr;
        if (!modelName)
            return false;
        RegistryAccess registry(printer_, lock_, kDriverDataKey);
        std::wstring stored;
        // A missing value counts as an empty name, so the first apply with a named model is a
        // change.
        if (!registry.getString(kModelNameValue, stored, kCommonScope))
            stored.clear();
        if (stored != modelName) {
            registry.setString(kModelNameValue, modelName, kCommonScope);
            changed = true;
        }
        return true;
    } catch (...) {
        return false;
    }
}

bool PropertySheets::storeDefaultDevmode() {
    try {
        PDEVMODEW devmode = reinterpret_cast<PDEVMODEW>(deviceDevmode());
        // With caller hooks the storing is left to them and the spooler is not called here.
        if (callerHooks_)
            return callerHooks_->storeDefaultDevmode(devmode);
        if (!printer_ || !devmode)
            return false;
        // Level 8 sets the printer's global default DEVMODE, the one for all users. The lock is
        // held only around the spooler call.
        PRINTER_INFO_8W info{devmode};
        CriticalSectionLock::enter(lock_);
        const BOOL stored =
            SetPrinterW(printer_->getPrinterHandle(), 8, reinterpret_cast<LPBYTE>(&info), 0);
        CriticalSectionLock::leave(lock_);
        return stored == 1;
    } catch (...) {
        return false;
    }
}

void PropertySheets::notifyCaller() {
    // An exception from the caller's hook is swallowed, so that the rest of `onSheetEvent` still
    // runs.
    try {
        if (callerHooks_)
            callerHooks_->notifyApplied();
    } catch (...) {
    }
}

void PropertySheets::takeCallerHooks(const CallerHooksRecord_S* record) {
    // The first record taken stays; later ones are ignored.
    if (!callerHooks_)
        callerHooks_.reset(CallerHooks::create(record));
}

BYTE* PropertySheets::deviceDevmode() {
    if (!isDevice())
        return nullptr;
    // Made on first use and zeroed, then kept, because the device sheet loads into this same
    // buffer and `storeDefaultDevmode` sends it later. The result is null for a document sheet or
    // when memory runs out.
    if (!deviceDevmode_) {
        deviceDevmode_.reset(new (std::nothrow) Devmode);
        if (deviceDevmode_)
            deviceDevmode_->fill(0);
    }
    return deviceDevmode_ ? deviceDevmode_->data() : nullptr;
}
