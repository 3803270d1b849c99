/*
 * Assembles the part tree of one model from the entries its model object returns. The tray
 * pictures are loaded first and then shared by the trays of the machine and of the options. Next
 * come the left, right and common chains, and last the machine base, which takes over the chains.
 * An option without an image or a usable position is left out, whereas a missing machine name or
 * image makes the whole layout fail.
 */
#include "driver/ui/mono/gui/dll/machineimage/MachineImageLayout.h"

#include <algorithm>
#include <stdexcept>

#include "driver/ui/mono/gui/dll/machineimage/ConditionTokens.h"
#include "driver/ui/mono/gui/dll/machineimage/ConditionalOffset.h"
#include "driver/ui/mono/gui/dll/machineimage/MachineBasePart.h"
#include "driver/ui/mono/gui/dll/machineimage/OutputTrayPicture.h"
#include "driver/ui/mono/gui/dll/machineimage/PictureCondition.h"
#include "driver/ui/mono/gui/dll/machineimage/SideOptionPart.h"
#include "driver/ui/mono/gui/dll/machineimage/TrayInfoItem.h"
#include "driver/ui/mono/gui/dll/machineimage/TrayPicturePart.h"
#include "driver/ui/mono/gui/dll/machineimage/TraySquare.h"

namespace {

// Condition text that marks the machine's own position in a position list; entries with it are
// never treated as conditional offsets.
const wchar_t* const fixedPosition = L"fixed_position";

// Creates a part and loads its bitmap in one step, so that no part enters the tree before
// loadBitmap has been called on it.
template <class Part, class... Args>
std::shared_ptr<Part> loadedPart(Args&&... args) {
    auto part = std::make_shared<Part>(std::forward<Args>(args)...);
    part->loadBitmap();
    return part;
}

}  // namespace

std::shared_ptr<MachineImageLayout> MachineImageLayout::create(
    std::shared_ptr<LocalStorage> settings, std::shared_ptr<LocalStorage> pictures,
    const std::wstring& modelName) {
    // The model is created outside the try block, so its exceptions reach the caller unchanged.
    auto model = MachineImageModel::create(std::move(settings), std::move(pictures), modelName);
    auto layout = std::make_shared<MachineImageLayout>(model, ConditionTokens::create());
    try {
        if (!layout->build())
            return nullptr;
    } catch (const std::bad_alloc&) {
        // Running out of memory is passed on and not reported as an empty layout;
        // MachineImage::create handles it by giving an invalid picture.
        throw;
    } catch (...) {
        return nullptr;
    }
    return layout;
}

MachineImageLayout::MachineImageLayout(std::shared_ptr<MachineImageModel> model,
                                       std::shared_ptr<ConditionTokens> tokens)
    : model_(std::move(model)), tokens_(std::move(tokens)) {}

// The order matters: trays built for the chains and the machine copy the tray picture pointers as
// they stand at that moment, so buildTrayPictures has to run before them.
bool MachineImageLayout::build() {
    buildTrayPictures();
    OptionChains chains;
    chains.left = buildSideChain(L"left_option");
    chains.right = buildSideChain(L"right_option");
    chains.common = buildCommonChain();
    machineBase_ = buildMachineBase(std::move(chains));
    return machineBase_ != nullptr;
}

void MachineImageLayout::buildTrayPictures() {
    // This order is also the order of inputTrayPictures_, whose first picture supplies the size
    // for the default candidate positions. A role without an image is skipped.
    for (const wchar_t* role : {L"outputtray", L"frontcover_inputtray", L"backcover_inputtray",
                                L"slipsheet_inputtray", L"chapterpages_inputtray"}) {
        ImageBytes image = model_->getTrayPicture(role);
        if (image.empty())
            continue;
        auto picture = loadedPart<TrayPicturePart>(std::move(image), role);
        if (picture->getName() == L"outputtray")
            outputTrayPicture_ = picture;
        else
            inputTrayPictures_.push_back(picture);
    }
}

// Builds the chain of one side in an order given by the options' inside lists, not by the order of
// their entries. An unknown kind, or a side without usable options, gives an empty chain.
std::shared_ptr<OptionChainPart> MachineImageLayout::buildSideChain(const std::wstring& kind) {
    int side = SideOptionPart::none;
    if (kind == L"left_option")
        side = SideOptionPart::left;
    else if (kind == L"right_option")
        side = SideOptionPart::right;
    std::shared_ptr<OptionChainPart> head;
    if (side == SideOptionPart::none)
        return head;
    for (const std::wstring& name : model_->getOptionNames(kind)) {
        TrayItems items = buildTrayItems(name);
        ImageBytes image;
        model_->getImage(name, image);
        POINT offset{};
        if (!model_->getOffset(name, offset) || image.empty())
            continue;
        insertSideOption(head,
                         loadedPart<SideOptionPart>(std::move(image), name, std::move(items),
                                                    int32_t(offset.x), int32_t(offset.y), side));
    }
    return head;
}

// Puts the option before the first chain member that names it among its inside options, or at the
// end when none does. With the chain A, B and B listing X as inside, the result is A, X, B; if A
// lists X, X becomes the new head.
void MachineImageLayout::insertSideOption(std::shared_ptr<OptionChainPart>& head,
                                          const std::shared_ptr<OptionChainPart>& option) const {
    if (!head) {
        head = option;
        return;
    }
    std::shared_ptr<OptionChainPart> previous;
    // The walk keeps the member before the current one, because insertion is possible only after a
    // member.
    for (std::shared_ptr<OptionChainPart> current = head; current;
         previous = current, current = current->getNext()) {
        const std::vector<std::wstring> inside = model_->getInsideOptions(current->getName());
        if (std::find(inside.begin(), inside.end(), option->getName()) == inside.end())
            continue;
        if (previous) {
            previous->insertNext(option);
        } else {
            // With no member before the current one, the old chain is hung behind the option and
            // the head has to be replaced.
            option->insertNext(current);
            head = option;
        }
        return;
    }
    // The chain had at least one member, so previous points to its last one here.
    previous->insertNext(option);
}

