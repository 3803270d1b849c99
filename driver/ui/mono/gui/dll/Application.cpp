/*
 * Reads and writes settings by name for the user interface. Names the adapter knows go to it
 * first; other names, and those it declines, go to the capability database. Items from the
 * database are cached until the model is stale, then handed back. After a change the cached state
 * is marked for refresh, the observers are called, and the registries are told under the model's
 * id. Most operations swallow exceptions, so callers see a default result instead of an error.
 */
#include "driver/ui/mono/gui/dll/Application.h"

#include <algorithm>
#include <iterator>
#include <new>

#include "common/foundation/JsonHelper.h"
#include "driver/ui/mono/ddi/interface/datalayer/CapsDBIF.h"
#include "driver/ui/mono/ddi/interface/datalayer/MetaDataIF.h"
#include "driver/ui/mono/ddi/interface/datalayer/PaperDB.h"
#include "driver/ui/mono/gui/dll/ApplicationRegistry.h"
#include "driver/ui/mono/gui/dll/MetaDataAdapter.h"
#include "driver/ui/mono/gui/dll/coordinators/Coordinator.h"

namespace {

// Runs one operation: whatever it raises ends it where it stands.
template <class Body>
void quietly(Body&& body) {
    // Work done before the exception stays done. Calls nest, so a failure inside an inner
    // operation ends only that one and the outer one continues.
    try {
        body();
    } catch (...) {
    }
}

std::wstring textOf(const wchar_t* text) {
    // Building a wstring from a null pointer is undefined, so null becomes the empty text.
    return text ? std::wstring(text) : std::wstring();
}

// ["name",...] with the names escaped; the empty text for no names.
std::wstring arrayText(const std::vector<std::wstring>& names) {
    std::wstring text = L"[";
    for (const std::wstring& name : names)
        text += L"\"" + JsonHelper::escapeString(name) + L"\",";
    // Removes the last comma, or the opening bracket when there were no names. For a and b the
    // text ["a","b", becomes ["a","b" and then gets its bracket; for no names it becomes empty and
    // stays so.
    text.pop_back();
    if (!text.empty())
        text += L"]";
    return text;
}

}  // namespace

// Registration needs a shared pointer to the model, so it happens here and not in the constructor.
// Running out of memory is the one failure passed to the caller.
std::shared_ptr<Application> Application::create(
    MetaDataIF* metaData, const std::shared_ptr<DriverInfo>& driverInfo,
    const std::shared_ptr<MetaDataAdapter>& adapter,
    const std::shared_ptr<ApplicationRegistry>& registry) {
    std::shared_ptr<Application> model;
    try {
        model.reset(new Application(metaData, driverInfo, adapter));
        model->self_ = model;
        if (registry) {
            // registry_ is set only after add() succeeds. If add() throws, the model is still
            // returned, but unregistered, and its destructor will not try to remove it.
            model->id_ = registry->add(model, -1);
            model->registry_ = registry;
        }
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
    }
    return model;
}

Application::Application(MetaDataIF* metaData, std::shared_ptr<DriverInfo> driverInfo,
                         std::shared_ptr<MetaDataAdapter> adapter)
    : adapter_(std::move(adapter)), metaData_(metaData), driverInfo_(std::move(driverInfo)) {}

Application::~Application() {
    quietly([&] {
        // The cached items go back through the database, so the metadata object, held as a plain
        // pointer, must outlive the model.
        clearCache();
        if (registry_)
            registry_->remove(id_);
        for (const auto& registry : extraRegistries_)
            registry->remove(id_);
    });
}

// Observers get onModelUpdate first and then, unless notifications are suspended, onValueChanged.
// An observer that throws ends the whole round.
void Application::notifyObservers() {
    quietly([&] {
        // The loop runs over a copy, so an observer may add or clear observers during its callback
        // without breaking the iteration.
        const std::vector<std::weak_ptr<Coordinator>> observers = observers_;
        for (const auto& observer : observers) {
            if (auto coordinator = observer.lock())
                coordinator->onModelUpdate();
        }
        notifyChanged();
    });
}

