/*
 * Checks how the settings models of one sheet share values, tell each other of changes and write
 * to the capabilities database. Models made by the fixture share one adapter and one registry: a
 * value typed in one is seen by another, and an accepted write is broadcast by registry id. A
 * journal written by observers and recording models fixes the order of these calls, while the fake
 * database keeps the texts it was sent. The last tests cover the id pool and the registry by
 * themselves.
 */
#include "driver/ui/mono/gui/dll/Application.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/foundation/StringUtil.h"
#include "driver/ui/mono/gui/dll/ApplicationRegistry.h"
#include "driver/ui/mono/gui/dll/MetaDataAdapter.h"
#include "driver/ui/mono/gui/dll/coordinators/Coordinator.h"
#include "driver/ui/mono/gui/dll/tests/FakeCapsDB.h"

using guitest::FakeCapsDB;
using guitest::FakeMetaData;

namespace {

using Journal = std::vector<std::string>;

// An observer that writes down what the model tells it; it may watch another observer in.
class Observer : public Coordinator {
  public:
    Observer(Journal& journal, std::string label, std::shared_ptr<Application> model)
        : Coordinator(L"observer", std::move(model), nullptr, nullptr),
          journal_(journal),
          label_(std::move(label)) {}
    // The self pointer can be set only once make_shared has finished, and attach comes after it.
    // The model does not keep the observer alive, so the caller must hold the returned pointer for
    // as long as it wants entries in the journal.
    static std::shared_ptr<Observer> create(Journal& journal, std::string label,
                                            std::shared_ptr<Application> model) {
        auto observer = std::make_shared<Observer>(journal, std::move(label), std::move(model));
        observer->setSelf(observer);
        observer->attach();
        return observer;
    }
    // The entry is written before the newcomer is attached, and the attaching happens in the
    // middle of the model's own pass over its observers.
    void onModelUpdate() override {
        journal_.push_back(label_ + " update");
        if (late)
            late->attach();
    }
    void execute() override {}
    void onValueChanged() override { journal_.push_back(label_ + " changed"); }
    std::wstring getTypeName() const override { return L"Observer"; }

    std::shared_ptr<Coordinator> late;

  private:
    Journal& journal_;
    std::string label_;
};

// A model that writes down its refreshes.
class RecordingModel : public Application {
  public:
    // The constructor is private, which make_shared could not reach, hence the plain new. The
    // model has no registry yet; recording() adds that, while one test leaves it out on purpose.
    static std::shared_ptr<RecordingModel> create(Journal& journal, MetaDataIF* metaData,
                                                  std::shared_ptr<MetaDataAdapter> adapter) {
        std::shared_ptr<RecordingModel> model(
            new RecordingModel(journal, metaData, std::move(adapter)));
        model->setSelf(model);
        return model;
    }
    // The line is written before the base class runs, so whatever that refresh sets off stands
    // after it in the journal.
    void refresh(bool propagate, bool reload) override {
        journal_.push_back("refresh " + std::to_string(id()) + (propagate ? " propagate" : "") +
                           (reload ? " reload" : ""));
        Application::refresh(propagate, reload);
    }

  private:
    RecordingModel(Journal& journal, MetaDataIF* metaData, std::shared_ptr<MetaDataAdapter> adapter)
        : Application(metaData, nullptr, std::move(adapter)), journal_(journal) {}

    Journal& journal_;
};

class SettingsModel : public ::testing::Test {
  protected:
    // The second text of each item is its current value. The item "locked" stands for a feature
    // whose writes the database refuses.
    void SetUp() override {
        caps.items[L"userid"] = {L"string", L"db-user", L"guest"};
        caps.items[L"duplex"] = {L"pickone", L"none", L"none"};
        caps.items[L"copies"] = {L"range", L"1", L"1"};
        caps.items[L"locked"] = {L"refused", L"x", L"x"};
        metaData.caps = &caps;
        adapter = std::make_shared<MetaDataAdapter>(&metaData);
        registry = std::make_shared<ApplicationRegistry>();
    }
    // Each call gives a further model over the same adapter and registry, as the pages of one
    // sheet would have.
    std::shared_ptr<Application> model() {
        return Application::create(&metaData, nullptr, adapter, registry);
    }
    // A recording model registered in the sheet's registry.
    std::shared_ptr<RecordingModel> recording() {
        auto model = RecordingModel::create(journal, &metaData, adapter);
        model->setRegistry(registry);
        return model;
    }

