/*
 * Reads the description of one printer model and answers the layout's questions about it. Loading
 * takes the role pictures from the settings storage, finds the model's group in the picture
 * storage, and keeps a JSON document with its image bytes for each usable entry of that group. The
 * getters then search these entries by option name, and the first entry with the name counts.
 * Missing or malformed data mostly shows up as an empty result or false, so callers decide what to
 * leave out.
 */
#include "driver/ui/mono/gui/dll/machineimage/MachineImageModel.h"

#include <algorithm>

#include "common/foundation/JsonHelper.h"
#include "common/foundation/JsonPath.h"
#include "common/foundation/LocalStorage.h"
#include "common/foundation/LocalStorageReadOnly.h"
#include "common/script/BadAllocation.h"

namespace {

// Role name and file name pairs. The role names are the keys that getTrayPicture compares with, so
// they must match those the layout asks for.
const wchar_t* const trayPictureFiles[][2] = {
    {L"outputtray", L"machineimage_outputtray.bmp"},
    {L"frontcover_inputtray", L"machineimage_frontcover_inputtray.bmp"},
    {L"backcover_inputtray", L"machineimage_backcover_inputtray.bmp"},
    {L"slipsheet_inputtray", L"machineimage_slipsheet_inputtray.bmp"},
    {L"chapterpages_inputtray", L"machineimage_chapterpages_inputtray.bmp"},
};

// A value that is not an int in range becomes 0 and does not make the whole pair fail.
int32_t intOf(const Json::Value& value) {
    return value.isInt() ? value.asInt() : 0;
}

// A pair of integers counts only with exactly two elements.
bool pointAt(const Json::Value& root, const std::wstring& path, POINT& point) {
    const Json::Value& value = JsonPath::find(root, path);
    // On failure the point is left as it was, so callers can keep a default in it. [12, "x"]
    // succeeds with (12, 0), while [12] and [1, 2, 3] fail.
    if (!value.isArray() || value.size() != 2)
        return false;
    point.x = intOf(value[0]);
    point.y = intOf(value[1]);
    return true;
}

// Elements that are not strings are skipped: ["a", 3, "b"] gives "a" and "b".
std::vector<std::wstring> stringsAt(const Json::Value& root, const std::wstring& path) {
    std::vector<std::wstring> result;
    const Json::Value& value = JsonPath::find(root, path);
    if (!value.isArray())
        return result;
    for (Json::ArrayIndex i = 0; i < value.size(); ++i)
        if (value[i].isString())
            result.push_back(JsonPath::getString(value, L".[%]", JsonPath::indexArgs(int32_t(i))));
    return result;
}

// The comparison is exact, so "Left" as well as a missing side turns into "unknown".
std::wstring normalTipSide(const std::wstring& side) {
    for (const wchar_t* known : {L"down", L"up", L"left", L"right"})
        if (side == known)
            return side;
    return L"unknown";
}

}  // namespace

// The result of load is not passed on: a model without a group or entries is still returned, and
// its empty base machine name later makes the layout fail.
std::shared_ptr<MachineImageModel> MachineImageModel::create(std::shared_ptr<LocalStorage> settings,
                                                             std::shared_ptr<LocalStorage> pictures,
                                                             const std::wstring& modelName) {
    auto model =
        std::make_shared<MachineImageModel>(std::move(settings), std::move(pictures), modelName);
    model->load();
    return model;
}

MachineImageModel::MachineImageModel(std::shared_ptr<LocalStorage> settings,
                                     std::shared_ptr<LocalStorage> pictures, std::wstring modelName)
    : modelName_(std::move(modelName)),
      settings_(std::move(settings)),
      pictures_(std::move(pictures)) {}

// Tray pictures do not depend on the group, so they are loaded even when the model is not found.
// False means that there are no entries to build from.
bool MachineImageModel::load() {
    loadTrayPictures();
    const std::wstring group = findModelGroup();
    if (group.empty())
        return false;
    loadGroup(group);
    return !entries_.empty();
}

void MachineImageModel::loadTrayPictures() {
    if (!settings_)
        return;
    for (const auto& file : trayPictureFiles) {
        ImageBytes bytes;
        // A picture that cannot be read or is empty is not stored, which getTrayPicture later
        // shows as empty bytes.
        if (settings_->readFile(bytes, L"gui/img", file[1], 0) && !bytes.empty())
            trayPictures_.emplace_back(file[0], std::move(bytes));
    }
}

