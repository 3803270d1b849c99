/*
 * Checks the controls that the edit-box agent factories build from an item name and a parameter
 * hash: plain, range, confirmed and spin boxes. A test fills the hash, lets a factory build the
 * group, then looks up the child control and checks its place, window style or limits. Item
 * values, wordings and the validator reach the agents through the context, so SetUp completes it
 * before a test creates an agent.
 */
#include "driver/ui/mono/gui/dll/agents/EditBoxAgents.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "driver/ui/mono/gui/dll/Application.h"
#include "driver/ui/mono/gui/dll/InputValidator.h"
#include "driver/ui/mono/gui/dll/controls/ConfirmationEditBoxComponent.h"
#include "driver/ui/mono/gui/dll/controls/EditBoxComponent.h"
#include "driver/ui/mono/gui/dll/controls/GuiContainer.h"
#include "driver/ui/mono/gui/dll/controls/RangeEditBoxComponent.h"
#include "driver/ui/mono/gui/dll/controls/StaticComponent.h"
#include "driver/ui/mono/gui/dll/controls/UpDownBoxComponent.h"
#include "driver/ui/mono/gui/dll/controls/ValueEditBoxComponent.h"
#include "driver/ui/mono/gui/dll/tests/AgentMachine.h"
#include "platform/testing/Recorder.h"

using guitest::Params;
using guitest::put;

namespace {

// Items by name with the current values the test gives; nothing else is known.
class ValuesModel : public Application {
  public:
    ValuesModel() : Application(nullptr, nullptr, nullptr) {}
    // The record's currentValue points into the string held by values_, so nothing is copied. Map
    // nodes stay where they are when other names are added, but a later set() of the same name can
    // move its text; the pointer is right again after the next call here.
    const CDB_Item_S* getItemInfo(const std::wstring& name) override {
        auto found = values_.find(name);
        if (found == values_.end())
            return nullptr;
        items_[name].currentValue = found->second.data();
        return &items_[name];
    }
    void set(const std::wstring& name, const std::wstring& value) { values_[name] = value; }

  private:
    std::map<std::wstring, std::wstring> values_;
    std::map<std::wstring, CDB_Item_S> items_;
};

// The edit-box agents over the stand-in dialog; the sample archive's fixed settings make the
// job code, the user code and the password private.
class EditBoxAgents : public guitest::AgentMachine {
  protected:
    void SetUp() override {
        AgentMachine::SetUp();
        context->metaData = &wordingData;
        context->settingsModel = model;
        // The validator works on the same model and wordings as the context. It has to be in the
        // context before a box is built, because the test of differing entries expects validate()
        // to find a box that an agent made.
        validator = InputValidator::create(window(), &wordingData, model);
        ASSERT_NE(validator, nullptr);
        context->inputValidator = validator;
    }
    Params placed(int32_t x, int32_t y, int32_t width) {
        Params p = params();
        put(p, L"x", x);
        put(p, L"y", y);
        put(p, L"width", width);
        return p;
    }
    static DWORD styleOf(HWND window) {
        return static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
    }
    static bool masked(HWND window) { return (styleOf(window) & ES_PASSWORD) != 0; }

