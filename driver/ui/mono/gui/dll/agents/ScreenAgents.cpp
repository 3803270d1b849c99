/*
 * Builds the description of a property sheet and the root containers of pages and dialogs from
 * layout parameters. The sheet agent publishes a plain record for others to read; the page agent
 * publishes an empty group and registers item names with the screen's validator. The dialog agent
 * inherits the page's build and adds a link step, which must come after the dialog object exists
 * because it looks that object up.
 */
#include "driver/ui/mono/gui/dll/agents/ScreenAgents.h"

#include <windows.h>

#include "driver/ui/mono/gui/dll/InputValidator.h"
#include "driver/ui/mono/gui/dll/ScreenEnvironment.h"
#include "driver/ui/mono/gui/dll/SubDialog.h"
#include "driver/ui/mono/gui/dll/controls/GuiContainer.h"

std::shared_ptr<AgentFactory> PropertySheetSpecFactory::createComponent(
    const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) {
    return createAgent<PropertySheetSpecFactory>(
        "Bad Allocation in PropertySheetSpecFactory::createComponent", name, params);
}

void PropertySheetSpecFactory::build(const std::wstring&,
                                     const std::shared_ptr<DI::Set::Hash>& params) {
    auto sheet = makeSharedChecked(new (std::nothrow) PropertySheetSpec());
    // Published before the parameters are read, so if reading one raises, the sheet is still there
    // with the fields set so far; the rest keep an empty list or 0.
    setObject(sheet);
    buildQuietly([&] {
        if (const std::shared_ptr<DI::Set::Array> names = params->getArray(L"page_names"))
            sheet->pageNames = names->getStrings(L"");
        // Layout units to dialog-template units.
        sheet->pageWidth = MulDiv(params->getInteger(L"page_width", 0), 4, 6);
        // MulDiv rounds to the nearest unit: a height of 130 becomes 80, and 100 becomes 62 (from
        // 61.5). A missing size stays 0.
        sheet->pageHeight = MulDiv(params->getInteger(L"page_height", 0), 8, 13);
    });
}

std::shared_ptr<AgentFactory> PageAgentFactory::createComponent(
    const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) {
    return createAgent<PageAgentFactory>("Bad Allocation in PageAgentFactory::createComponent",
                                         name, params);
}

void PageAgentFactory::build(const std::wstring& name,
                             const std::shared_ptr<DI::Set::Hash>& params) {
    buildQuietly([&] { buildRoot(name, params); });
}

void PageAgentFactory::buildRoot(const std::wstring& name,
                                 const std::shared_ptr<DI::Set::Hash>& params) {
    const std::shared_ptr<ScreenContext> context = contextOf(params);
    // Without a context there is no validator to reach, so the miss is traced and the item gets no
    // component.
    if (!context) {
        traceMissingContext(name);
        return;
    }
    std::shared_ptr<GuiContainer> root = CreateGroup(params, name, GeometryRecord{}, LabelGroup);
    if (const std::shared_ptr<DI::Set::Array> items =
            params->getArray(L"transition_checked_items")) {
        // Without a validator the names are dropped and the page is still built. The registration
        // does not depend on the root having been created.
        if (const std::shared_ptr<InputValidator> validator = context->getInputValidator()) {
            for (const std::wstring& item : items->getStrings(L"DI::String"))
                validator->addCheckedItem(item);
        }
    }
    if (root)
        setComponent(root);
}

std::shared_ptr<AgentFactory> DialogAgentFactory::createComponent(
    const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) {
    return createAgent<DialogAgentFactory>("Bad Allocation in DialogAgentFactory::createComponent",
                                           name, params);
}

void DialogAgentFactory::link(const std::shared_ptr<DI::Set::Hash>& params) {
    buildQuietly([&] {
        if (!params)
            return;
        const int32_t width = params->getInteger(L"width", 100);
        const int32_t height = params->getInteger(L"height", 100);
        const bool contextHelp = params->getBoolean(L"context_help", true);
        // The type pattern admits dialogs, which justifies the static cast to Screen. The dynamic
        // cast then confirms a SubDialog, and gives null for a missing or different object, so
        // nothing is resized.
        const auto screen = std::static_pointer_cast<Screen>(
            params->getObject(L"screen", nullptr, L"Screen::Dialog"));
        auto dialog = std::dynamic_pointer_cast<SubDialog>(screen);
        if (!dialog)
            return;
        dialog->setSize(width, height);
        dialog->setContextHelp(contextHelp);
    });
}
