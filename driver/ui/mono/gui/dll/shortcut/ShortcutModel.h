// The property sheet's saved settings sets ("shortcuts"): named snapshots of a fixed list of
// features, kept as documents of "gui/shortcut" in the sheet's storage. The model knows which
// set the settings match (else "untitled"), applies and creates sets, imports and exports them
// as JSON files, and holds the management dialog's edits in the loaded documents until store;
// roll-back undoes only imports and pending deletions. Coordinators learn of changes by
// polling their change bits.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/foundation/RandomId.h"
#include "driver/ui/mono/gui/dll/IdPool.h"

class Application;
class Coordinator;
class LocalStorage;
class MetaDataIF;

class ShortcutModel {
  public:
    enum CurrentKind : int32_t { Default = 0, Named = 1, Untitled = 2 };
    enum Change : uint32_t { TextsChanged = 1, ListChanged = 2 };

    // Empty when preparing the store or reading the settings failed; allocation failures
    // propagate.
    static std::shared_ptr<ShortcutModel> create(const std::shared_ptr<Application>& settings,
                                                 const std::shared_ptr<LocalStorage>& storage,
                                                 MetaDataIF* metaData);
    virtual ~ShortcutModel();
    ShortcutModel(const ShortcutModel&) = delete;
    ShortcutModel& operator=(const ShortcutModel&) = delete;

    std::wstring getCurrentName();
    // Applies the set and tells the sheet's other pages.
    void setCurrent(const std::wstring& id);
    CurrentKind getCurrentKind() const { return currentKind_; }

    // Unless storedOnly, "default" first and, while the settings are untitled, "untitled" last.
    std::vector<std::wstring> getNames(bool storedOnly);
    void setNames(const std::vector<std::wstring>& ids);
    // The factory sets the user did not delete, in factory order.
    std::vector<std::wstring> getFactoryNames();
    std::vector<std::wstring> getFeatures();
    // The set's value, else the feature's default; "@default" counts as no value.
    std::wstring getSettingValue(const std::wstring& id, const std::wstring& feature);

    // key "name", "comment" or "bmp_name"; translated names come from the "_id" wording.
    std::wstring getText(const std::wstring& id, const std::wstring& key, bool translate);
    void setText(const std::wstring& id, const std::wstring& key, const std::wstring& text);
    void clearIconName(const std::wstring& id);

    // The set's features that did not take on the current printer model.
    std::vector<std::wstring> getUnavailableFeatures(const std::wstring& id);
    void setUnavailableFeatures(const std::wstring& id, const std::vector<std::wstring>& features);

    // The new set's id; its document is written by the next store.
    std::wstring createFromCurrent(const std::wstring& name, const std::wstring& comment);
    // Built-in sets are refused; the files go at the next store.
    void remove(const std::wstring& id);
    // The new id, "\SyntaxError", "\SemanticsError" or empty for no path.
    std::wstring importFile(const std::wstring& path);
    // 0 an id, 1 "\SemanticsError", 2 "\SyntaxError", 3 nothing imported.
    static int32_t importResultKind(const std::wstring& result);
    bool exportFile(const std::wstring& id, const std::wstring& path);

    void store();
    void rollBack();

    int32_t subscribe();
    void unsubscribe(int32_t id);
    // The pending change bits, which are then cleared; 0 while another subscriber is exclusive.
    uint32_t takeChanges(int32_t id);
    void setExclusiveSubscriber(int32_t id);

    void publishCurrentName(const std::wstring& id);
    void publishNameList();
    const std::shared_ptr<LocalStorage>& getLocalStorage() const { return storage_; }

    // Turns the settings untitled when a stored feature differs from the current set.
    void checkModified();

  private:
    class UpdateNotifier;

    ShortcutModel(std::shared_ptr<Application> settings, std::shared_ptr<LocalStorage> storage,
                  MetaDataIF* metaData);

    void prepareStore();
    void writeBuiltInDocument(const std::wstring& id);
    void initialize();
    void dropOutdatedFactoryCopies();
    void takeInitialSet();
    void apply(const std::wstring& id);
    std::vector<std::wstring> getStoredFeatures(const std::wstring& id);
    void becomeUntitled();
    static CurrentKind kindOf(const std::wstring& id);
    std::wstring newId();
    std::wstring importedName(const std::wstring& id);
    void removeSetFiles(const std::wstring& id);
    void writeStoredList(const std::vector<std::wstring>& ids);
    void markChanged(uint32_t bits);
    std::wstring displayName(const std::wstring& id) { return getText(id, L"name", true); }

    MetaDataIF* metaData_;
    std::shared_ptr<Application> settings_;
    std::shared_ptr<LocalStorage> storage_;
    std::shared_ptr<Coordinator> notifier_;
    IdPool subscriberIds_;
    CurrentKind currentKind_ = Named;
    std::map<int32_t, uint32_t> subscribers_;
    int32_t exclusiveSubscriber_ = -1;
    std::vector<std::wstring> pendingDeletions_;
    std::vector<std::wstring> createdSinceStore_;
    RandomId random_;
    // Set while a set is being applied: the values pass through states that match no set.
    bool applying_ = false;
};
