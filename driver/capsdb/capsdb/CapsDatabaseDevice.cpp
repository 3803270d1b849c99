// The update from the device: the printer reports its model and what it has installed, and
// the model is brought in line. The same model is updated in place; another model the
// module knows is loaded, set up and installed; an unknown one gives the generic model.
#include <utility>

#include "driver/capsdb/capsdb/CapsDatabase.h"
#include "driver/capsdb/capsdb/CapsItem.h"
#include "driver/capsdb/capsdb/CapsModel.h"
#include "driver/capsdb/capsdb/DeviceCommDll.h"
#include "driver/capsdb/capsdb/DeviceInfoProvider.h"
#include "driver/capsdb/capsdb/PaperSettingsList.h"
#include "driver/capsdb/capsdb/StringUtil.h"

namespace {

// Serves both as the name of the model to load and as the mark by which applyDeviceDefaults picks
// the generic query.
const wchar_t kGenericModel[] = L"Velmo Printer";
const wchar_t kInputTrayPrefix[] = L"geneinneritem_inputtray_";

}  // namespace

// Answers 0 after an update in place, 1 when another known model was installed and 2 for the
// generic model. 6 means there was no connection, or no model could be loaded or put in place. Any
// other result of init or checkModel is passed on as it came, with no update step run.
int32_t CapsDatabase::doUpdateNow() {
    auto provider = std::make_unique<DeviceInfoProvider>();
    const std::wstring printerName = printerInfo_.printerName();
    std::unique_ptr<DeviceCommDll> connection = DeviceCommDll::create(
        capsdb::StringUtil::toMultiByte(printerName).c_str(),
        capsdb::StringUtil::toMultiByte(printerInfo_.snmpCommunity()).c_str());
    if (!connection)
        return 6;
    int32_t result = provider->init(connection.get(), &dataAccess_, printerName);
    if (result == 0) {
        result = provider->checkModel(modelName_);
        if (result == 0)
            updateLoadedModel(provider.get(), connection.get());
        else if (result == 1)
            result = installReportedModel(provider.get(), connection.get());
    }
    // The hook modules had the connection; it goes before the provider, which never calls
    // into it when destroyed.
    connection.reset();
    provider.reset();
    return result;
}

// Works on model_ itself, so there is nothing to replace. The hook modules are told last, when the
// device's values are already in the items and the connection is still open.
void CapsDatabase::updateLoadedModel(DeviceInfoProvider* provider, DeviceCommDll* connection) {
    CapsModel* model = model_.get();
    // An empty name differs from the generic model's, so this asks for the installed options.
    applyDeviceDefaults(provider, model, std::wstring());
    applyPluginOptions(provider, model);
    applyMemory(provider, model);
    applySecurityPrint(provider);
    applyDeviceData(provider);
    applyPaperSettings(provider);
    notifyPlugins(connection);
}

// The steps that take a model run on the new one before replaceModel; those that work on model_
// must wait until after it, or they would change the old model. The generic model gets colour,
// paper size and trays instead of plugin options, memory, security print and custom media types.
int32_t CapsDatabase::installReportedModel(DeviceInfoProvider* provider,
                                           DeviceCommDll* connection) {
    const std::wstring name = provider->getDeviceModelName();
    NameList extensionDllNames;
    std::unique_ptr<CapsModel> model = loadModel(name);
    if (model) {
        // The setup ends with commitDefaults, so the defaults are committed before any value from
        // the device is applied.
        setupAndCommit(name, model.get(), extensionDllNames, hookEntryList(), false, 0);
        applyDeviceDefaults(provider, model.get(), std::wstring());
        applyPluginOptions(provider, model.get());
        applyMemory(provider, model.get());
        // On failure none of the steps below may run, since they read model_ and expect the new
        // model there.
        if (!replaceModel(model, name, extensionDllNames))
            return 6;
        applySecurityPrint(provider);
        applyDeviceData(provider);
        applyPaperSettings(provider);
        notifyPlugins(connection);
        setColorSpec();
        return 1;
    }
    model = loadModel(kGenericModel);
    if (!model)
        return 6;
    setupAndCommit(kGenericModel, model.get(), extensionDllNames, hookEntryList(), false, 0);
    // The name matters here: it makes applyDeviceDefaults ask for the generic options.
    applyDeviceDefaults(provider, model.get(), kGenericModel);
    applyColorAndMaxPaper(provider, model.get());
    applyInputTrays(provider, model.get());
    if (!replaceModel(model, kGenericModel, extensionDllNames))
        return 6;
    applyPaperSettings(provider);
    notifyPlugins(connection);
    setColorSpec();
    return 2;
}

// The pointers are borrowed: hookEntries_ keeps ownership, so the list must not outlive its
// entries.
CapsDatabase::HookEntryList CapsDatabase::hookEntryList() const {
    HookEntryList entries;
    for (const std::unique_ptr<HookEntry>& entry : hookEntries_)
        entries.push_back(entry.get());
    return entries;
}

