/*
 * Turns the current settings into a painted printer picture. A value change makes refresh take a
 * new snapshot of feature values, tray roles and model name, keeping the one before it, and the
 * image box is invalidated when the two differ. execute later paints from that snapshot and does
 * not read the settings again. The part tree depends on the model name alone, so a change of
 * values repaints the existing tree with the new values.
 */
#include "driver/ui/mono/gui/dll/machineimage/MachineImageCoordinator.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

#include "common/include/CdbRecords.h"
#include "common/script/SharedChecked.h"
#include "driver/ui/mono/gui/dll/Application.h"
#include "driver/ui/mono/gui/dll/controls/ImageBoxComponent.h"
#include "driver/ui/mono/gui/dll/coordinators/TableModel.h"
#include "driver/ui/mono/gui/dll/machineimage/MachineBasePart.h"
#include "driver/ui/mono/gui/dll/machineimage/MachineImage.h"

std::shared_ptr<MachineImageCoordinator> MachineImageCoordinator::create(
    const std::wstring& name, const std::shared_ptr<Application>& model, HWND window,
    std::shared_ptr<LocalStorage> settings, std::shared_ptr<LocalStorage> pictures,
    bool displaySelectedTray) {
    // The constructor is protected, so the object is made with new here and not with make_shared.
    auto coordinator = makeSharedChecked(new MachineImageCoordinator(
        name, model, window, std::move(settings), std::move(pictures), displaySelectedTray));
    // Attaching comes after a successful initialize, so a coordinator that failed to initialise is
    // never attached.
    if (!coordinator->initialize())
        throw std::runtime_error("Initialize faled : MachineImageCoordinator");
    coordinator->attach();
    return coordinator;
}

MachineImageCoordinator::MachineImageCoordinator(const std::wstring& name,
                                                 const std::shared_ptr<Application>& model,
                                                 HWND window,
                                                 std::shared_ptr<LocalStorage> settings,
                                                 std::shared_ptr<LocalStorage> pictures,
                                                 bool displaySelectedTray)
    : ImageCoordinator(name, model, window, L"", L""),
      settings_(std::move(settings)),
      pictures_(std::move(pictures)),
      displaySelectedTray_(displaySelectedTray) {}

MachineImageCoordinator::~MachineImageCoordinator() = default;

std::wstring MachineImageCoordinator::getFeatureValue(const std::wstring& name) {
    const CDB_Item_S* item = model() ? model()->getItemInfo(name) : nullptr;
    if (item == nullptr || item->currentValue == nullptr)
        return std::wstring();
    return item->currentValue;
}

// Appends a role to the tray's list unless it is there already. Roles stay in the order in which
// they were added, and an unset tray or role leaves the map untouched, so no entry with an empty
// tray name arises.
void MachineImageCoordinator::addTrayRole(TrayRoles& roles, const std::wstring& tray,
                                          const std::wstring& role) const {
    if (tray.empty() || role.empty())
        return;
    std::vector<std::wstring>& list = roles[tray];
    if (std::find(list.begin(), list.end(), role) == list.end())
        list.push_back(role);
}

// Maps each used tray to the roles it plays. With slip sheets and the back cover off, standard
// pages, the front cover and one chapter all from "tray1" give "tray1" the list
// standard_inputtray, frontcover_inputtray, chapterpages_inputtray.
TrayRoles MachineImageCoordinator::collectTrayRoles() {
    TrayRoles roles;
    // With slip sheets on, the transparency tray takes the standard role and the standard pages'
    // tray is not consulted.
    if (isOn(L"slipsheet")) {
        addTrayRole(roles, getFeatureValue(L"transparency_inputtray"), L"standard_inputtray");
        addTrayRole(roles, getFeatureValue(L"slipsheet_inputtray"), L"slipsheet_inputtray");
    } else {
        addTrayRole(roles, getFeatureValue(L"standardpages_inputtray"), L"standard_inputtray");
    }
    addTrayRole(roles, getFeatureValue(L"outputtray"), L"outputtray");
    if (isOn(L"frontcover"))
        addTrayRole(roles, getFeatureValue(L"frontcover_inputtray"), L"frontcover_inputtray");
    if (isOn(L"backcover"))
        addTrayRole(roles, getFeatureValue(L"backcover_inputtray"), L"backcover_inputtray");
    const std::wstring chapters = getFeatureValue(L"chapterpages_setting");
    if (isOn(L"chapterpages") && !chapters.empty()) {
        // The chapter setting is a table in text form with one tray per row; several chapters from
        // the same tray still add the role once, because addTrayRole drops repeats.
        TableModel table({L"page", L"mode", L"tray"}, INT32_MAX, 0);
        table.setText(chapters);
        for (const std::wstring& tray : table.getColumnValues(L"tray"))
            addTrayRole(roles, tray, L"chapterpages_inputtray");
    }
    return roles;
}

