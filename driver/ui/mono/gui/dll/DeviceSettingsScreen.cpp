/*
 * Generates a settings page from the capability database: each visible pick-one option becomes a
 * check box or a combo box in a JSON layout text, which the layout repository loads and builds.
 * populate runs the steps in order, because the group box and the optional extended layout below
 * it depend on the last row the option modules reached. After each message the screen compares the
 * settings model's name with the one it was built for, and rebuilds itself when they differ.
 */
#include "driver/ui/mono/gui/dll/DeviceSettingsScreen.h"

#include <cstdio>

#include "common/foundation/StringUtil.h"
#include "common/include/CdbRecords.h"
#include "common/script/LayoutRepository.h"
#include "driver/ui/mono/gui/dll/Application.h"
#include "driver/ui/mono/gui/dll/DialogUnits.h"
#include "driver/ui/mono/gui/dll/controls/GuiContainer.h"

namespace {

constexpr int32_t kFirstRow = 4;
constexpr int32_t kCheckBoxRow = 28;
constexpr int32_t kComboBoxRow = 41;
constexpr int32_t kColumnLeft = 25;
constexpr int32_t kGroupMargin = 28;

// The text as the body of a JSON string: quotes, backslashes and control characters escaped.
std::string jsonString(const std::wstring& text) {
    std::string out;
    // Works on UTF-8 bytes. The cast to unsigned matters where char is signed: bytes of multi-byte
    // characters would be negative there and be escaped as control characters.
    for (char c : StringUtil::wideToUtf8(text)) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\u%04x", static_cast<unsigned>(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

// The kind test is also what permits the caller to cast the item's kindRecord to CDB_PickOne_S.
bool isPickOne(const CDB_Item_S* item) {
    return item != nullptr && item->hidden == 0 && item->kind != nullptr &&
           std::wstring(item->kind) == L"pickone";
}

// Rows of two columns: a new row (y grows by the step) starts at every even index.
GeometryRecord cell(int32_t index, int32_t step, int32_t columnWidth, int32_t& y) {
    // With a step of 28, a column width of 100 and y at 4, index 0 lands at x 25, y 32, index 1 at
    // x 125, y 32, and index 2 at x 25, y 60. Each cell is 79 wide.
    const int32_t column = index % 2;
    if (column == 0)
        y += step;
    return {kColumnLeft + column * columnWidth, y, columnWidth - 21, 0, 0};
}

// The built-in items join the layout's container, which then builds its components.
void startBuild(Layout& layout, const std::vector<DI::InstanceItem>& items) {
    if (const std::shared_ptr<DIContainer>& container = layout.getContainer()) {
        for (const DI::InstanceItem& item : items)
            container->addInstance(item);
        container->startBuild();
    }
}

}  // namespace

DeviceSettingsScreen::DeviceSettingsScreen(const ScreenEnvironment& environment,
                                           const GeometryRecord& area,
                                           const std::weak_ptr<Screen>& host,
                                           std::shared_ptr<ControlIdPool> ids,
                                           std::wstring extendedLayoutName)
    : SubScreen(environment, area, host, std::move(ids), FrameEdge, true),
      extendedLayoutName_(std::move(extendedLayoutName)) {}

DeviceSettingsScreen::~DeviceSettingsScreen() = default;

bool DeviceSettingsScreen::handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                         LRESULT& result) {
    const bool handled = Screen::handleMessage(window, message, wParam, lParam, result);
    // The check follows the base class's handling and cannot change its answer; an exception must
    // not travel from a message handler into the system's dispatch code.
    try {
        checkModelChange();
    } catch (...) {
    }
    return handled;
}

void DeviceSettingsScreen::checkModelChange() {
    // A change met while busy is not lost: modelName_ keeps the old name, so a later message still
    // finds the difference.
    if (busy || !settingsModel)
        return;
    const std::wstring model = settingsModel->getModelName();
    if (model == modelName_)
        return;
    // Stored before the rebuild, so that a message handled during it sees equal names and does not
    // start another.
    modelName_ = model;
    if (std::shared_ptr<Layout> extended = extendedLayout_.lock()) {
        if (extended->getContainer())
            extended->getContainer()->finishBuild();
    }
    extendedLayout_.reset();
    rebuild();
}

// The comparison is case-sensitive, and a single other choice is enough to refuse: on, off and
// auto make a combo box. An empty list counts as on/off.
bool DeviceSettingsScreen::isOnOffChoice(const CDB_PickOne_S* first) {
    for (const CDB_PickOne_S* choice = first; choice != nullptr; choice = choice->next) {
        const std::wstring choiceName = choice->name ? choice->name : L"";
        if (choiceName != L"on" && choiceName != L"off")
            return false;
    }
    return true;
}

