/*
 * Sets up and holds what one activation works with. initialize first makes the driver information,
 * the local storage and the stores over it, then passes the stores to the feature builders and
 * keeps the resulting set. createDialog later hands those same stores to the list dialogs, so
 * dialogs and features share their entries. The build steps and createDialog catch their
 * exceptions, so a failure shows only as a false or empty result.
 */
#include "hook/plugin/pdl/qivs/interface/PluginHook.h"

#include <stdexcept>

#include "common/foundation/CriticalSectionLock.h"
#include "common/foundation/DriverInfo.h"
#include "common/foundation/ExtensionInfo.h"
#include "common/foundation/LocalStorage.h"
#include "common/foundation/ModuleIni.h"
#include "common/foundation/RegistryAccess.h"
#include "common/include/HostBlocks.h"
#include "hook/plugin/pdl/qivs/interface/FeatureBuilders.h"
#include "hook/plugin/pdl/qivs/interface/FeatureSet.h"
#include "hook/plugin/pdl/qivs/interface/ImageWatermarkStore.h"
#include "hook/plugin/pdl/qivs/interface/ManagedColorProfileStore.h"
#include "hook/plugin/pdl/qivs/interface/OverlayWatermarkStore.h"
#include "hook/plugin/pdl/qivs/interface/WatermarkStore.h"
#include "hook/plugin/pdl/qivs/interface/dialogs/ListDialogs.h"

PluginHook::PluginHook(void* hostValue, HMODULE hostInstance, PrinterHandle* printer, int32_t mode,
                       int32_t builderNumber)
    : hostValue_(hostValue),
      hostInstance_(hostInstance),
      printer_(printer),
      mode_(mode),
      builderNumber_(builderNumber) {}

PluginHook::~PluginHook() = default;

void PluginHook::setName(const wchar_t* name) {
    if (name)
        name_ = name;
}

std::wstring PluginHook::getName() const {
    return name_;
}

void* PluginHook::getHostValue() const {
    return hostValue_;
}

PrinterHandle* PluginHook::getPrinterHandle() const {
    return printer_;
}

HMODULE PluginHook::getHostInstance() const {
    return hostInstance_;
}

// The caller shares ownership, so a set it still holds outlives a later initialize that replaces
// the member.
std::shared_ptr<FeatureSet> PluginHook::getFeatureSet() const {
    return featureSet_;
}

std::shared_ptr<PluginDialog> PluginHook::createDialog(HWND owner, MetaDataIF* metadata,
                                                       const wchar_t* dialogName) {
    try {
        // Driver information and storage exist only after initialize, so an earlier call ends
        // here. The stores are not tested and are passed on even when empty.
        if (!hostValue_ || !driverInfo_ || !localStorage_ || !owner || !metadata || !dialogName)
            return nullptr;
        ListDialogHost host;
        // hostValue_ arrives as an untyped pointer and nothing checks it: the host must have
        // passed a CriticalSectionLock. buildEnvironment relies on the same rule.
        host.lock = static_cast<CriticalSectionLock*>(hostValue_);
        host.printer = printer_;
        host.driverInfo = driverInfo_;
        host.storage = localStorage_;
        host.owner = owner;
        host.metaData = metadata;
        return createListDialog(dialogName, host, watermarkStore_, imageWatermarkStore_,
                                overlayStore_, colorProfileStore_);
    } catch (...) {
        return nullptr;
    }
}

void PluginHook::initialize(LangDB* langDB, PaperDB* paperDB,
                            const std::shared_ptr<HostCallbacks>& callbacks) {
    if (initialized_)
        return;
    // Without an environment no features are built and featureSet_ stays as it was, which is empty
    // on a first call.
    if (buildEnvironment(langDB, paperDB, callbacks))
        featureSet_ = buildFeatureSet(paperDB, langDB, callbacks);
    initialized_ = true;
}

