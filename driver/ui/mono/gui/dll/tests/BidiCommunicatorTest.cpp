/*
 * Checks in which order a device query runs its commands, asks the model and opens and closes its
 * dialog. The commands, the settings model and the dialog note their steps in one shared journal,
 * so a whole run is checked by comparing that list. The last test ties the query to a sheet host,
 * where closing the dialog waits for the sheet's pages instead of following the query at once.
 */
#include "driver/ui/mono/gui/dll/coordinators/BidiCommunicator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/script/Command.h"
#include "driver/ui/mono/gui/dll/PropertySheetHost.h"
#include "driver/ui/mono/gui/dll/SubDialog.h"
#include "driver/ui/mono/gui/dll/tests/ScreenTestSupport.h"
#include "driver/ui/mono/gui/dll/tests/SheetTestSupport.h"

using guitest::Journal;

namespace {

// Returns true after noting its label, so a test can tell that the command ran and at which point.
class Step : public Command {
  public:
    Step(Journal& journal, std::wstring label) : journal_(journal), label_(std::move(label)) {}
    bool doExecute() override {
        journal_.push_back(label_);
        return true;
    }

  private:
    Journal& journal_;
    std::wstring label_;
};

// The device-query dialog, noting when it is opened and closed.
class QueryDialog : public SubDialog {
  public:
    explicit QueryDialog(Journal& journal)
        : SubDialog(L"bidi", ScreenEnvironment(), nullptr), journal_(journal) {}
    HWND openModeless() override {
        journal_.push_back(L"open");
        return nullptr;
    }
    void closeModeless() override { journal_.push_back(L"close"); }

  private:
    Journal& journal_;
};

class DeviceQuery : public ::testing::Test {
  protected:
    std::shared_ptr<Command> step(const wchar_t* label) {
        return std::make_shared<Step>(journal, label);
    }
    std::shared_ptr<BidiCommunicator> communicator(bool withModel = true) {
        // The dialog goes in as a shared pointer that the fixture keeps too, which lets the last
        // test drop the fixture's share and watch what remains.
        auto made = BidiCommunicator::create(L"bidi", withModel ? model : nullptr, nullptr, dialog);
        made->setCommand(0, step(L"before"));
        made->setCommand(1, step(L"after"));
        return made;
    }

    Journal journal;
    std::shared_ptr<guitest::QueryModel> model = std::make_shared<guitest::QueryModel>(journal);
    std::shared_ptr<QueryDialog> dialog = std::make_shared<QueryDialog>(journal);
};

TEST_F(DeviceQuery, CommandsOfOneIdRunInTheOrderGiven) {
    auto query = BidiCommunicator::create(L"bidi", model, nullptr, nullptr);
    ASSERT_NE(query, nullptr);
    EXPECT_EQ(query->getTypeName(), L"BidiCommunicator");
    query->setCommand(1, step(L"first"));
    // A null command adds nothing and does not discard the one set before it: the journal ends up
    // with first and second only.
    query->setCommand(1, nullptr);
    query->setCommand(1, step(L"second"));
    // Id 0 has no command here, so running it must leave the journal untouched.
    query->runCommand(0);
    query->runCommand(1);
    EXPECT_EQ(journal, (Journal{L"first", L"second"}));
}

TEST_F(DeviceQuery, WithoutAHostTheDialogClosesRightAfterTheQuery) {
    communicator()->execute();
    EXPECT_EQ(journal, (Journal{L"open", L"before", L"update", L"after", L"close"}));

    // Without a settings model nothing is queried; the dialog still shows and closes.
    journal.clear();
    communicator(false)->execute();
    EXPECT_EQ(journal, (Journal{L"open", L"close"}));
}

TEST_F(DeviceQuery, OnAPageTheDialogStaysOpenUntilTheSheetsApplyCompletes) {
    auto host = std::make_shared<PropertySheetHost>(nullptr, nullptr, L"deviceproperties", nullptr,
                                                    nullptr, nullptr);
    auto page = std::make_shared<guitest::TestScreen>(L"page", ScreenEnvironment(), journal, false);
    // Registering the page twice makes the host wait for two applied calls. After the first the
    // journal still has its 4 entries; the second adds the close.
    host->registerPage(page);
    host->registerPage(page);
    auto query = communicator();
    query->setSheetHost(host);
    query->execute();
    EXPECT_EQ(journal, (Journal{L"open", L"before", L"update", L"after"}));
    host->onPageApplied();
    EXPECT_EQ(journal.size(), 4u);
    host->onPageApplied();
    EXPECT_EQ(journal.back(), L"close");
    // Run once and released.
    host->onPageApplied();
    host->onPageApplied();
    EXPECT_EQ(journal.size(), 5u);

    // A page window that goes closes it too; a dialog already gone is not kept alive.
    query->execute();
    host->onPageDestroy();
    EXPECT_EQ(journal.back(), L"close");
    query->execute();
    std::weak_ptr<QueryDialog> watched = dialog;
    dialog.reset();
    // The query was given the dialog as well, so it is released along with the fixture's share
    // before the weak pointer is tested.
    query.reset();
    EXPECT_TRUE(watched.expired());
    const size_t before = journal.size();
    host->onPageDestroy();
    EXPECT_EQ(journal.size(), before);
}

}  // namespace