void Application::notifyChanged() {
    if (suspended_)
        return;
    quietly([&] {
        const std::vector<std::weak_ptr<Coordinator>> observers = observers_;
        for (const auto& observer : observers) {
            if (auto coordinator = observer.lock())
                coordinator->onValueChanged();
        }
    });
}

// Also forgets the observers and the initial values, so restoreDefaults and reapply have nothing
// to work on until features are watched again.
void Application::clearCache() {
    quietly([&] {
        observers_.clear();
        initialValues_.clear();
        releaseCache();
    });
}

bool Application::setValue(const std::wstring& name, const std::wstring& value, bool broadcast) {
    bool written = false;
    quietly([&] {
        // When the adapter knows the name but refuses the value, the else branch still offers it
        // to the database.
        if (isGuiFeature(name) && adapter_->setValue(name, value))
            written = true;
        else if (CapsDBIF* database = caps())
            written = database->setItemCurrentValue(name.c_str(), value.c_str(), 0);
        if (written)
            markAllForRefresh();
        // Runs even if nothing was written, so the observers are notified in both cases. The
        // marking above comes first because the observers may read values at once.
        refresh(true, false);
        if (written && broadcast)
            broadcastMain(true);
    });
    return written;
}

// Offers each value to the adapter and collects those it does not take. With A taken by the
// adapter and B not, the database gets only B, or both A and B when all is true. Observers and
// registries are not notified here; that is left to the caller.
void Application::setValues(const Values& values, bool all) {
    quietly([&] {
        Values database;
        for (const auto& value : values) {
            if (!isGuiFeature(value.first) || !adapter_->setValue(value.first, value.second))
                database.insert(value);
        }
        if (CapsDBIF* client = caps())
            client->setMultiItemCurrentValue(
                MetaDataAdapter::objectText(all ? values : database).c_str());
        markAllForRefresh();
    });
}

void Application::resetValues(const std::vector<std::wstring>& names) {
    quietly([&] {
        std::vector<std::wstring> sorted = names;
        // set_difference needs both ranges sorted by the same order, so the adapter must return
        // its feature names sorted by Utf16::Less. For names C, A, B and the feature B, the
        // database is asked to reset A and C.
        std::sort(sorted.begin(), sorted.end(), Utf16::Less());
        std::vector<std::wstring> features =
            adapter_ ? adapter_->getFeatureNames() : std::vector<std::wstring>();
        std::vector<std::wstring> plain;
        std::set_difference(sorted.begin(), sorted.end(), features.begin(), features.end(),
                            std::back_inserter(plain), Utf16::Less());
        if (CapsDBIF* client = caps())
            client->resetMultiItemCurrentValue(arrayText(plain).c_str());
        if (adapter_)
            adapter_->filterNames(names);
        markAllForRefresh();
    });
}

// Looks in the cache, then in the adapter, then in the database. A database item belongs to the
// cache, so the returned pointer is good only until the cache is released, which can happen on the
// next lookup of a stale model. Adapter items are not cached here.
const CDB_Item_S* Application::getItemInfo(const std::wstring& name) {
    const CDB_Item_S* found = nullptr;
    quietly([&] {
        dropStaleCache();
        auto cached = items_.find(name);
        if (cached != items_.end()) {
            found = cached->second;
            return;
        }
        if (isGuiFeature(name))
            found = adapter_->getDetail(name);
        if (!found) {
            CapsDBIF* client = caps();
            if (CDB_Item_S* item = client ? client->getItem(name.c_str()) : nullptr) {
                items_[name] = item;
                found = item;
            }
        }
    });
    stale_ = false;
    return found;
}