    std::shared_ptr<ValuesModel> model = std::make_shared<ValuesModel>();
    std::shared_ptr<InputValidator> validator;
};

TEST_F(EditBoxAgents, AnEditBoxIsOneLineUnlessTheLayoutGivesAHeight) {
    // Heights are in dialog units. A missing height and -1 both give the one-line box of 22 units,
    // while 66 is taken as given and turns on the multi-line styles.
    const struct {
        int32_t height;  // 0: not given
        int32_t units;
        bool multiLine;
    } cases[] = {{0, 22, false}, {-1, 22, false}, {66, 66, true}};
    for (const auto& c : cases) {
        Params p = placed(30, 20, 100);
        // Zero leaves the key out of the hash, whereas -1 is really passed; the two are separate
        // inputs that must end in the same default.
        if (c.height != 0)
            put(p, L"height", c.height);
        auto group = shownGroup(EditBoxAgentFactory::createComponent, L"userid", p);
        auto box = child<EditBoxComponent>(group, L"EditBoxComponent");
        ASSERT_NE(box, nullptr) << c.height;
        expectPlace(placeOf(box, window()), 30, 20, 100, c.units);
        const DWORD style = styleOf(box->getHandle());
        EXPECT_EQ((style & ES_MULTILINE) != 0, c.multiLine) << c.height;
        EXPECT_EQ((style & ES_WANTRETURN) != 0, c.multiLine) << c.height;
        EXPECT_EQ(group->kind(), GuiContainer::Label);
    }
}

TEST_F(EditBoxAgents, OnlyPrivateFeaturesOrMaskMakeAPlainBoxMasked) {
    // Either reason is enough on its own: "usercode" is on the private list and is masked without
    // the parameter, "userid" is masked only when the layout asks for it, and having both changes
    // nothing.
    const struct {
        const wchar_t* name;
        bool mask;
        bool masked;
    } cases[] = {{L"usercode", false, true},
                 {L"userid", false, false},
                 {L"userid", true, true},
                 {L"usercode", true, true}};
    for (const auto& c : cases) {
        Params p = placed(30, 20, 100);
        if (c.mask)
            put(p, L"mask", true);
        auto box = child<EditBoxComponent>(
            shownGroup(EditBoxAgentFactory::createComponent, c.name, p), L"EditBoxComponent");
        ASSERT_NE(box, nullptr) << c.name;
        EXPECT_EQ(masked(box->getHandle()), c.masked) << c.name << c.mask;
    }
    EXPECT_TRUE(EditBoxAgentFactory::isPrivateFeature(*context, L"password"));
    EXPECT_FALSE(EditBoxAgentFactory::isPrivateFeature(*context, L"copies"));
}

TEST_F(EditBoxAgents, RangeLimitsComeFromTheNamedItems) {
    // Each limit is read from the item that the layout names. "firstpage" gives a lowest page of 5
    // and "lastpage" a highest of 40. A limit that is not named, or whose item is unknown, falls
    // back to 1 or 999999999. "five" is no number, and then no component is built at all.
    model->set(L"firstpage", L"5");
    model->set(L"lastpage", L"40");
    model->set(L"title", L"five");
    const struct {
        const wchar_t* minItem;
        const wchar_t* maxItem;
        bool built;
        int32_t lowest;
        int32_t highest;
    } cases[] = {
        {L"firstpage", nullptr, true, 5, 999999999},
        {nullptr, nullptr, true, 1, 999999999},
        {L"unknown", L"lastpage", true, 1, 40},
        {L"title", nullptr, false, 0, 0},
    };
    for (const auto& c : cases) {
        Params p = placed(30, 20, 100);
        if (c.minItem)
            put(p, L"min_item", c.minItem);
        if (c.maxItem)
            put(p, L"max_item", c.maxItem);
        auto agent = EditBoxAgentFactory::createRangeComponent(L"pagerange", p);
        // Even when the limit cannot be read the factory returns an agent; only its component is
        // null.
        ASSERT_NE(agent, nullptr);
        // The fixture's list keeps the agent alive after this iteration ends.
        agents.push_back(agent);
        auto group = std::static_pointer_cast<GuiContainer>(agent->getComponent());
        EXPECT_EQ(group != nullptr, c.built) << (c.minItem ? c.minItem : L"-");
        // This runs before the check of c.built, so child() also gets the null group of the last
        // case.
        auto box = child<RangeEditBoxComponent>(group, L"RangeEditBoxComponent");
        if (!c.built)
            continue;
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->getLowestPage(), c.lowest);
        EXPECT_EQ(box->getHighestPage(), c.highest);
    }
}

TEST_F(EditBoxAgents, AConfirmedEntryPutsItsSecondBoxBelowWithALabelOfItsOwn) {
    // The label's wording is looked up under the item's name with "_confirmation" added.
    wordingData.wordings.texts[L"password_confirmation"] = L"Confirm Password";
    Params p = placed(30, 20, 100);
    // A confirmed entry ignores the height: both boxes are expected to be 22 units high and not
    // 66.
    put(p, L"height", 66);
    auto group = shownGroup(ConfirmEditBoxAgentFactory::createComponent, L"password", p);
    auto box = child<ConfirmationEditBoxComponent>(group, L"ConfirmationEditBoxComponent");
    ASSERT_NE(box, nullptr);
    expectPlace(placeOf(box, window()), 30, 20, 100, 22);
    // The first box ends at 20 + 22 = 42. The label follows 4 units lower at 46 and is 14 high, so
    // the second box starts at 60.
    expectPlace(placeOf(box->confirmation(), window()), 30, 60, 100, 22);
    // The private list does not mask it.
    EXPECT_FALSE(masked(box->getHandle()));
    EXPECT_FALSE(masked(box->confirmation()->getHandle()));
    auto label = child<StaticComponent>(group, L"StaticComponent", L"password_confirmation");
    ASSERT_NE(label, nullptr);
    expectPlace(placeOf(label, window()), 30, 46, 100, 14);
    wchar_t text[64] = {};
    GetWindowTextW(label->getHandle(), text, 64);
    EXPECT_EQ(std::wstring(text), L"Confirm Password");
}

