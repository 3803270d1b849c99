/*
 * Turns one layout item into a labelled group with a list view that a table coordinator drives.
 * The build step makes the coordinator first, because the list view is created with it and it
 * supplies the column keys when the layout gives none. The coordinator stays in a member, since
 * the link step runs later and hands it the push buttons. A separate function divides the list's
 * width among the columns.
 */
#include "driver/ui/mono/gui/dll/agents/TableAgents.h"

#include <algorithm>

#include "driver/ui/mono/gui/dll/ScreenEnvironment.h"
#include "driver/ui/mono/gui/dll/controls/GuiContainer.h"
#include "driver/ui/mono/gui/dll/coordinators/TableCoordinator.h"

namespace {

// The match is exact and case-sensitive; any other text, the empty default included, gives NoSort.
int32_t sortModeOf(const std::wstring& text) {
    if (text == L"sort")
        return TableCoordinator::Sort;
    if (text == L"sort_as_value")
        return TableCoordinator::SortAsValue;
    if (text == L"sort_as_range")
        return TableCoordinator::SortAsRange;
    return TableCoordinator::NoSort;
}

// An absent array becomes an empty vector, so callers can loop over the result without a null
// test.
std::vector<std::wstring> stringsOf(const std::shared_ptr<DI::Set::Array>& array) {
    return array ? array->getStrings(L"DI::String") : std::vector<std::wstring>();
}

// Pairs the layout parameter that holds a button with the command it stands for; link walks this
// table, so a new row needs no further code there.
const struct {
    const wchar_t* parameter;
    const wchar_t* command;
} kButtons[] = {{L"add_button", L"add"},
                {L"modify_button", L"modify"},
                {L"delete_button", L"delete"},
                {L"deleteall_button", L"deleteall"}};

}  // namespace

// Widths beyond the given ones are left out when they would be negative: a list that the given
// widths already fill gives the other columns none.
std::vector<ListViewColumn> tableColumns(const std::vector<std::wstring>& keys,
                                         const std::vector<int32_t>& widths, int32_t width) {
    std::vector<ListViewColumn> columns;
    // The two lists may differ in length: surplus widths are ignored, surplus keys go to the
    // second loop.
    const size_t given = std::min(keys.size(), widths.size());
    // Kept in 64 bits because the sum of the given widths may exceed 32 bits; it may fall below
    // zero and is clamped before the division.
    int64_t remaining = width;
    for (size_t i = 0; i < given; ++i) {
        columns.push_back(ListViewColumn{keys[i], widths[i]});
        remaining -= widths[i];
    }
    const size_t rest = keys.size() - given;
    // With width 300, four keys and widths 100 and 50, 150 is left for two columns, so each gets
    // 75. The division rounds down: 100 over three columns gives 33 each and one unit stays
    // unused. The test for zero avoids dividing by zero when every key has its width.
    const int32_t share =
        rest == 0 ? 0 : static_cast<int32_t>(std::max<int64_t>(remaining, 0) / int64_t(rest));
    for (size_t i = given; i < keys.size(); ++i)
        columns.push_back(ListViewColumn{keys[i], share});
    return columns;
}

std::shared_ptr<AgentFactory> TableAgentFactory::createComponent(
    const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) {
    return createAgent<TableAgentFactory>("Bad Allocation in TableAgentFactory::createComponent",
                                          name, params);
}

TableAgentFactory::~TableAgentFactory() = default;

void TableAgentFactory::build(const std::wstring& name,
                              const std::shared_ptr<DI::Set::Hash>& params) {
    withScreenContext(name, params, [&](ScreenContext& context) {
        const GeometryRecord list = geometryOf(params);
        const std::shared_ptr<GuiContainer> group =
            CreateGroup(params, name, GetLabelLayout(params, name, list), LabelGroup);
        coordinator_ = hold(TableCoordinator::create(
            name, context.getApplication(), context.window, context.metaData,
            sortModeOf(params->getString(L"sort_mode", L"")), params->getString(L"filter_uri", L""),
            context.getLocalStorage()));
        if (!group || !coordinator_)
            return;
        for (const std::wstring& column : stringsOf(params->getArray(L"value_range_columns")))
            coordinator_->addRangeColumn(column);
        const std::shared_ptr<DI::Set::Array> given = params->getArray(L"columns");
        // An empty array in the layout still counts as given and yields no columns; only an absent
        // one falls back to the coordinator's.
        const std::vector<std::wstring> keys =
            given ? stringsOf(given) : coordinator_->getColumns();
        const std::shared_ptr<DI::Set::Array> widths = params->getArray(L"column_widths");
        // Without column_widths the width list is empty, so all columns share the list's width
        // equally.
        auto listView = hold(ListViewComponent::create(
            name, list, context.window, coordinator_, context.getControlIdPool(), context.metaData,
            context.getLocalStorage(), ListViewComponent::ReportView,
            tableColumns(keys, widths ? widths->getIntegers() : std::vector<int32_t>(),
                         list.width)));
        if (!listView)
            return;
        group->addChild(listView);
        coordinator_->setListView(listView);
        coordinator_->setGui(group);
        if (auto balloon = CreateBalloonIcon(params, list, 2, false, name, L""))
            group->addChild(balloon);
        if (auto icon = CreateFeatureIcon(params, name, nullptr))
            group->addChild(icon);
        // Comes last, so the early returns above leave the component unset.
        setComponent(group);
    });
}

void TableAgentFactory::link(const std::shared_ptr<DI::Set::Hash>& params) {
    buildQuietly([&] {
        // The coordinator is null until build has made it, and stays null if its creation failed.
        if (!coordinator_ || !params)
            return;
        // A button the layout does not name comes back null and is skipped. The type pattern asks
        // for push buttons, which the unchecked cast to GuiComponent relies on.
        for (const auto& button : kButtons)
            if (auto component =
                    params->getObject(button.parameter, nullptr, L"Gui::PushButton::.*"))
                coordinator_->setButton(button.command,
                                        std::static_pointer_cast<GuiComponent>(component));
    });
}