// True means that the item exists, not that the device answered; without an answer the item keeps
// its value. Nothing is refreshed here, because both callers go on to applyPaperSettings, which
// refreshes model_.
bool CapsDatabase::applySecurityPrint(DeviceInfoProvider* provider) {
    CapsItem* item = model_ ? model_->findItem(L"printer_securityprint") : nullptr;
    if (!provider || !item)
        return false;
    BYTE supported = 0;
    if (provider->getSecurityPrint(&supported))
        item->setCurrentValue(supported ? L"on" : L"off", kSetByCaller);
    return true;
}

// Only code 1 makes the list count. With any other code the model stays as it is and the code goes
// to the caller; 0 also stands for a missing provider.
uint8_t CapsDatabase::applyDeviceData(DeviceInfoProvider* provider) {
    if (!provider)
        return 0;
    std::vector<ValueEntry> mediaTypes;
    const uint8_t code = provider->getCustomMediaTypes(&mediaTypes, &dataAccess_);
    if (code == 1)
        applyCustomMediaTypes(mediaTypes);
    return code;
}

bool CapsDatabase::applyPaperSettings(DeviceInfoProvider* provider) {
    PaperSettingsList::applyDeviceEntries(model_.get(), provider);
    // This refresh also covers the values that applySecurityPrint and applyCustomMediaTypes set
    // without one.
    refreshItems(model_.get());
    return true;
}

bool CapsDatabase::notifyPlugins(DeviceCommDll* connection) {
    for (const std::unique_ptr<HookEntry>& entry : hookEntries_) {
        // An entry that is not initialised is passed over.
        if (entry->initialized)
            entry->notifyDeviceUpdated(connection);
    }
    refreshItems(model_.get());
    return true;
}

// Handles the options whose source is "device"; applyPluginOptions handles those with "plugin". As
// an item has one source, no option is updated by both.
bool CapsDatabase::applyDeviceDefaults(DeviceInfoProvider* provider, CapsModel* model,
                                       const std::wstring& modelName) {
    if (!provider || !model)
        return false;
    std::wstring kind;
    std::vector<int32_t> codes;
    if (modelName == kGenericModel)
        provider->getGenericOptions(&kind, &codes);
    else
        provider->getInstalledOptions(&kind, &codes);
    for (const std::wstring& name : optionNames(model)) {
        CapsItem* item = model->findItem(name);
        if (item && item->optionSource() == L"device")
            item->updateFromDevice(kind, codes);
    }
    refreshItems(model);
    return true;
}

// False only for a missing argument. When the list of plugins cannot be read, the options stay
// unchanged and the answer is still true.
bool CapsDatabase::applyPluginOptions(DeviceInfoProvider* provider, CapsModel* model) {
    if (!provider || !model)
        return false;
    std::vector<std::wstring> plugins;
    if (provider->getInstalledPlugins(&plugins)) {
        for (const std::wstring& name : optionNames(model)) {
            CapsItem* item = model->findItem(name);
            if (item && item->optionSource() == L"plugin")
                item->updateFromPlugin(plugins);
        }
        refreshItems(model);
    }
    return true;
}

// False does not mean that nothing changed: when the paper item is missing, the colour has already
// been set.
bool CapsDatabase::applyColorAndMaxPaper(DeviceInfoProvider* provider, CapsModel* model) {
    std::pair<std::wstring, std::wstring> answer;
    if (!provider || !model || !provider->getColorAndMaxPaper(&answer))
        return false;
    CapsItem* color = model->findItem(L"geneinneritem_modelcolortype");
    if (!color)
        return false;
    color->setCurrentValue(answer.first, kSetByCaller);
    // The items are refreshed with the new colour before the paper size is set.
    refreshItems(model);
    CapsItem* paper = model->findItem(L"geneinneritem_maxpapersize");
    if (!paper)
        return false;
    paper->setCurrentValue(answer.second, kSetByCaller);
    refreshItems(model);
    return true;
}

// Each tray item becomes "on" or "off", so a tray the device does not report is switched off. If
// the trays cannot be read, all keep their values.
bool CapsDatabase::applyInputTrays(DeviceInfoProvider* provider, CapsModel* model) {
    if (!provider || !model)
        return false;
    std::vector<SettingsEntry> trays;
    if (!provider->getTrayPapers(&trays))
        return false;
    for (CapsItem* item : model->itemList()) {
        const std::wstring& name = item->name();
        if (name.find(kInputTrayPrefix) == std::wstring::npos)
            continue;
        // The tray is the part after the last underscore: a name ending in "_inputtray_tray2"
        // gives "tray2", which must equal the reported name exactly.
        const std::wstring tray = name.substr(name.rfind(L'_') + 1);
        bool installed = false;
        for (const SettingsEntry& entry : trays)
            installed = installed || entry.tray == tray;
        item->setCurrentValue(installed ? L"on" : L"off", kSetByCaller);
    }
    refreshItems(model);
    return true;
}

bool CapsDatabase::applyMemory(DeviceInfoProvider* provider, CapsModel* model) {
    std::wstring size;
    CapsItem* memory = model ? model->findItem(L"memory") : nullptr;
    // Without an item or a reported size, the old value stays.
    if (!provider || !memory || !provider->getMemorySize(&size))
        return false;
    memory->setCurrentValue(size, kSetByCaller);
    refreshItems(model);
    return true;
}