    Journal journal;
    FakeCapsDB caps;
    FakeMetaData metaData;
    std::shared_ptr<MetaDataAdapter> adapter;
    std::shared_ptr<ApplicationRegistry> registry;
};

TEST_F(SettingsModel, AStringGuiFeatureStaysPendingForTheWholeSheet) {
    auto writer = model();
    auto reader = model();
    // With true the feature is watched as a string of the GUI: setValue then keeps the text
    // pending instead of writing it, so the database still holds "db-user".
    writer->watchFeature(L"userid", true);
    ASSERT_TRUE(writer->setValue(L"userid", L"typed", true));
    EXPECT_EQ(caps.items[L"userid"].current, L"db-user");
    EXPECT_EQ(writer->getValue(L"userid").value, L"typed");
    EXPECT_EQ(reader->getValue(L"userid").value, L"typed");
    EXPECT_EQ(std::wstring(reader->getItemInfo(L"userid")->currentValue), L"typed");
    // Only this commit sends the pending text to the database, as one JSON object.
    writer->commitStrings(false);
    EXPECT_EQ(caps.multiWrites.back(), LR"({"userid":"typed"})");
}

TEST_F(SettingsModel, ARejectedValueTellsOnlyTheOwnObservers) {
    auto writer = recording();
    auto other = recording();
    auto observer = Observer::create(journal, "own", writer);
    // A refused write and an unknown feature end alike: the result is false, model 0 refreshes
    // itself and its observer hears of a changed value, so a control can go back to the real one.
    // The other model gets no refresh.
    EXPECT_FALSE(writer->setValue(L"locked", L"y", true));
    EXPECT_FALSE(writer->setValue(L"nosuch", L"y", true));
    EXPECT_EQ(journal, (Journal{"refresh 0 propagate", "own changed", "refresh 0 propagate",
                                "own changed"}));
    EXPECT_FALSE(other->refreshPending());
    EXPECT_FALSE(writer->refreshPending());
}

TEST_F(SettingsModel, AnAcceptedBroadcastReloadsTheOtherModelsInIdOrder) {
    auto first = recording();
    auto writer = recording();
    auto gone = recording();
    auto last = recording();
    // This frees the model with id 2, so the broadcast below has a gap to pass over between 0 and
    // 3.
    gone.reset();
    journal.clear();
    ASSERT_TRUE(writer->setValue(L"duplex", L"longedge", true));
    EXPECT_EQ(caps.items[L"duplex"].current, L"longedge");
    // The writer comes first and refreshes with propagate; models 0 and 3 follow with reload and
    // without propagate.
    EXPECT_EQ(journal, (Journal{"refresh 1 propagate", "refresh 0 reload", "refresh 3 reload"}));
    EXPECT_TRUE(first->refreshPending());
    EXPECT_TRUE(last->refreshPending());
    EXPECT_TRUE(writer->refreshPending());
}

TEST_F(SettingsModel, WritesOfSeveralValuesAndResetsPassEmptyTextsToo) {
    auto sheet = model();
    sheet->watchFeature(L"userid", true);
    sheet->setValues({{L"userid", L"typed"}}, false);
    // The string is held back because the second argument is false. Nothing is left to write, yet
    // the call is still made, with an empty text.
    EXPECT_EQ(caps.multiWrites, std::vector<std::wstring>{L""});
    sheet->setValues({{L"userid", L"typed"}, {L"a\"b", L"1"}}, true);
    // With true the string goes along. The keys come out sorted, not in the order given, and the
    // quote inside a name is escaped.
    EXPECT_EQ(caps.multiWrites.back(), LR"({"a\"b":"1","userid":"typed"})");
    sheet->resetValues({L"userid"});
    // A string feature is reset by a call of its own and left out of the list, so here the list is
    // an empty text. With three names below, the list holds the other two, sorted.
    EXPECT_EQ(caps.multiResets, std::vector<std::wstring>{L""});
    EXPECT_EQ(caps.resets, std::vector<std::wstring>{L"userid"});
    sheet->resetValues({L"duplex", L"userid", L"copies"});
    EXPECT_EQ(caps.multiResets.back(), LR"(["copies","duplex"])");
}

TEST_F(SettingsModel, InitialValuesAreTheFirstSeen) {
    auto sheet = model();
    sheet->watchFeature(L"duplex", false);
    caps.items[L"duplex"].current = L"longedge";
    // The pending refresh makes the model read again, so the second watch meets "longedge". The
    // initial value must stay the "none" of the first watch, which reapply then writes.
    sheet->setRefreshPending();
    sheet->watchFeature(L"duplex", false);
    // An unknown feature may be watched, but it shows up neither in the values written back nor in
    // the resets.
    sheet->watchFeature(L"nosuch", false);
    sheet->reapply();
    EXPECT_EQ(caps.multiWrites.back(), LR"({"duplex":"none"})");
    sheet->restoreDefaults();
    EXPECT_EQ(caps.multiResets.back(), LR"(["duplex"])");
}