std::shared_ptr<OptionChainPart> MachineImageLayout::buildCommonChain() {
    std::shared_ptr<OptionChainPart> head;
    for (const std::wstring& name : model_->getOptionNames(L"common_option")) {
        TrayItems items = buildTrayItems(name);
        ImageBytes image;
        model_->getImage(name, image);
        ConditionalOffsets offsets = buildConditionalOffsets(name);
        // Without a conditional offset there is no place to draw a common option, so it is dropped
        // even if it has an image.
        if (image.empty() || offsets.empty())
            continue;
        auto option = loadedPart<CommonOptionPart>(std::move(image), name, std::move(items),
                                                   std::move(offsets));
        if (head)
            head->insertNext(option);
        else
            head = option;
    }
    return head;
}

// Keeps the order of the position list. Entries for which no offset object is created are dropped,
// so the result may be empty although the list is not.
ConditionalOffsets MachineImageLayout::buildConditionalOffsets(const std::wstring& name) const {
    ConditionalOffsets offsets;
    for (const PositionListEntry& entry : model_->getPositionList(name)) {
        if (entry.condition == fixedPosition)
            continue;
        if (auto offset = ConditionalOffset::create(
                entry.position, PictureCondition::create(entry.condition, tokens_)))
            offsets.push_back(offset);
    }
    return offsets;
}

std::shared_ptr<MachineBasePart> MachineImageLayout::buildMachineBase(OptionChains chains) {
    const std::wstring name = model_->getBaseMachineName();
    if (name.empty())
        return nullptr;
    // The position stays (0, 0) without a fixed entry; with several, the last one counts.
    POINT position{};
    for (const PositionListEntry& entry : model_->getPositionList(name))
        if (entry.condition == fixedPosition)
            position = entry.position;
    // For the machine, the offset pair is not a point: its first number is the x shift of the left
    // chain and its second the x shift of the right chain. An offset of [-30, 200] gives
    // leftAttach -30 and rightAttach 200; a missing pair gives 0 for both.
    POINT attach{};
    if (!model_->getOffset(name, attach))
        attach = POINT{};
    TrayItems items = buildTrayItems(name);
    ImageBytes image;
    model_->getImage(name, image);
    if (image.empty())
        return nullptr;
    return loadedPart<MachineBasePart>(std::move(image), name, std::move(items), position,
                                       int32_t(attach.x), int32_t(attach.y), std::move(chains));
}

TrayItems MachineImageLayout::buildTrayItems(const std::wstring& name) const {
    TrayItems items;
    for (const std::wstring& tray : model_->getTrayNames(name))
        items.push_back(buildTrayItem(name, tray));
    return items;
}

// Creates an item for the tray in any case, with a null square, input or output part where the
// description has none. Role pictures depend on the square, as they are placed and pointed
// relative to it.
std::shared_ptr<TrayInfoItem> MachineImageLayout::buildTrayItem(const std::wstring& name,
                                                                const std::wstring& tray) const {
    POINT leftTop{};
    POINT rightBottom{};
    std::shared_ptr<TraySquare> square;
    if (model_->getTraySquare(name, tray, leftTop, rightBottom))
        square = std::make_shared<TraySquare>(leftTop, rightBottom);
    std::shared_ptr<OutputTrayPicture> output;
    OutputArrow arrow;
    if (model_->getOutputArrow(name, tray, arrow)) {
        // An output arrow without condition text is given a null condition rather than one created
        // from an empty string.
        std::shared_ptr<PictureCondition> condition;
        if (!arrow.condition.empty())
            condition = PictureCondition::create(arrow.condition, tokens_);
        output = std::make_shared<OutputTrayPicture>(arrow.position, arrow.direction,
                                                     outputTrayPicture_, condition);
    }
    std::shared_ptr<InputArrow> input;
    if (square) {
        std::vector<InputArrowPosition> positions;
        // Positions from the description replace the default ones entirely; the two sets are not
        // mixed.
        if (!model_->getInputArrows(name, tray, positions)) {
            const SIZE size =
                inputTrayPictures_.empty() ? SIZE{0, 0} : inputTrayPictures_.front()->getSize();
            positions = defaultInputArrowPositions(leftTop, rightBottom, size);
        }
        input = InputArrow::create(positions, inputTrayPictures_, leftTop, rightBottom);
    }
    return std::make_shared<TrayInfoItem>(tray, square, input, output);
}

// Gives five candidates in order of preference, centred on the square's height. For a square from
// (100, 50) to (140, 90) and a 20 by 10 picture, y is 50 - int(30.5 * -0.5) = 50 + 15 = 65, and x
// runs 78, 58, 102, 122, 142. The first and third carry a pointer.
std::vector<InputArrowPosition> MachineImageLayout::defaultInputArrowPositions(POINT lt, POINT rb,
                                                                               SIZE size) {
    const int32_t w = size.cx;
    // A picture taller than the square starts above it: height 50 against 40 gives 50 - int(4.75)
    // = 46.
    const int32_t y = lt.y - static_cast<int32_t>(((double(rb.y) - lt.y) - size.cy + 0.5) * -0.5);
    return {{lt.x - w - 2, y, true, L"left"},
            {lt.x - 2 * w - 2, y, false, L""},
            {lt.x + 2, y, true, L"right"},
            {lt.x + w + 2, y, false, L""},
            {lt.x + 2 * w + 2, y, false, L""}};
}
