// The image watermarks: a bitmap file (".bmp") with its size, position and printing switches.
#pragma once

#include <memory>

#include "hook/plugin/pdl/qivs/interface/EntryStore.h"

class ImageWatermarkStore : public EntryStore {
  public:
    // Loaded from the lists of "imagewatermark"; empty without a storage or a wording database.
    static std::shared_ptr<ImageWatermarkStore> create(const std::shared_ptr<LocalStorage>& storage,
                                                       LangDB* langDB);
    ImageWatermarkStore(std::shared_ptr<EntryListStorage> lists, LangDB* langDB);

  protected:
    void checkValue(const EntryMap& values, EntryCheckResult& result) override;
};