TEST_F(SettingsModel, ObserverPassesSkipTheDeadAndTheNewcomers) {
    auto sheet = model();
    auto first = Observer::create(journal, "first", sheet);
    auto dead = Observer::create(journal, "dead", sheet);
    // Made without create, so that it has its self pointer but is not attached until the first
    // observer is updated.
    auto late = std::make_shared<Observer>(journal, "late", sheet);
    late->setSelf(late);
    first->late = late;
    dead.reset();
    sheet->notifyObservers();
    // The update pass covers those present when it began, so the newcomer misses it; the pass for
    // changed values starts afterwards and includes it.
    EXPECT_EQ(journal, (Journal{"first update", "first changed", "late changed"}));
    // Without this the first observer would attach the same newcomer again in the next pass.
    first->late.reset();
    journal.clear();
    sheet->setNotifySuspended(true);
    sheet->notifyObservers();
    // Suspending holds back only the pass for changed values; the update pass still runs and now
    // includes the newcomer.
    EXPECT_EQ(journal, (Journal{"first update", "late update"}));
}

TEST_F(SettingsModel, AModelNameChangeRefetchesBothNameLists) {
    caps.featureNames = {L"duplex", L"copies"};
    caps.optionNames = {L"option_finisher"};
    auto sheet = model();
    EXPECT_EQ(sheet->getFeatureNames(), (std::vector<std::wstring>{L"duplex", L"copies"}));
    sheet->getFeatureNames();
    sheet->getOptionNames();
    // The second call for the feature names was answered without asking the database again.
    EXPECT_EQ(caps.featureListCalls, 1);
    caps.modelName = L"Other";
    caps.featureNames = {L"staple"};
    // The option names are asked for first after the change of model. The feature names must still
    // be fetched anew by the following call, or it would give the two names of the old model.
    EXPECT_EQ(sheet->getOptionNames(), std::vector<std::wstring>{L"option_finisher"});
    EXPECT_EQ(sheet->getFeatureNames(), std::vector<std::wstring>{L"staple"});
    EXPECT_EQ(caps.optionListCalls, 2);
    EXPECT_EQ(caps.featureListCalls, 2);
}

TEST_F(SettingsModel, AnEmptyRegistryKeepsTheId) {
    auto first = model();
    auto second = model();
    EXPECT_EQ(second->id(), 1);
    second->setRegistry(nullptr);
    // Taking the registry away leaves the old id in place; only another registry gives a new one,
    // here 0 as its first model.
    EXPECT_EQ(second->id(), 1);
    auto other = std::make_shared<ApplicationRegistry>();
    second->setRegistry(other);
    EXPECT_EQ(second->id(), 0);
}

TEST(IdPoolRange, HandsOutTheRangeThenTheNoIdValue) {
    // The first two arguments bound the range, the third is the value given when no id is left,
    // and the fourth is where handing out begins.
    IdPool pool(0, 1, -1, 0);
    EXPECT_EQ(pool.acquire(), 0);
    EXPECT_EQ(pool.acquire(), 1);
    EXPECT_EQ(pool.acquire(), -1);
    // The no-id value and numbers outside 0 to 1 are ignored on release; otherwise the next
    // acquire would give one of them out.
    for (int32_t id : {-1, -5, 2})
        pool.release(id);
    EXPECT_EQ(pool.acquire(), -1);
    pool.release(0);
    EXPECT_EQ(pool.acquire(), 0);

    // Starting at the largest int32_t, the pool has one id to give. Counting on from there would
    // overflow, so it must answer -1 next.
    IdPool wide(0, 2147483647, -1, 2147483647);
    EXPECT_EQ(wide.acquire(), 2147483647);
    EXPECT_EQ(wide.acquire(), -1);
}

TEST_F(SettingsModel, TheRegistryReusesFreedIdsAndSkipsTheDead) {
    auto a = recording();
    auto b = recording();
    auto c = recording();
    EXPECT_EQ((std::vector<int32_t>{a->id(), b->id(), c->id()}), (std::vector<int32_t>{0, 1, 2}));
    registry->remove(1);
    registry->remove(0);
    // Neither -1 nor the unused 7 may enter the pool of free ids: the next models get 0 and 1, and
    // the one after them 3.
    registry->remove(-1);
    registry->remove(7);
    auto d = recording();
    auto e = recording();
    EXPECT_EQ(d->id(), 0);
    EXPECT_EQ(e->id(), 1);
    EXPECT_EQ(recording()->id(), 3);
    // A model can ask for a certain id; 2 is still held by another living model at this point.
    EXPECT_EQ(registry->add(a, 2), 2);
    // A model listed under an id of this registry that it never removes when it goes.
    auto stray = RecordingModel::create(journal, &metaData, adapter);
    EXPECT_EQ(registry->add(stray, 5), 5);
    stray.reset();
    c.reset();
    journal.clear();
    registry->broadcast(-1, false);
    // Only the models made last are reached. The first one is alive, but its listing under 2 no
    // longer counts once the model that had that id is gone, and the entry under 5 leads to a dead
    // model.
    EXPECT_EQ(journal, (Journal{"refresh 0", "refresh 1"}));
    registry->markAllForRefresh();
    EXPECT_TRUE(d->refreshPending());
    EXPECT_FALSE(a->refreshPending());
}

}  // namespace
