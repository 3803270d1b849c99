/*
 * Checks how ExtensionListCoordinator fills a report list view with the extensions named in a
 * module's settings. SetUp lays out a driver folder, loads the module from it and creates the
 * view; a test then makes a coordinator, hands it the view and calls onModelUpdate(). Each update
 * appends one row per extension, so a test that wants fresh rows has to clear the view first.
 */
#include "driver/ui/mono/gui/dll/coordinators/ExtensionListCoordinator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/foundation/tests/support/SampleDriverData.h"
#include "driver/ui/mono/gui/dll/controls/ListViewComponent.h"
#include "driver/ui/mono/gui/dll/tests/ListMachine.h"
#include "driver/ui/mono/gui/dll/tests/WindowsPath.h"
#include "platform/testing/Machine.h"
#include "platform/testing/TempRoot.h"

namespace {

// A module in a driver folder whose settings file names the sample package's extension list.
class ExtensionList : public guitest::ListMachine {
  protected:
    void SetUp() override {
        ListMachine::SetUp();
        namespace fs = std::filesystem;
        const std::string folder = root.hostPath("Drivers/QIVS");
        fs::create_directories(folder);
        // The coordinator is handed the module and no path, so the module, its settings file and
        // the extension list have to lie in one folder.
        fs::copy_file(QIVS_TONVEXUR_MODULE, folder + "/tonvexui.dll",
                      fs::copy_options::overwrite_existing);
        platform::testing::writeFile(
            folder + "/tonvexcl.ini",
            "[common_scope]\r\nExtension_Info_Filename=extension_info.json\r\n");
        platform::testing::writeFile(folder + "/extension_info.json",
                                     testsupport::sampleExtensionList());
        // The folder written above through its host path is named here by its Windows path, and
        // the module has to be loaded from there for its neighbours to be found.
        module = LoadLibraryW(L"C:\\Drivers\\QIVS\\tonvexui.dll");
        ASSERT_NE(module, nullptr);
        // The first column shows the name; the others stand in the same order as the coordinator's
        // default keys, version and then model.
        view = ListViewComponent::create(L"extensions", GeometryRecord{5, 5, 220, 80}, window(),
                                         reader, ids, &wordingData, storage,
                                         ListViewComponent::ReportView,
                                         {{L"name", 70}, {L"version", 70}, {L"model", 70}});
        screen.root = view;
        view->show();
    }
    void TearDown() override {
        // The fixture lets go of its view before the base class is torn down, and the module is
        // unloaded last.
        view.reset();
        ListMachine::TearDown();
        // The module is still null when SetUp stopped before or at loading it.
        if (module)
            FreeLibrary(module);
    }
    // The keys choose the cells that follow the name. With an empty list only the name is filled
    // in.
    std::shared_ptr<ExtensionListCoordinator> coordinator(const std::vector<std::wstring>& keys = {
                                                              L"version", L"model"}) {
        auto made = ExtensionListCoordinator::create(L"extensions", nullptr, window(), &wordingData,
                                                     nullptr, keys, module);
        EXPECT_NE(made, nullptr);
        return made;
    }
    // Asks the list view window for the text it shows, by row and column. getItemCells() looks a
    // row up by its item name instead.
    std::wstring cell(int row, int column) {
        wchar_t text[128] = {};
        LVITEMW item{};
        item.iSubItem = column;
        item.pszText = text;
        item.cchTextMax = 128;
        SendMessageW(view->getHandle(), LVM_GETITEMTEXTW, WPARAM(row),
                     reinterpret_cast<LPARAM>(&item));
        return text;
    }

    HMODULE module = nullptr;
    std::shared_ptr<ListViewComponent> view;
};

TEST_F(ExtensionList, OneRowAnExtensionInTheListsOrder) {
    auto list = coordinator();
    list->setListView(view);
    list->onModelUpdate();
    ASSERT_EQ(view->getItemCount(), 2);
    EXPECT_EQ(cell(0, 0), L"finisher");
    EXPECT_EQ(view->getItemCells(L"finisher"),
              (std::vector<std::wstring>{L"finisher", L"1.2", L"QIVS C500"}));
    // An extension without a model still gets a cell for it, left empty, so the columns stay
    // aligned.
    EXPECT_EQ(view->getItemCells(L"booklet"), (std::vector<std::wstring>{L"booklet", L"1.0", L""}));
    // Rows are appended again at the next update.
    list->onModelUpdate();
    EXPECT_EQ(view->getItemCount(), 4);
}

TEST_F(ExtensionList, TheNameShowsTheExtensionsWordingElseTheGroupsElseItself) {
    // "finisher" has a wording of its own and one under the group's prefix, and its own must win.
    // "booklet" has only the group's.
    wordingData.wordings.texts = {{L"finisher", L"Finisher unit"},
                                  {L"extensions_finisher", L"Group finisher"},
                                  {L"extensions_booklet", L"Booklet maker"}};
    auto list = coordinator({});
    list->setListView(view);
    list->onModelUpdate();
    EXPECT_EQ(cell(0, 0), L"Finisher unit");
    EXPECT_EQ(cell(1, 0), L"Booklet maker");
    wordingData.wordings.texts.clear();
    // Without this the old rows would stay in front, and row 1 would still show "Booklet maker".
    view->clearItems();
    list->onModelUpdate();
    EXPECT_EQ(cell(1, 0), L"booklet");
}

TEST_F(ExtensionList, OnlyTheFirstListViewIsKept) {
    auto list = coordinator();
    // An update before any view is set must pass without effect.
    list->onModelUpdate();
    // A null view does not count as the first one: the real view given further down is still
    // accepted.
    list->setListView(nullptr);
    list->onModelUpdate();
    EXPECT_EQ(view->getItemCount(), 0);
    auto other = ListViewComponent::create(L"other", GeometryRecord{5, 90, 220, 40}, window(),
                                           reader, ids, &wordingData, storage,
                                           ListViewComponent::ReportView, {{L"name", 70}});
    other->show();
    list->setListView(view);
    // The second view is ignored, so both rows go to the first and this one stays empty.
    list->setListView(other);
    list->onModelUpdate();
    EXPECT_EQ(view->getItemCount(), 2);
    EXPECT_EQ(other->getItemCount(), 0);
}

TEST_F(ExtensionList, NoInstalledExtensionsLeaveTheListEmpty) {
    // The list is emptied before the coordinator is made, so the result does not depend on when
    // the file is read.
    platform::testing::writeFile(root.hostPath("Drivers/QIVS/extension_info.json"), "[]");
    auto list = coordinator();
    list->setListView(view);
    list->onModelUpdate();
    EXPECT_EQ(view->getItemCount(), 0);
}

}  // namespace
