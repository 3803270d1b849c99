/*
 * Opens a printer, builds the driver's data layer over it and changes settings through that layer.
 * The constructor chains the parts, each taking raw pointers to earlier ones, and creates the
 * validation object last, so isReady holds only when the whole chain exists. Every change then
 * follows one path: load through the validation object, set values in the capability database,
 * store. The public methods use the chain without checking it, so isReady must be true before they
 * are called.
 */
#include "tools/qivsprint/tests/DriverScreens.h"

#include "common/foundation/DrvDevmode.h"
#include "common/foundation/PrinterHandle.h"
#include "driver/ui/mono/ddi/interface/datalayer/CapsDBIF.h"
#include "driver/ui/mono/ddi/interface/datalayer/DevmodeFieldRules.h"
#include "driver/ui/mono/ddi/interface/datalayer/DriverDevmode.h"
#include "driver/ui/mono/ddi/interface/datalayer/MetaData.h"
#include "driver/ui/mono/ddi/interface/datalayer/Validation.h"
#include "driver/ui/mono/ddi/interface/services/Encrypt.h"
#include "tools/sampleprinter/SamplePrinter.h"

namespace qivsprint {

namespace {

// A property sheet's call of the printer interface module, with the hooks' features.
constexpr DWORD kScreensContext =
    DriverContext::kPropertySheet | DriverContext::kPrinterInterfaceCall |
    DriverContext::kPrinterNameFromSpooler | DriverContext::kHookFeatures;

}  // namespace

DriverScreens::DriverScreens(const std::wstring& printerName) : context_(kScreensContext) {
    lock_.initialize();
    std::wstring name = printerName;
    // Full access is requested, so an account without administrative rights on the printer already
    // fails here.
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(name.data(), &printer_, &all)) {
        fail("cannot open the printer");
        return;
    }
    // The data layer reads the settings file beside the module it is given; the capability
    // database module shares it with the printer interface module it stands for.
    module_ = LoadLibraryExW(sampleprinter::installedModulePath().c_str(), nullptr,
                             LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module_) {
        fail("cannot load the capability database module");
        return;
    }
    handle_.reset(PrinterHandle::createFromHandle(printer_));
    metaData_.reset(MetaData::create(module_, &lock_, handle_.get(), &context_, nullptr));
    translator_.reset(Encrypt::create(module_));
    if (!metaData_ || !metaData_->getCapsDB() || !translator_) {
        fail("no capability database for the printer");
        return;
    }
    validation_.reset(Validation::create(module_, &lock_, translator_.get(), handle_.get(),
                                         name.c_str(), handle_->getDriverName(), metaData_.get(),
                                         &context_));
    if (!validation_)
        fail("no validation for the printer");
}

DriverScreens::~DriverScreens() {
    // Released by hand in reverse order of creation: members would otherwise be destroyed only
    // after this body, when the module and the printer handle they were built on are already gone.
    validation_.reset();
    translator_.reset();
    metaData_.reset();
    handle_.reset();
    if (module_)
        FreeLibrary(module_);
    if (printer_)
        ClosePrinter(printer_);
}

// Reads the last error itself, so call it before anything else can overwrite that code. It returns
// false so that callers can fail and return in one expression.
bool DriverScreens::fail(const std::string& what) {
    error_ = what + " (error " + std::to_string(GetLastError()) + ")";
    return false;
}

CapsDBIF* DriverScreens::caps() {
    validation_->enableRegistry();
    validation_->load(nullptr, nullptr, 0);
    validation_->disableRegistry();
    return metaData_->getCapsDB();
}

// The registry stays enabled across both load and store, since the options belong to the printer
// and not to a job. After the first refused option the rest are skipped and nothing is stored, but
// the registry is still disabled again.
bool DriverScreens::install(const Settings& options) {
    validation_->enableRegistry();
    bool done = validation_->load(nullptr, nullptr, 0);
    for (const auto& [option, value] : options)
        done =
            done && metaData_->getCapsDB()->setItemCurrentValue(option.c_str(), value.c_str(), 0);
    done = done && validation_->store();
    validation_->disableRegistry();
    return done || fail("the device settings are not stored");
}

std::vector<BYTE> DriverScreens::devmodeWith(const Settings& settings) {
    std::vector<BYTE> defaults(kDrvDevmodeSize, 0);
    auto* in = reinterpret_cast<DEVMODEW*>(defaults.data());
    // With mode 0 the call returns the size the driver needs. It must equal the driver's own
    // DEVMODE size exactly, or the second call would fill a buffer of the wrong length.
    if (DocumentPropertiesW(nullptr, printer_, nullptr, nullptr, nullptr, 0) !=
            static_cast<LONG>(defaults.size()) ||
        DocumentPropertiesW(nullptr, printer_, nullptr, in, nullptr, DM_OUT_BUFFER) != IDOK)
        return fail("the driver gives no default DEVMODE"), std::vector<BYTE>{};
    std::vector<BYTE> devmode(kDrvDevmodeSize, 0);
    // Unlike in install, the registry is enabled for the load alone, so the later store runs with
    // it disabled.
    validation_->enableRegistry();
    bool done = validation_->load(in, devmode.data(), static_cast<DWORD>(devmode.size()));
    validation_->disableRegistry();
    CapsDBIF* caps = metaData_->getCapsDB();
    for (const auto& [feature, value] : settings)
        done = done && caps->setItemCurrentValue(feature.c_str(), value.c_str(), 0);
    // Must come before the reset below, which would take the new values out of the database. The
    // failure is reported only after that reset, so a refused setting leaves none of this call's
    // values behind.
    const bool stored = done && validation_->store();
    // The next DEVMODE starts from the defaults again: a value set here (a poster layout, say)
    // would constrain the features of the next.
    for (const auto& setting : settings)
        caps->resetItemCurrentValue(setting.first.c_str());
    if (!stored)
        return fail("the settings are not stored"), std::vector<BYTE>{};
    DrvDevmode_S record;
    DrvDevmode::decode(devmode.data(), record);
    // The public fields are updated from the features first and the checksum is computed
    // afterwards; in the other order it would describe the old fields. Encoding comes last, as the
    // changes so far exist only in the decoded record.
    DevmodeFieldRules(metaData_.get(), &context_).featuresToPublic(record);
    record.publicChecksum = DriverDevmode::computePublicChecksum(&record);
    DrvDevmode::encode(record, devmode.data());
    return devmode;
}

}  // namespace qivsprint
