// The text watermarks: a text with its font, style, colour, frame, angle, density, position and
// printing switches. Factory entries whose font the screen cannot show get the dialog face.
#pragma once

#include <memory>

#include "hook/plugin/pdl/qivs/interface/EntryStore.h"

class FontEnumerator;

class WatermarkStore : public EntryStore {
  public:
    // Loaded from the lists of "watermark"; empty without a storage or a wording database.
    static std::shared_ptr<WatermarkStore> create(const std::shared_ptr<LocalStorage>& storage,
                                                  LangDB* langDB);
    WatermarkStore(std::shared_ptr<EntryListStorage> lists, LangDB* langDB);
    ~WatermarkStore() override;

    void load() override;

  protected:
    void checkValue(const EntryMap& values, EntryCheckResult& result) override;
    void finishEntry(EntryMap& entry) override;

  private:
    // The screen's faces, enumerated once for the preset entries of one load.
    const FontEnumerator* screenFonts();

    std::unique_ptr<FontEnumerator> fonts_;
};
