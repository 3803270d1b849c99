/*
 * Turns the lock and constraint records of an item into an icon state and into message lines.
 * onValueChanged only decides whether the icon shows; execute reads the records afresh through
 * collectReasons and hands the result to showMessage, which formats the lines, stores them and
 * then runs the dialog command. Reasons are therefore not kept between a value change and a click.
 * The model and wording lookups both work by feature name, and exceptions end in the public entry
 * points.
 */
#include "driver/ui/mono/gui/dll/coordinators/BalloonCoordinator.h"

#include "common/foundation/JsonPath.h"
#include "common/foundation/LocalStorage.h"
#include "common/foundation/StringUtil.h"
#include "common/script/Command.h"
#include "common/script/SharedChecked.h"
#include "driver/ui/mono/gui/dll/Application.h"
#include "driver/ui/mono/gui/dll/controls/BalloonIconComponent.h"
#include "driver/ui/mono/gui/dll/controls/GuardedCreate.h"
#include "driver/ui/mono/gui/dll/coordinators/Wording.h"

namespace {

bool isPickOne(const CDB_Item_S& item) {
    return item.kind && std::wstring(item.kind) == L"pickone";
}

// The cast of kindRecord is unchecked, so the kind must be tested first. For other kinds the null
// result makes a loop over the choices run zero times.
const CDB_PickOne_S* choicesOf(const CDB_Item_S& item) {
    return isPickOne(item) ? static_cast<const CDB_PickOne_S*>(item.kindRecord) : nullptr;
}

std::wstring textOf(const wchar_t* text) {
    return text ? text : L"";
}

// The first occurrence only.
void replaceFirst(std::wstring& text, const std::wstring& marker, const std::wstring& value) {
    const size_t at = text.find(marker);
    if (at != std::wstring::npos)
        text.replace(at, marker.size(), value);
}

}  // namespace

std::shared_ptr<BalloonCoordinator> BalloonCoordinator::create(
    const std::wstring& name, const std::shared_ptr<Application>& model, HWND window,
    MetaDataIF* metaData, const std::shared_ptr<LocalStorage>& storage,
    const std::shared_ptr<Command>& dialogCommand, bool checkOptions) {
    return guardedCreate([&] {
        auto balloon = makeSharedChecked(new BalloonCoordinator(
            name, model, window, metaData, storage, dialogCommand, checkOptions));
        balloon->attach();
        return balloon;
    });
}

std::shared_ptr<BalloonCoordinator> BalloonCoordinator::createForDialog(
    const std::wstring& name, const std::wstring& optionName,
    const std::shared_ptr<Application>& model, HWND window, MetaDataIF* metaData,
    const std::shared_ptr<LocalStorage>& storage, const std::shared_ptr<Command>& dialogCommand) {
    return guardedCreate([&] {
        auto balloon = makeSharedChecked(
            new BalloonCoordinator(name, model, window, metaData, storage, dialogCommand, true));
        // Set before attach(), so the coordinator is not attached without its choice filter.
        balloon->optionName_ = optionName;
        balloon->attach();
        return balloon;
    });
}

void BalloonCoordinator::setGui(const std::shared_ptr<GuiComponent>& component) {
    if (component)
        icon_ = component;
}

std::wstring BalloonCoordinator::W(const std::wstring& key) const {
    return wording::text(metaData(), key);
}

void BalloonCoordinator::onModelUpdate() {
    try {
        if (icon_)
            icon_->setText(itemLabel(name()) + L" " + W(L"tip_balloon"));
    } catch (...) {
    }
}

// With checkOptions_ set, one matching choice that is disabled or locked is enough, and an empty
// optionName_ matches every choice. If no choice decides, the item's own flags do. Example:
// optionName_ is "B", choice A is locked and B is free; A fails the name test, B the flag test,
// and the result is item.disabled || item.locked.
bool BalloonCoordinator::blocksIcon(const CDB_Item_S& item) const {
    if (checkOptions_ && isPickOne(item)) {
        for (const CDB_PickOne_S* choice = choicesOf(item); choice; choice = choice->next) {
            if (!choice->disabled && !choice->locked)
                continue;
            if (optionName_.empty() || optionName_ == textOf(choice->name))
                return true;
        }
    }
    return item.disabled || item.locked;
}

void BalloonCoordinator::onValueChanged() {
    try {
        // A component that is not a BalloonIconComponent fails the cast and is left as it is,
        // although onModelUpdate still sets its text.
        auto icon = std::dynamic_pointer_cast<BalloonIconComponent>(icon_);
        if (!model() || !icon)
            return;
        const CDB_Item_S* item = model()->getItemInfo(name());
        // An item that is hidden or unknown to the model hides the icon, whatever its lock state.
        if (item && !item->hidden && blocksIcon(*item))
            icon->showIcon();
        else
            icon->hideIcon();
    } catch (...) {
    }
}

void BalloonCoordinator::execute() {
    try {
        std::vector<Reason> reasons;
        collectReasons(reasons);
        showMessage(reasons);
    } catch (...) {
    }
}

// Fills only an empty list; one that already has entries is returned untouched. The item's own
// reasons take precedence: choices are examined only when the item gave none and is a pick-one, so
// one call does not mix both levels.
void BalloonCoordinator::collectReasons(std::vector<Reason>& reasons) {
    if (!reasons.empty() || !model())
        return;
    const CDB_Item_S* item = model()->getItemInfo(itemName_.empty() ? name() : itemName_);
    if (!item)
        return;
    collectItemReasons(reasons, *item);
    if (!reasons.empty() || !isPickOne(*item))
        return;
    collectOptionReasons(reasons, choicesOf(*item));
    if (!reasons.empty())
        itemLevel_ = false;
}

