// The overlays: an overlay file (".qpo") with two printing switches.
#pragma once

#include <memory>

#include "hook/plugin/pdl/qivs/interface/EntryStore.h"

class OverlayWatermarkStore : public EntryStore {
  public:
    // Loaded from the lists of "overlaywatermark"; empty without a storage or a wording database.
    static std::shared_ptr<OverlayWatermarkStore> create(
        const std::shared_ptr<LocalStorage>& storage, LangDB* langDB);
    OverlayWatermarkStore(std::shared_ptr<EntryListStorage> lists, LangDB* langDB);

  protected:
    void checkValue(const EntryMap& values, EntryCheckResult& result) override;
};