// Looks for the first record whose list of names contains the model name exactly. A document like
// [{names A, B; group G1}, {names C; group G2}] gives G2 for the model C. An empty result stands
// for a missing storage, document or match.
std::wstring MachineImageModel::findModelGroup() const {
    if (!pictures_)
        return std::wstring();
    const Json::Value* info = pictures_->getDocument(L"", L"modelinfo.json");
    if (info == nullptr)
        return std::wstring();
    const uint32_t count = JsonPath::getSize(*info, L".modelinfo");
    for (uint32_t i = 0; i < count; ++i) {
        // The index fills the [%] place in both paths below, so the names and the group come from
        // the same record.
        const JsonPath::Args at = JsonPath::indexArgs(int32_t(i));
        const std::vector<std::wstring> names =
            pictures_->getStringList(L"", L"modelinfo.json", L".modelinfo.[%].modelname", at);
        if (std::find(names.begin(), names.end(), modelName_) != names.end())
            return pictures_->getString(L"", L"modelinfo.json", L".modelinfo.[%].modelgroup", at);
    }
    return std::wstring();
}

// Entries are kept in the order of the file listing, and that order decides which of several
// entries with the same option name is found.
void MachineImageModel::loadGroup(const std::wstring& group) {
    const std::shared_ptr<LocalStorage::ReadOnly> archive = pictures_->getReadOnly();
    if (!archive)
        return;
    std::vector<std::wstring> names;
    archive->listFiles(names, group + L"/bmpinfo/");
    for (const std::wstring& name : names)
        readEntry(group, name);
}

// Adds an entry only when both its description and its image can be read; otherwise the file is
// passed over and loading goes on.
void MachineImageModel::readEntry(const std::wstring& group, const std::wstring& entryName) {
    ImageBytes bytes;
    // The listed name is used with an empty folder, while the image below is looked up in the
    // group's bmpdata folder.
    if (!pictures_->readFile(bytes, L"", entryName, 0))
        return;
    std::unique_ptr<JsonHelper> parsed(JsonHelper::createFromBuffer(bytes, entryName));
    // A description that yields no parsed document ends the loading with an exception, unlike an
    // unreadable file.
    if (!parsed)
        throw BadAllocation();
    // The document is held by a shared pointer, so its address stays the same when entries_ grows.
    auto document = std::make_shared<Json::Value>(std::move(parsed->root));
    ImageBytes image;
    const std::wstring imageName = JsonPath::getString(*document, L".bmp_name");
    if (imageName.empty() || !pictures_->readFile(image, group + L"/bmpdata", imageName, 0))
        return;
    entries_.emplace_back(std::move(document), std::move(image));
}

// Returns a reference that can always be iterated: an unknown entry or a value that is not an
// array gives the shared empty array, which is static so that it outlives the call.
const Json::Value& MachineImageModel::arrayOf(const std::wstring& name,
                                              const std::wstring& path) const {
    static const Json::Value none(Json::arrayValue);
    const Json::Value* entry = findEntry(name);
    if (entry == nullptr)
        return none;
    const Json::Value& value = JsonPath::find(*entry, path);
    return value.isArray() ? value : none;
}

// The kind "all_option_type" matches every entry; any other kind has to equal the entry's
// machine_type.
std::vector<std::wstring> MachineImageModel::getOptionNames(const std::wstring& kind) const {
    std::vector<std::wstring> names;
    for (const Entry& entry : entries_)
        if (kind == L"all_option_type" ||
            JsonPath::getString(*entry.first, L".machine_type") == kind)
            names.push_back(JsonPath::getString(*entry.first, L".option_name"));
    return names;
}

// If the group describes several base machines, the first one in entry order is used.
std::wstring MachineImageModel::getBaseMachineName() const {
    const std::vector<std::wstring> names = getOptionNames(L"base_machine");
    return names.empty() ? std::wstring() : names.front();
}

// The pointer refers to an element of entries_ and is valid only as long as that vector is not
// changed.
const MachineImageModel::Entry* MachineImageModel::entryNamed(const std::wstring& name) const {
    for (const Entry& entry : entries_)
        if (JsonPath::getString(*entry.first, L".option_name") == name)
            return &entry;
    return nullptr;
}

const Json::Value* MachineImageModel::findEntry(const std::wstring& name) const {
    const Entry* entry = entryNamed(name);
    return entry ? entry->first.get() : nullptr;
}

// False covers both an unknown entry and one without a proper pair; the offset keeps its old value
// then.
bool MachineImageModel::getOffset(const std::wstring& name, POINT& offset) const {
    const Json::Value* entry = findEntry(name);
    return entry != nullptr && pointAt(*entry, L".offset", offset);
}

std::vector<std::wstring> MachineImageModel::getInsideOptions(const std::wstring& name) const {
    const Json::Value* entry = findEntry(name);
    return entry ? stringsAt(*entry, L".inside_options") : std::vector<std::wstring>();
}