// Adds at most one Reason, which can hold condition groups and the lock flag together. Its name
// stays empty, which reasonLine takes as the sign for the item itself. An item that is disabled
// without an active condition and not locked adds nothing, and collectReasons then goes on to the
// choices.
void BalloonCoordinator::collectItemReasons(std::vector<Reason>& reasons, const CDB_Item_S& item) {
    Reason reason;
    if (item.disabled)
        conditionsOf(reason.groups, item.constraints);
    reason.locked = item.locked != 0;
    if (!reason.groups.empty() || reason.locked)
        reasons.push_back(reason);
}

// Adds one Reason for each choice that is locked or disabled by active conditions, in list order.
// Example without a filter: A is locked, B is disabled with two active constraints, C is free; the
// result is A with the flag and no groups, then B with two groups.
void BalloonCoordinator::collectOptionReasons(std::vector<Reason>& reasons,
                                              const CDB_PickOne_S* choices) {
    for (const CDB_PickOne_S* choice = choices; choice; choice = choice->next) {
        Reason reason;
        reason.name = textOf(choice->name);
        if (!optionName_.empty() && reason.name != optionName_)
            continue;
        if (choice->disabled)
            conditionsOf(reason.groups, choice->constraints);
        reason.locked = choice->locked != 0;
        if (!reason.groups.empty() || reason.locked)
            reasons.push_back(reason);
    }
}

// Each active constraint that has conditions becomes one group, in list order; an inactive or
// empty one leaves no trace, so callers can take an empty result as no reason. An operator other
// than "==", a null one included, counts as not equal.
void BalloonCoordinator::conditionsOf(std::vector<ConditionGroup>& groups,
                                      const CDB_Constraint_S* constraints) {
    for (const CDB_Constraint_S* constraint = constraints; constraint;
         constraint = constraint->next) {
        if (constraint->active == 0)
            continue;
        ConditionGroup group;
        for (const CDB_Condition_S* c = constraint->conditions; c; c = c->next)
            group.push_back(Condition{textOf(c->op) == L"==", textOf(c->name), textOf(c->value)});
        if (!group.empty())
            groups.push_back(group);
    }
}

// Tries the "_detail" wording first, then the plain one, then the name itself, so the label is
// empty only for an empty name. The cut set holds the ASCII colon and the full-width one, U+FF1A.
std::wstring BalloonCoordinator::itemLabel(const std::wstring& name) {
    static const wchar_t kColons[] = L":\xFF1A";
    std::wstring label = StringUtil::truncateAtAny(W(name + L"_detail"), kColons);
    if (label.empty())
        label = StringUtil::truncateAtAny(W(name), kColons);
    return label.empty() ? name : label;
}

std::wstring BalloonCoordinator::optionLabel(const std::wstring& name, const std::wstring& option) {
    const std::wstring text = wording::optionText(metaData(), name, option);
    return text.empty() ? option : text;
}

std::wstring BalloonCoordinator::reasonLine(const Reason& reason) {
    std::wstring line = W(L"balloon_reason");
    replaceFirst(line, L"$item",
                 reason.name.empty() ? itemLabel(name()) : optionLabel(name(), reason.name));
    return line;
}

// Puts all conditions of a group on one line, each followed by two spaces. Example: with the
// wording "$sbj is $obj" and the labels Duplex and Off, the line is "- Duplex is Off" plus the two
// spaces.
std::wstring BalloonCoordinator::conditionLine(const ConditionGroup& group) {
    std::wstring line = L"- ";
    for (const Condition& condition : group) {
        std::wstring text =
            W(condition.isEqual ? L"balloon_condition_equal" : L"balloon_condition_notequal") +
            L"  ";
        replaceFirst(text, L"$sbj", itemLabel(condition.name));
        replaceFirst(text, L"$obj", optionLabel(condition.name, condition.value));
        line += text;
    }
    return line;
}

// A special wording for this feature replaces the collected reasons altogether, but only while no
// item name is set. Otherwise each reason gives its heading, a line per group, a lock line if
// locked and a blank separator, the last of which is removed. Example: a locked reason with two
// groups gives 5 lines and a locked one without groups 3, so 8 less the final blank makes 7.
std::vector<std::wstring> BalloonCoordinator::messageLines(const std::vector<Reason>& reasons) {
    const std::wstring special = wording::text(metaData(), L"balloon_" + name(), true);
    if (itemName_.empty() && !special.empty())
        return {special + L"\n"};
    std::vector<std::wstring> lines;
    for (const Reason& reason : reasons) {
        lines.push_back(reasonLine(reason));
        for (const ConditionGroup& group : reason.groups)
            lines.push_back(conditionLine(group));
        if (reason.locked)
            lines.push_back(W(itemLevel_ ? L"balloon_locked_item" : L"balloon_locked_element"));
        lines.push_back(L"");
    }
    if (!lines.empty())
        lines.pop_back();
    return lines;
}

// The lines are stored before the command runs, because that command opens the dialog. It runs
// without storage or reasons too, but an exception while formatting or storing skips it.
void BalloonCoordinator::showMessage(const std::vector<Reason>& reasons) {
    try {
        const std::vector<std::wstring> lines = messageLines(reasons);
        if (storage_)
            JsonPath::setStringArray(storage_->getTempDocument(), L".balloon_message", {}, lines);
        if (dialogCommand_)
            dialogCommand_->execute();
    } catch (...) {
    }
}
