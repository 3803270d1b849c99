// The managed colour profiles: a profile file (".qcm") under the key "mcp_" and its name, at
// most 16 entries, presets included.
#pragma once

#include <memory>

#include "hook/plugin/pdl/qivs/interface/EntryStore.h"

class ManagedColorProfileStore : public EntryStore {
  public:
    // Loaded from the lists of "managedcolorprofile"; empty without a storage or a wording
    // database.
    static std::shared_ptr<ManagedColorProfileStore> create(
        const std::shared_ptr<LocalStorage>& storage, LangDB* langDB);
    ManagedColorProfileStore(std::shared_ptr<EntryListStorage> lists, LangDB* langDB);

  protected:
    void checkValue(const EntryMap& values, EntryCheckResult& result) override;
};