// absent tells a missing value from an empty one, since both give an empty text.
OptionalValue Application::getValue(const std::wstring& name) {
    OptionalValue result;
    quietly([&] {
        dropStaleCache();
        auto cached = items_.find(name);
        if (cached != items_.end()) {
            result.value = textOf(cached->second->currentValue);
            result.absent = cached->second->currentValue == nullptr;
            return;
        }
        if (isGuiFeature(name)) {
            if (const CDB_Item_S* detail = adapter_->getDetail(name)) {
                result.value = textOf(detail->currentValue);
                result.absent = detail->currentValue == nullptr;
            }
        }
        CapsDBIF* client = caps();
        // An adapter value that is empty counts as no answer, and the database then decides both
        // the text and absent. Without a database the adapter's result stands.
        if (!result.value.empty() || !client)
            return;
        wchar_t* text = client->getItemCurrentValue(name.c_str());
        result.absent = text == nullptr;
        if (text) {
            // The text is copied before it is handed back to the database.
            result.value = text;
            client->releaseStream(text);
        }
    });
    stale_ = false;
    return result;
}

std::wstring Application::getModelName() {
    try {
        CapsDBIF* client = caps();
        return textOf(client ? client->getModelName() : nullptr);
    } catch (...) {
        return std::wstring();
    }
}

std::vector<std::wstring> Application::getFeatureNames() {
    return names(featureNames_, false);
}

std::vector<std::wstring> Application::getOptionNames() {
    return names(optionNames_, true);
}

int32_t Application::updateNow() {
    int32_t status = 0;
    quietly([&] {
        CapsDBIF* client = caps();
        status = client ? client->doUpdateNow() : 0;
        // Without a main registry nothing is marked here; extra registries hear of the update
        // through the refresh below.
        if (registry_)
            markAllForRefresh();
        refresh(true, true);
        broadcastMain(true);
    });
    return status;
}

// Resets the watched names to the database's defaults, whereas reapply writes back the values they
// had when first watched.
void Application::restoreDefaults() {
    quietly([&] {
        std::vector<std::wstring> watched;
        for (const auto& value : initialValues_)
            watched.push_back(value.first);
        resetValues(watched);
        if (adapter_)
            adapter_->refresh(guiFeatures_);
        refresh(true, true);
        broadcastMain(false);
    });
}

void Application::reapply() {
    quietly([&] {
        // Passing true sends every initial value to the database, including those the adapter
        // accepted.
        setValues(initialValues_, true);
        broadcastMain(false);
    });
}

// The adapter reloads before the observers are called, so they see the new values. Propagation
// reaches only the extra registries; callers inform the main one through broadcastMain.
void Application::refresh(bool propagate, bool reload) {
    quietly([&] {
        if (reload && adapter_)
            adapter_->refresh(guiFeatures_);
        notifyChanged();
        if (propagate) {
            for (const auto& registry : extraRegistries_)
                registry->broadcast(id_, reload);
        }
    });
}

void Application::broadcast() {
    quietly([&] { broadcastMain(true); });
}

void Application::commitStrings(bool broadcast) {
    quietly([&] {
        if (adapter_)
            adapter_->commitValues(guiFeatures_);
        if (broadcast)
            broadcastMain(false);
    });
}

void Application::addObserver(const std::weak_ptr<Coordinator>& observer) {
    // An observer added twice is kept twice and called twice per notification.
    quietly([&] {
        if (!observer.expired())
            observers_.push_back(observer);
    });
}

void Application::watchFeature(const std::wstring& name, bool gui) {
    quietly([&] {
        // The adapter learns the name before the lookup below, so that the lookup can already be
        // answered by it.
        if (gui) {
            guiFeatures_.push_back(name);
            if (adapter_)
                adapter_->addFeature(name);
        }
        // The first value seen is kept: watching a name again later does not replace it with the
        // current one.
        if (initialValues_.count(name))
            return;
        if (const CDB_Item_S* item = getItemInfo(name))
            initialValues_[name] = textOf(item->currentValue);
    });
}