void DeviceSettingsScreen::appendModuleText(std::string& text, const std::wstring& typeName,
                                            const std::wstring& moduleName,
                                            const GeometryRecord& rect,
                                            const std::string& innerModules) {
    if (!text.empty())
        text += ",";
    // The type and module names are escaped here, whereas innerModules is inserted as it stands
    // and must already be valid JSON, objects separated by commas.
    text += "{\"type\":\"" + jsonString(typeName) + "\",\"name\":\"" + jsonString(moduleName) +
            "\",\"params\":{\"x\":" + std::to_string(rect.x) + ",\"y\":" + std::to_string(rect.y) +
            ",\"width\":" + std::to_string(rect.width) +
            ",\"height\":" + std::to_string(rect.height) + "}";
    if (!innerModules.empty())
        text += ",\"modules\":[" + innerModules + "]";
    text += "}";
}

// Check boxes first, in rows 28 apart, then combo boxes in rows 41 apart; y ends at the last
// row.
std::string DeviceSettingsScreen::writeOptionModules(int32_t& y) {
    const int32_t columnWidth = (unitArea().width - 32) / 2;
    std::string modules;
    // Combo boxes are held back until the check boxes are placed, as both kinds advance the same y
    // with different steps.
    std::vector<std::wstring> comboBoxes;
    int32_t checkBoxes = 0;
    for (const std::wstring& option : settingsModel->getOptionNames()) {
        const CDB_Item_S* item = settingsModel->getItemInfo(option);
        if (!isPickOne(item))
            continue;
        if (!isOnOffChoice(static_cast<const CDB_PickOne_S*>(item->kindRecord))) {
            comboBoxes.push_back(item->name ? item->name : option);
            continue;
        }
        appendModuleText(modules, L"Gui::CheckBox::Feature", option,
                         cell(checkBoxes++, kCheckBoxRow, columnWidth, y), "");
    }
    // Indexes restart at 0, so the first combo box opens a new row even beside a half-filled one:
    // three check boxes leave y at 60, and the first combo box goes to 101.
    for (size_t j = 0; j < comboBoxes.size(); ++j)
        appendModuleText(modules, L"Gui::ComboBox::Feature", comboBoxes[j],
                         cell(static_cast<int32_t>(j), kComboBoxRow, columnWidth, y), "");
    return modules;
}

void DeviceSettingsScreen::populate(const std::vector<DI::InstanceItem>& items) {
    if (!settingsModel)
        return;
    // Recorded here as well, so the first message after a build does not cause a second one.
    modelName_ = settingsModel->getModelName();
    int32_t y = kFirstRow;
    const std::string modules = writeOptionModules(y);
    std::string group;
    // The group starts at 4 and is y + 28 high: with y at 101 it is 129 high and ends at 133. Its
    // height is known only once the modules are written.
    appendModuleText(group, L"Gui::GroupBox", L"options",
                     {kFirstRow, kFirstRow, unitArea().width - kGroupMargin, y + kGroupMargin, 0},
                     modules);
    description_ = "{\"type\":\"Screen::SubScreen\",\"modules\":[" + group + "]}";
    buildDescription(items);
    if (!extendedLayoutName_.empty())
        addExtendedLayout(items, y);
}

void DeviceSettingsScreen::buildDescription(const std::vector<DI::InstanceItem>& items) {
    std::shared_ptr<LayoutRepository> repository = layouts.lock();
    if (!repository)
        return;
    // Rebuilding comes through here again under the same name, so the previous layout is dropped
    // first.
    repository->remove(name);
    std::shared_ptr<Layout> built = repository->loadFromText(name, description_, L"");
    layout = built;
    if (!built)
        return;
    startBuild(*built, items);
    // The component named like the layout itself serves as the root that addExtendedLayout later
    // extends.
    rootComponent = std::static_pointer_cast<GuiComponent>(built->getComponent(name));
}

// Below the group box, which ends at y + 32.
void DeviceSettingsScreen::addExtendedLayout(const std::vector<DI::InstanceItem>& items,
                                             int32_t y) {
    std::shared_ptr<LayoutRepository> repository = layouts.lock();
    std::shared_ptr<Layout> extended = repository ? repository->load(extendedLayoutName_) : nullptr;
    // Kept so that checkModelChange can finish this layout's container before the next rebuild,
    // even when the part below finds no place.
    extendedLayout_ = extended;
    if (!extended)
        return;
    startBuild(*extended, items);
    auto part = std::static_pointer_cast<GuiComponent>(extended->getComponent(extendedLayoutName_));
    auto root = std::dynamic_pointer_cast<GuiContainer>(rootComponent);
    if (!part || !root)
        return;
    // A relative move, so the part's own position in its layout remains as an extra offset; y is
    // scaled first because it counts in layout units.
    part->moveBy(0, DialogUnits::scaleY(y + 32));
    root->addChild(part);
}
