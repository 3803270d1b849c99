/*
 * Checks when a BalloonCoordinator shows its icon, which lines a click leaves for the dialog, and
 * how a ValueMonitor fills a text control. A typical test creates a coordinator, attaches a
 * control through setGui, makes it update by notifying the model's observers, and reads the
 * control's state. A click is a call of execute, whose lines are read back from the storage's temp
 * document. Most tests use the sample model; the last builds its own linked records to control
 * exactly which choice is disabled.
 */
#include "driver/ui/mono/gui/dll/coordinators/BalloonCoordinator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/foundation/JsonPath.h"
#include "common/foundation/LocalStorage.h"
#include "common/script/Command.h"
#include "common/script/SharedChecked.h"
#include "driver/ui/mono/gui/dll/Application.h"
#include "driver/ui/mono/gui/dll/controls/BalloonIconComponent.h"
#include "driver/ui/mono/gui/dll/controls/TextComponent.h"
#include "driver/ui/mono/gui/dll/coordinators/ValueMonitor.h"
#include "driver/ui/mono/gui/dll/tests/CountingCoordinator.h"
#include "driver/ui/mono/gui/dll/tests/SampleModelMachine.h"
#include "driver/ui/mono/gui/dll/tests/ScreenDouble.h"

using guitest::ScreenDouble;
using guitest::StandInDialog;

namespace {

using Lines = std::vector<std::wstring>;

// The sample model with its customisation, and a page for the icons.
class Balloons : public guitest::SampleModelMachine {
  protected:
    void SetUp() override {
        SampleModelMachine::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so without this check
        // the set-up would go on with a half-made model.
        if (HasFatalFailure())
            return;
        // No archive is written for this path; the tests read back only the storage's temp
        // document.
        storage.reset(LocalStorage::create(L"QIVS Test", L"p1", L"C:\\none.cfz", {}, L"cfz"));
        ASSERT_NE(storage, nullptr);
        page = std::make_unique<StandInDialog>(&screen, 200, 120);
    }
    // The icons were created on the page's window, so they go first, then the page, then the model
    // machine.
    void TearDown() override {
        icons.clear();
        page.reset();
        SampleModelMachine::TearDown();
    }
    // Makes an active icon on the page and ties it to the coordinator. The fixture keeps a
    // reference, so the icon lives until TearDown even if the test drops the result.
    std::shared_ptr<BalloonIconComponent> iconFor(const std::shared_ptr<BalloonCoordinator>& b) {
        auto icon =
            BalloonIconComponent::create(b->name(), GeometryRecord{150, 5, 10, 10, 0},
                                         page->window(), b, nullptr, metaData.get(), storage, true);
        icon->activate();
        b->setGui(icon);
        icons.push_back(icon);
        return icon;
    }
    std::shared_ptr<BalloonCoordinator> balloon(const std::wstring& name) {
        // With the last argument true, a lock on one choice is enough to show the icon.
        // OnlyTheNamedChoiceCountsInADialog passes false for the same kind of item and gets a
        // hidden icon.
        auto made = BalloonCoordinator::create(name, model, page->window(), metaData.get(), storage,
                                               dialog, true);
        EXPECT_NE(made, nullptr);
        return made;
    }
    // What a click leaves for the balloon dialog.
    Lines clicked(const std::shared_ptr<BalloonCoordinator>& b) {
        // A click replaces the stored list and does not add to it: the second click in the
        // constraint test reads three lines, not five.
        b->execute();
        return JsonPath::getStringArray(storage->getTempDocument(), L".balloon_message");
    }