// Clears the flag only. Stores and features stay in use until the next initialize replaces them.
void PluginHook::resetInitialized() {
    initialized_ = false;
}

// A plain flag, not a counter: one endDialogPhase ends the phase however often it was begun.
void PluginHook::beginDialogPhase() {
    inDialogPhase_ = true;
}

void PluginHook::endDialogPhase() {
    inDialogPhase_ = false;
}

bool PluginHook::inDialogPhase() const {
    return inDialogPhase_;
}

bool PluginHook::isInitialized() const {
    return initialized_;
}

bool PluginHook::buildEnvironment(LangDB* langDB, PaperDB*, const std::shared_ptr<HostCallbacks>&) {
    try {
        auto* lock = static_cast<CriticalSectionLock*>(hostValue_);
        driverInfo_.reset(DriverInfo::create(lock, hostInstance_, printer_));
        // Throwing sends a null result through the same exit as every other failure in this block.
        if (!driverInfo_)
            throw std::runtime_error("Bad Allocation");
        ExtensionInfo extensions(hostInstance_, printer_);
        const std::vector<std::wstring> names = extensions.getNames();
        const std::wstring archive =
            ModuleIni::getDataFilePath(hostInstance_, DataFileKind::archive);
        const std::wstring printerFolder = getPrinterDirectoryName(printer_, lock);
        // Needs driverInfo_ for the driver name, so it must come after that step. A null storage
        // would not count as a failure here: the text watermark store would then be empty, and its
        // builder answers an empty store with no features.
        createStores(std::shared_ptr<LocalStorage>(LocalStorage::create(
                         driverInfo_->getDriverName(), printerFolder, archive, names, L"cfz")),
                     langDB);
        return true;
    } catch (...) {
        return false;
    }
}

void PluginHook::createStores(const std::shared_ptr<LocalStorage>& storage, LangDB* langDB) {
    // Must come first, because the four create calls below read the member and not the parameter.
    localStorage_ = storage;
    watermarkStore_ = WatermarkStore::create(localStorage_, langDB);
    imageWatermarkStore_ = ImageWatermarkStore::create(localStorage_, langDB);
    overlayStore_ = OverlayWatermarkStore::create(localStorage_, langDB);
    colorProfileStore_ = ManagedColorProfileStore::create(localStorage_, langDB);
}

std::shared_ptr<FeatureSet> PluginHook::buildFeatureSet(
    PaperDB* paperDB, LangDB* langDB, const std::shared_ptr<HostCallbacks>& callbacks) {
    try {
        FeatureList features;
        // An empty group adds nothing and leaves the order of the others unchanged.
        auto append = [&features](FeatureList group) {
            features.insert(features.end(), group.begin(), group.end());
        };
        // The order of the groups is the order in which the host receives the features.
        append(
            makeTextWatermarkFeatures(watermarkStore_, paperDB, printer_, mode_, builderNumber_));
        append(makeImageWatermarkFeatures(imageWatermarkStore_, paperDB, printer_, mode_));
        append(makeOverlayWatermarkFeatures(overlayStore_, paperDB, printer_, mode_));
        append(
            makeCopyPreventionPatternFeatures(paperDB, printer_, mode_, callbacks, builderNumber_));
        append(makeCopyGuardFeatures(paperDB, printer_, mode_, builderNumber_));
        append(makeColorProfileFeatures(colorProfileStore_, paperDB, langDB, printer_, mode_));
        append(makeHeaderFooterFeatures(paperDB, printer_, mode_, builderNumber_));
        return FeatureSet::create(std::move(features));
    } catch (...) {
        return nullptr;
    }
}

int32_t PluginHook::modeOfFlags(DWORD flags) {
    // Tested first because it outranks the other bit: 0x9 gives 2, 0x8 gives 1 and 0x6 gives 0.
    if (flags & 0x1)
        return 2;
    if (flags & 0x8)
        return 1;
    return 0;
}