std::shared_ptr<MachineImage> MachineImageCoordinator::createImage(const std::wstring& modelName) {
    if (modelName.empty())
        return nullptr;
    return MachineImage::create(settings_, pictures_, modelName);
}

// Needs a model, which refresh checks beforehand. A described option without a current value is
// stored as an empty string, while an option without a description gets no entry.
FeatureValues MachineImageCoordinator::readFeatureValues() {
    FeatureValues values;
    for (const std::wstring& name : model()->getOptionNames())
        if (const CDB_Item_S* item = model()->getItemInfo(name))
            values[name] = item->currentValue ? item->currentValue : L"";
    return values;
}

void MachineImageCoordinator::refresh() {
    if (!model())
        return;
    // The values are read before any member is moved, so an exception during the reading leaves
    // the old snapshot whole.
    FeatureValues values = readFeatureValues();
    previousValues_ = std::move(values_);
    values_ = std::move(values);
    previousTrayRoles_ = std::move(trayRoles_);
    trayRoles_ = collectTrayRoles();
    previousModelName_ = modelName_;
    modelName_ = model()->getModelName();
    // Rebuilding means reading and parsing the model's description again, so it is done for a new
    // name only. The old picture is released before the new one is built.
    if (modelName_ != previousModelName_) {
        picture_.reset();
        picture_ = createImage(modelName_);
    }
}

// No exception leaves this notification; if the refresh throws, the image box is simply not
// invalidated.
void MachineImageCoordinator::onValueChanged() {
    try {
        refresh();
        if (imageBox() && hasChanged())
            imageBox()->invalidate(true);
    } catch (...) {
    }
}

bool MachineImageCoordinator::hasChanged() const {
    return modelName_ != previousModelName_ || values_ != previousValues_ ||
           trayRoles_ != previousTrayRoles_;
}

void MachineImageCoordinator::execute() {
    auto box = std::dynamic_pointer_cast<ImageBoxComponent>(imageBox());
    // The picture is missing while the model name is empty, and invalid when its machine could not
    // be built; neither has a base that paint could use.
    if (!box || !picture_ || !picture_->isValid())
        return;
    HDC target = box->getPaintDC();
    if (target == nullptr)
        return;
    const SIZE size = picture_->getSize();
    HDC memory = CreateCompatibleDC(target);
    // The bitmap is made compatible with the target and not with the memory context, because a new
    // memory context holds a monochrome bitmap and would yield a canvas without colour.
    HBITMAP canvas = memory ? CreateCompatibleBitmap(target, size.cx, size.cy) : nullptr;
    if (canvas != nullptr) {
        HGDIOBJ previous = SelectObject(memory, canvas);
        paint(memory, size);
        box->drawImage(memory, size.cx, size.cy, true);
        // GDI does not delete a bitmap that is still selected into a context, so the previous one
        // goes back in before the clean-up.
        SelectObject(memory, previous);
    }
    if (canvas != nullptr)
        DeleteObject(canvas);
    if (memory != nullptr)
        DeleteDC(memory);
}

// Relies on the validity check in execute for a base that is not null. Overlays follow only when
// the picture pass reports success and the selected trays are wanted.
void MachineImageCoordinator::paint(HDC memory, SIZE) {
    const std::shared_ptr<MachineBasePart>& base = picture_->machineBase();
    if (base->drawPictures(memory, values_) && displaySelectedTray_)
        base->drawOverlays(memory, values_, trayRoles_);
}