std::vector<PositionListEntry> MachineImageModel::getPositionList(const std::wstring& name) const {
    std::vector<PositionListEntry> list;
    for (const Json::Value& element : arrayOf(name, L".position_list")) {
        PositionListEntry item;
        item.condition = JsonPath::getString(element, L".condition");
        // An element needs both a condition and a two-element position; with either missing it is
        // left out.
        if (!item.condition.empty() && pointAt(element, L".position", item.position))
            list.push_back(item);
    }
    return list;
}

// Copies the bytes, so the caller may move them into a part without emptying the entry. For an
// unknown name the image is not touched, which is why the layout can test it for being empty
// instead of checking the result.
bool MachineImageModel::getImage(const std::wstring& name, ImageBytes& image) const {
    const Entry* entry = entryNamed(name);
    if (entry == nullptr)
        return false;
    image = entry->second;
    return true;
}

// Unnamed trays are dropped. A name that occurs twice is returned twice.
std::vector<std::wstring> MachineImageModel::getTrayNames(const std::wstring& name) const {
    std::vector<std::wstring> names;
    for (const Json::Value& tray : arrayOf(name, L".trayinfo")) {
        const std::wstring trayName = JsonPath::getString(tray, L".trayname");
        if (!trayName.empty())
            names.push_back(trayName);
    }
    return names;
}

// Collects the elements with this tray name, as a tray may be described in several of them. The
// pointers lead into the entry's document and do not own it.
std::vector<const Json::Value*> MachineImageModel::traysNamed(const std::wstring& name,
                                                              const std::wstring& tray) const {
    std::vector<const Json::Value*> matching;
    if (tray.empty())
        return matching;
    for (const Json::Value& element : arrayOf(name, L".trayinfo"))
        if (JsonPath::getString(element, L".trayname") == tray)
            matching.push_back(&element);
    return matching;
}

// Both corners must come from the same element; one with a single corner is ignored. If several
// elements have a full square, the last one wins, and without any the output points stay
// unchanged.
bool MachineImageModel::getTraySquare(const std::wstring& name, const std::wstring& tray,
                                      POINT& leftTop, POINT& rightBottom) const {
    bool found = false;
    for (const Json::Value* element : traysNamed(name, tray)) {
        POINT lt{};
        POINT rb{};
        if (pointAt(*element, L".traysquare.lefttop", lt) &&
            pointAt(*element, L".traysquare.rightbottom", rb)) {
            leftTop = lt;
            rightBottom = rb;
            found = true;
        }
    }
    return found;
}

// The position is required, the rest is optional: a missing direction becomes "down" and a missing
// condition stays empty. With several matching elements the last one with a position replaces the
// arrow as a whole.
bool MachineImageModel::getOutputArrow(const std::wstring& name, const std::wstring& tray,
                                       OutputArrow& arrow) const {
    bool found = false;
    for (const Json::Value* element : traysNamed(name, tray)) {
        POINT position{};
        if (!pointAt(*element, L".outputarrow.position", position))
            continue;
        arrow.position = position;
        arrow.direction = JsonPath::getString(*element, L".outputarrow.direction");
        if (arrow.direction.empty())
            arrow.direction = L"down";
        arrow.condition = JsonPath::getString(*element, L".outputarrow.condition");
        found = true;
    }
    return found;
}

// Unlike the square and the output arrow, input positions accumulate over the matching elements,
// in document order. They are appended to what the caller passed in, and the result tells whether
// at least one was added, which decides between these and the default positions.
bool MachineImageModel::getInputArrows(const std::wstring& name, const std::wstring& tray,
                                       std::vector<InputArrowPosition>& arrows) const {
    bool added = false;
    for (const Json::Value* element : traysNamed(name, tray)) {
        const Json::Value& inputs = JsonPath::find(*element, L".inputarrow");
        if (!inputs.isArray())
            continue;
        for (const Json::Value& input : inputs) {
            POINT position{};
            if (!pointAt(input, L".position", position))
                continue;
            arrows.push_back({int32_t(position.x), int32_t(position.y),
                              JsonPath::getBool(input, L".pointer"),
                              normalTipSide(JsonPath::getString(input, L".tippos"))});
            added = true;
        }
    }
    return added;
}

// Returns a copy, so the layout can move it into a picture part while the stored bytes remain.
ImageBytes MachineImageModel::getTrayPicture(const std::wstring& role) const {
    for (const auto& picture : trayPictures_)
        if (picture.first == role)
            return picture.second;
    return ImageBytes();
}