    std::shared_ptr<LocalStorage> storage;
    // Takes the place of the command that opens the balloon dialog and counts its runs.
    std::shared_ptr<guitest::CountingCommand> dialog = std::make_shared<guitest::CountingCommand>();
    ScreenDouble screen;
    std::unique_ptr<StandInDialog> page;
    std::vector<std::shared_ptr<GuiComponent>> icons;
};

// A locked pick-one feature locks its other choices, not the item.
const wchar_t kLockedChoice[] = L"The administrator has fixed this choice.";

TEST_F(Balloons, ALockedFeatureExplainsItsLock) {
    auto toner = balloon(L"tonersaving");
    auto icon = iconFor(toner);
    // The coordinator works out the icon's state when the model notifies it, so the checks must
    // come after this.
    model->notifyObservers();
    EXPECT_TRUE(icon->isEnabled());
    // The caption names the feature, Toner Saving, while the heading of the click's lines names
    // the locked choice, Off.
    EXPECT_EQ(icon->caption(), L"Toner Saving is restricted. Click for details.");
    EXPECT_EQ(clicked(toner), (Lines{L"Off cannot be changed because:", kLockedChoice}));
    EXPECT_EQ(dialog->runs, 1);

    // A string feature is locked as a whole.
    auto copies = balloon(L"copies");
    // The lock is now collected from usercode, but the heading keeps the title of the balloon's
    // own feature, Copies. No icon is attached, so a click works without one.
    copies->setItemName(L"usercode");
    EXPECT_EQ(clicked(copies), (Lines{L"Copies cannot be changed because:",
                                      L"The administrator has fixed this setting."}));
}

TEST_F(Balloons, EachActiveConstraintGivesAConditionLine) {
    auto staple = balloon(L"staple");
    auto icon = iconFor(staple);
    model->notifyObservers();
    EXPECT_TRUE(icon->isEnabled());
    const std::wstring reason = L"Staple cannot be changed because:";
    // The two trailing spaces are part of the expected text, as the lines are compared exactly.
    const std::wstring finisher = L"- Finisher is set to Not Installed  ";
    EXPECT_EQ(clicked(staple), (Lines{reason, finisher}));

    // This makes a second constraint active while the first still holds, so its line is added
    // after the finisher's.
    ASSERT_TRUE(model->setValue(L"standardpages_mediatype", L"transparency", false));
    model->notifyObservers();
    EXPECT_EQ(clicked(staple), (Lines{reason, finisher, L"- Paper Type is set to Transparency  "}));
}

// The feature's own text replaces the heading as well as the reasons, so the list has one line and
// no "cannot be changed because".
TEST_F(Balloons, AFeatureWithItsOwnWordingShowsThatAlone) {
    auto usercode = balloon(L"usercode");
    iconFor(usercode);
    model->notifyObservers();
    EXPECT_EQ(clicked(usercode),
              (Lines{L"The user code is your login name; the administrator has fixed it.\n"}));
    // Collected for another feature, the feature's own wording does not apply.
    usercode->setItemName(L"tonersaving");
    EXPECT_EQ(clicked(usercode), (Lines{L"Off cannot be changed because:", kLockedChoice}));
}

TEST_F(Balloons, AFreeFeatureHidesItsIcon) {
    auto duplex = balloon(L"duplex");
    auto icon = iconFor(duplex);
    // Shown first, so that the hidden state checked below must come from the update and not from
    // how the icon started out.
    icon->showIcon();
    model->notifyObservers();
    EXPECT_TRUE(icon->isHidden());
    auto unknown = balloon(L"nosuchfeature");
    auto other = iconFor(unknown);
    other->showIcon();
    model->notifyObservers();
    EXPECT_TRUE(other->isHidden());
}

TEST_F(Balloons, AValueMonitorShowsTheOptionTextAndMasksPrivateFeatures) {
    // The label puts the feature's title and a line break before the value. Masking covers the
    // value alone: "Off" becomes three stars and "Staple" stays readable.
    const struct {
        bool label;
        bool masked;
        const wchar_t* shown;
    } cases[] = {{false, false, L"Off"},
                 {true, false, L"Staple\r\nOff"},
                 {false, true, L"***"},
                 {true, true, L"Staple\r\n***"}};
    for (const auto& c : cases) {
        auto monitor = ValueMonitor::create(L"staple", model, metaData.get(), c.label, c.masked);
        ASSERT_NE(monitor, nullptr);
        auto text =
            TextComponent::create(L"staple", GeometryRecord{5, 5, 80, 30, 0}, page->window(),
                                  nullptr, metaData.get(), nullptr, nullptr, false, L"");
        text->show();
        monitor->setGui(text);
        model->notifyObservers();
        EXPECT_EQ(text->caption(), c.shown);
        // Shown again only when the value changes.
        text->setText(L"");
        model->notifyObservers();
        EXPECT_EQ(text->caption(), L"");
    }
    // Without an option text the value itself is shown (masked: one "*" a character).
    auto monitor = ValueMonitor::create(L"usercode", model, metaData.get(), false, true);
    auto text = TextComponent::create(L"usercode", GeometryRecord{5, 5, 80, 30, 0}, page->window(),
                                      nullptr, metaData.get(), nullptr, nullptr, false, L"");
    monitor->setGui(text);
    model->notifyObservers();
    const std::wstring value = model->getValue(L"usercode").value;
    // With an empty value the caption check would also pass when nothing had been shown.
    ASSERT_FALSE(value.empty());
    EXPECT_EQ(text->caption(), std::wstring(value.size(), L'*'));
}

// A pick-one item whose choice "a" is disabled while the finisher is anything but not
// installed (a relation "is" counts as not equal), and "b" free.
class PickOneModel : public Application {
  public:
    // Links the records into "a", then "b", with both constraints hanging on "a". The pointers
    // lead into this object's own members, so it must not be copied or moved, nor its strings
    // changed, after this. The members are declared below but are already initialised when the
    // body runs.
    PickOneModel() : Application(nullptr, nullptr, nullptr) {
        condition_.name = finisher_.data();
        condition_.value = notInstalled_.data();
        // With "is" the expected line reads "Finisher is not set to Not Installed".
        condition_.op = is_.data();
        // The inactive constraint comes first, so the active one is found only if the search goes
        // on past it.
        inactive_.next = &constraint_;
        constraint_.active = 1;
        constraint_.conditions = &condition_;
        choices_[0].name = a_.data();
        choices_[0].disabled = 1;
        choices_[0].constraints = &inactive_;
        choices_[0].next = &choices_[1];
        choices_[1].name = b_.data();
        item_.kind = kind_.data();
        item_.kindRecord = &choices_[0];
        // The current value is the free choice, so the lock lies on a choice that is not selected.
        item_.currentValue = b_.data();
    }
    const CDB_Item_S* getItemInfo(const std::wstring& name) override {
        return name == L"choice" ? &item_ : nullptr;
    }

