// The settings model of one screen: item details and values from the capability database
// (string features through the sheet's pending texts), writes, the observers that are told to
// look again, and the registries that keep the sheet's other models in step.
//
// No operation lets an exception out except the allocation failure of create. Observers and
// registries hold the model weakly; it holds its observers weakly.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/foundation/Utf16.h"
#include "common/include/CdbRecords.h"

class ApplicationRegistry;
class CapsDBIF;
class Coordinator;
class DriverInfo;
class MetaDataAdapter;
class MetaDataIF;

// A value and whether the database had none.
struct OptionalValue {
    std::wstring value;
    bool absent = true;
};

class Application {
  public:
    using Values = std::map<std::wstring, std::wstring, Utf16::Less>;

    // Registered with the registry under a new id when one is given.
    static std::shared_ptr<Application> create(
        MetaDataIF* metaData, const std::shared_ptr<DriverInfo>& driverInfo,
        const std::shared_ptr<MetaDataAdapter>& adapter,
        const std::shared_ptr<ApplicationRegistry>& registry);
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // onModelUpdate of every live observer, then their onValueChanged unless suspended.
    virtual void notifyObservers();
    // Forgets observers, initial values and cached records.
    virtual void clearCache();
    // True when the value was taken (pending or written).
    virtual bool setValue(const std::wstring& name, const std::wstring& value, bool broadcast);
    // With all, the database receives every pair, not only those no pending text took.
    virtual void setValues(const Values& values, bool all);
    virtual void resetValues(const std::vector<std::wstring>& names);
    // Owned by the model (or the adapter, for GUI features); null for an unknown item.
    virtual const CDB_Item_S* getItemInfo(const std::wstring& name);
    virtual OptionalValue getValue(const std::wstring& name);
    virtual std::wstring getModelName();
    virtual std::vector<std::wstring> getFeatureNames();
    virtual std::vector<std::wstring> getOptionNames();
    virtual int32_t updateNow();
    virtual void restoreDefaults();
    // Every watched feature gets back the value it had when first watched.
    virtual void reapply();
    virtual void refresh(bool propagate, bool reload);
    virtual void broadcast();
    virtual void commitStrings(bool broadcast);
    virtual void addObserver(const std::weak_ptr<Coordinator>& observer);
    virtual void watchFeature(const std::wstring& name, bool gui);
    // Width and height of the paper in the unit (0 mm, 1 inch, 2 point, 3 pixel); 0 by 0 when
    // the paper database does not know it.
    virtual std::pair<int32_t, int32_t> getPaperSize(const std::wstring& paper, int32_t unit);
    virtual void setNotifySuspended(bool suspended);
    virtual void registerWith(const std::shared_ptr<ApplicationRegistry>& registry);
    // An empty registry leaves the id as it was.
    virtual void setRegistry(const std::shared_ptr<ApplicationRegistry>& registry);

    // onValueChanged of every live observer, unless suspended.
    void notifyChanged();
    void markAllForRefresh();
    void setRefreshPending() { stale_ = true; }
    bool refreshPending() const { return stale_; }
    int32_t id() const { return id_; }
    const std::vector<std::wstring>& guiFeatures() const { return guiFeatures_; }

  protected:
    Application(MetaDataIF* metaData, std::shared_ptr<DriverInfo> driverInfo,
                std::shared_ptr<MetaDataAdapter> adapter);
    // The reference the registries receive: a derived model sets it once it is shared.
    void setSelf(const std::shared_ptr<Application>& self) { self_ = self; }

  private:
    CapsDBIF* caps() const;
    bool isGuiFeature(const std::wstring& name) const;
    void dropStaleCache();
    void releaseCache();
    void syncModelName();
    std::vector<std::wstring> names(std::vector<std::wstring>& cache, bool options);
    void broadcastMain(bool reload);

    std::weak_ptr<Application> self_;
    std::map<std::wstring, CDB_Item_S*> items_;
    std::vector<std::weak_ptr<Coordinator>> observers_;
    Values initialValues_;
    std::vector<std::wstring> guiFeatures_;
    std::shared_ptr<MetaDataAdapter> adapter_;
    MetaDataIF* metaData_;
    std::shared_ptr<DriverInfo> driverInfo_;
    bool stale_ = false;
    std::wstring modelName_;
    std::vector<std::wstring> featureNames_;
    std::vector<std::wstring> optionNames_;
    int32_t id_ = -1;
    std::shared_ptr<ApplicationRegistry> registry_;
    std::vector<std::shared_ptr<ApplicationRegistry>> extraRegistries_;
    bool suspended_ = false;
};