TEST_F(EditBoxAgents, TheConfirmHashPlacesTheSecondBox) {
    Params p = placed(30, 20, 100);
    // Only x and width are given for the second box. Its y of 60 and height of 22 are still worked
    // out from the first box, as they are without the hash.
    Params confirm = guitest::hash();
    put(confirm, L"x", 150);
    put(confirm, L"width", 60);
    put(p, L"confirm", confirm);
    // The mask is set on the outer hash and must reach both boxes.
    put(p, L"mask", true);
    auto box = child<ConfirmationEditBoxComponent>(
        shownGroup(ConfirmEditBoxAgentFactory::createComponent, L"password", p),
        L"ConfirmationEditBoxComponent");
    ASSERT_NE(box, nullptr);
    expectPlace(placeOf(box->confirmation(), window()), 150, 60, 60, 22);
    EXPECT_TRUE(masked(box->getHandle()));
    EXPECT_TRUE(masked(box->confirmation()->getHandle()));
}

TEST_F(EditBoxAgents, DifferingEntriesAreWarnedOfWhenThePageValidates) {
    wordingData.wordings.texts[L"warning_different_password"] = L"The passwords do not match.";
    auto box = child<ConfirmationEditBoxComponent>(
        shownGroup(ConfirmEditBoxAgentFactory::createComponent, L"password", placed(30, 20, 100)),
        L"ConfirmationEditBoxComponent");
    ASSERT_NE(box, nullptr);
    // What the item's limits would give both boxes.
    box->setLengthLimits(4, 8);
    // Both texts have four characters and so meet the limits of 4 to 8, which leaves the
    // difference in the last digit as the only thing to warn of.
    box->setText(L"1234");
    box->confirmation()->setText(L"1235");
    ASSERT_EQ(box->getText(), L"1234");
    EXPECT_FALSE(validator->validate(true));
    const auto boxes = platform::recordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    // The warning's wording is followed by a line break in the message, even when it is the only
    // one.
    EXPECT_EQ(boxes[0].text, L"The passwords do not match.\n");
}

TEST_F(EditBoxAgents, ASpinBoxIsOneLineAndNeverMasked) {
    // The item is on the private list and the layout gives a height of 80, yet a spin box follows
    // neither: it stays 22 units high and shows its text.
    Params p = placed(30, 20, 60);
    put(p, L"height", 80);
    auto group = shownGroup(SpinBoxAgentFactory::createComponent, L"usercode", p);
    auto spin = child<UpDownBoxComponent>(group, L"UpDownBoxComponent");
    ASSERT_NE(spin, nullptr);
    ASSERT_NE(spin->buddy(), nullptr);
    // The arrows take their part of the width.
    const RECT box = placeOf(spin->buddy(), window());
    EXPECT_EQ(box.left, DialogUnits::scaleX(30));
    EXPECT_EQ(box.top, DialogUnits::scaleY(20));
    EXPECT_EQ(box.bottom - box.top, DialogUnits::scaleY(22));
    EXPECT_FALSE(masked(spin->buddy()->getHandle()));
    EXPECT_EQ(group->kind(), GuiContainer::Label);
}

TEST_F(EditBoxAgents, WithoutAContextNothingIsBuilt) {
    // The four factory functions share one signature, so one loop covers them. Each must still
    // return an agent, so a caller can ask for the component and get null.
    for (auto create :
         {EditBoxAgentFactory::createComponent, EditBoxAgentFactory::createRangeComponent,
          ConfirmEditBoxAgentFactory::createComponent, SpinBoxAgentFactory::createComponent}) {
        // The hash is made by hash() and not by params(), so it carries no context.
        auto agent = create(L"userid", guitest::hash());
        ASSERT_NE(agent, nullptr);
        EXPECT_EQ(agent->getComponent(), nullptr);
    }
}

}  // namespace