  private:
    std::wstring kind_ = L"pickone", a_ = L"a", b_ = L"b";
    std::wstring finisher_ = L"option_finisher", notInstalled_ = L"notinstalled", is_ = L"is";
    CDB_Condition_S condition_{};
    CDB_Constraint_S inactive_{};
    CDB_Constraint_S constraint_{};
    CDB_PickOne_S choices_[2]{};
    CDB_Item_S item_{};
};

TEST_F(Balloons, OnlyTheNamedChoiceCountsInADialog) {
    auto choices = std::make_shared<PickOneModel>();
    // All four balloons watch the same item. The first counts a lock on any choice and is shown;
    // the second does not and stays hidden. The dialog balloons look at one named choice: "a" is
    // disabled and shows the icon, "b" is free and hides it.
    const struct {
        std::shared_ptr<BalloonCoordinator> balloon;
        bool shown;
    } cases[] = {
        {BalloonCoordinator::create(L"choice", choices, page->window(), metaData.get(), storage,
                                    dialog, true),
         true},
        {BalloonCoordinator::create(L"choice", choices, page->window(), metaData.get(), storage,
                                    dialog, false),
         false},
        {BalloonCoordinator::createForDialog(L"choice", L"a", choices, page->window(),
                                             metaData.get(), storage, dialog),
         true},
        {BalloonCoordinator::createForDialog(L"choice", L"b", choices, page->window(),
                                             metaData.get(), storage, dialog),
         false},
    };
    for (const auto& c : cases) {
        auto icon = iconFor(c.balloon);
        // Called directly, because these balloons belong to the hand-built model and notifying the
        // fixture's model would not reach them.
        c.balloon->onValueChanged();
        EXPECT_EQ(icon->isEnabled(), c.shown);
        EXPECT_EQ(icon->isHidden(), !c.shown);
    }
    // The choice's reason names it; the inactive constraint gives no line.
    EXPECT_EQ(clicked(cases[0].balloon), (Lines{L"a cannot be changed because:",
                                                L"- Finisher is not set to Not Installed  "}));
}

}  // namespace
