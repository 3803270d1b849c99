// The description of one model's printer picture: the entry documents and images of its group
// in the printer-picture archive, and the five tray pictures of the driver data archive.
#pragma once

#include <json/value.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "driver/ui/mono/gui/dll/machineimage/PictureTypes.h"

class LocalStorage;

struct PositionListEntry {
    std::wstring condition;
    POINT position{};
};

struct InputArrowPosition {
    int32_t x = 0;
    int32_t y = 0;
    bool pointer = false;
    std::wstring tipSide;
};

struct OutputArrow {
    POINT position{};
    std::wstring direction;
    std::wstring condition;
};

class MachineImageModel {
  public:
    // Throws BadAllocation when an entry document of the group is not JSON.
    static std::shared_ptr<MachineImageModel> create(std::shared_ptr<LocalStorage> settings,
                                                     std::shared_ptr<LocalStorage> pictures,
                                                     const std::wstring& modelName);

    // True when the group gave entries.
    bool load();

    // "all_option_type" selects every entry.
    std::vector<std::wstring> getOptionNames(const std::wstring& kind) const;
    std::wstring getBaseMachineName() const;
    const Json::Value* findEntry(const std::wstring& name) const;
    bool getOffset(const std::wstring& name, POINT& offset) const;
    std::vector<std::wstring> getInsideOptions(const std::wstring& name) const;
    std::vector<PositionListEntry> getPositionList(const std::wstring& name) const;
    bool getImage(const std::wstring& name, ImageBytes& image) const;
    std::vector<std::wstring> getTrayNames(const std::wstring& name) const;
    bool getTraySquare(const std::wstring& name, const std::wstring& tray, POINT& leftTop,
                       POINT& rightBottom) const;
    bool getOutputArrow(const std::wstring& name, const std::wstring& tray,
                        OutputArrow& arrow) const;
    bool getInputArrows(const std::wstring& name, const std::wstring& tray,
                        std::vector<InputArrowPosition>& arrows) const;
    // The role's image, empty when the driver archive has none.
    ImageBytes getTrayPicture(const std::wstring& role) const;

    MachineImageModel(std::shared_ptr<LocalStorage> settings,
                      std::shared_ptr<LocalStorage> pictures, std::wstring modelName);

  private:
    using Entry = std::pair<std::shared_ptr<Json::Value>, ImageBytes>;

    void loadTrayPictures();
    std::wstring findModelGroup() const;
    void loadGroup(const std::wstring& group);
    void readEntry(const std::wstring& group, const std::wstring& entryName);
    const Entry* entryNamed(const std::wstring& name) const;
    // The array at the path of the entry, an empty one when it has none.
    const Json::Value& arrayOf(const std::wstring& name, const std::wstring& path) const;
    // The "trayinfo" elements of the entry that show the tray.
    std::vector<const Json::Value*> traysNamed(const std::wstring& name,
                                               const std::wstring& tray) const;

    std::vector<Entry> entries_;
    std::vector<std::pair<std::wstring, ImageBytes>> trayPictures_;
    std::wstring modelName_;
    std::shared_ptr<LocalStorage> settings_;
    std::shared_ptr<LocalStorage> pictures_;
};