std::pair<int32_t, int32_t> Application::getPaperSize(const std::wstring& paper, int32_t unit) {
    std::pair<int32_t, int32_t> size{0, 0};
    quietly([&] {
        PaperDB* papers = metaData_ ? metaData_->getPaperDB() : nullptr;
        if (!papers)
            return;
        std::wstring table;
        const wchar_t* selector = papers->getSelector();
        // The selector names a setting whose current value picks the paper table. If there is no
        // selector or no value, the table name stays empty. A failed size lookup leaves the result
        // at 0 by 0.
        if (selector && *selector) {
            const CDB_Item_S* item = getItemInfo(selector);
            if (item && item->currentValue)
                table = item->currentValue;
        }
        int32_t measured[2] = {0, 0};
        if (papers->getPaperSize(measured, table.c_str(), paper.c_str(), unit, -1, -1))
            size = {measured[0], measured[1]};
    });
    return size;
}

void Application::setNotifySuspended(bool suspended) {
    suspended_ = suspended;
}

// An extra registry takes the model under the id it already has, and broadcasts and removal use
// that same id. The main registry, which assigns the id, should therefore be set first.
void Application::registerWith(const std::shared_ptr<ApplicationRegistry>& registry) {
    if (!registry)
        return;
    quietly([&] {
        extraRegistries_.push_back(registry);
        registry->add(self_.lock(), id_);
    });
}

// A null registry stops the main broadcasts and leaves the id unchanged.
void Application::setRegistry(const std::shared_ptr<ApplicationRegistry>& registry) {
    quietly([&] {
        registry_ = registry;
        if (registry)
            id_ = registry->add(self_.lock(), -1);
    });
}

void Application::markAllForRefresh() {
    quietly([&] {
        // The main registry does the marking alone; the extra ones are used only when there is no
        // main one.
        if (registry_) {
            registry_->markAllForRefresh();
            return;
        }
        for (const auto& registry : extraRegistries_)
            registry->markAllForRefresh();
    });
}

CapsDBIF* Application::caps() const {
    return metaData_ ? metaData_->getCapsDB() : nullptr;
}

bool Application::isGuiFeature(const std::wstring& name) const {
    // True implies that adapter_ is set, which is why callers use it without another check.
    return adapter_ && adapter_->hasFeature(name);
}

void Application::dropStaleCache() {
    // Marking a model stale releases nothing by itself; the items go at the next lookup, which
    // then clears the flag.
    if (stale_)
        releaseCache();
}

void Application::releaseCache() {
    CapsDBIF* client = caps();
    std::map<std::wstring, CDB_Item_S*> items;
    // The member map is emptied before anything is released, so if a release throws, no item can
    // be handed back a second time.
    items.swap(items_);
    for (const auto& item : items) {
        if (client)
            client->releaseList(item.second);
    }
}

// Both name lists belong to one model, so a change of model name empties them and names() loads
// them again.
void Application::syncModelName() {
    const std::wstring name = getModelName();
    if (name == modelName_)
        return;
    modelName_ = name;
    featureNames_.clear();
    optionNames_.clear();
}

std::vector<std::wstring> Application::names(std::vector<std::wstring>& cache, bool options) {
    try {
        syncModelName();
        CapsDBIF* client = caps();
        // An empty list counts as not loaded, so the database is asked again on the next call.
        // Entries without a name are skipped.
        if (cache.empty() && client) {
            const CDB_Name_S* chain =
                options ? client->getOptionNameList() : client->getFeatureNameList();
            for (; chain; chain = chain->next) {
                if (chain->name)
                    cache.push_back(chain->name);
            }
        }
    } catch (...) {
    }
    return cache;
}

// Not guarded itself: an exception from the registry ends the calling operation, so call it inside
// quietly.
void Application::broadcastMain(bool reload) {
    if (registry_)
        registry_->broadcast(id_, reload);
}
