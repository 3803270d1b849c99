// The factory and the metadata object over a stand-in printer of the sample driver.
#include "driver/ui/mono/ddi/interface/datalayer/DatabaseFactory.h"

#include <memory>

#include "common/include/HookDispatcherIF.h"
#include "driver/ui/mono/ddi/interface/datalayer/CapsDBIF.h"
#include "driver/ui/mono/ddi/interface/datalayer/HelpDB.h"
#include "common/include/LangDB.h"
#include "driver/ui/mono/ddi/interface/datalayer/MediaTypeDB.h"
#include "driver/ui/mono/ddi/interface/datalayer/MetaData.h"
#include "driver/ui/mono/ddi/interface/datalayer/PaperDB.h"
#include "driver/ui/mono/ddi/interface/datalayer/tests/MetaDataMachine.h"

namespace datalayertest {
namespace {

// Relies on MetaDataMachine for the module, the lock, the opened printer and the driver context
// that each test hands to the factory.
class DatabaseFactoryTest : public MetaDataMachine {
  protected:
    // The raw pointer from create is owned by the caller, so it goes straight into a unique_ptr
    // and the factory dies with the test's scope. A refused create becomes an empty pointer, which
    // is why the tests compare with nullptr before using it.
    std::unique_ptr<DatabaseFactoryIF> makeFactory() {
        return std::unique_ptr<DatabaseFactoryIF>(
            DatabaseFactoryIF::create(module, &lock, printer.get(), &context, nullptr));
    }
};

TEST_F(DatabaseFactoryTest, TheHelpDatabaseAskedFirstBringsTheClientAndTheWordingDatabase) {
    auto factory = makeFactory();
    ASSERT_NE(factory, nullptr);
    // The help database has to be the first request on a fresh factory. Asking for the client or
    // the wording database before it would hide a help database that cannot be made on its own.
    HelpDB* help = factory->getHelpDB();
    ASSERT_NE(help, nullptr);
    LangDB* wording = factory->getLangDB();
    CapsDBIF* client = factory->getCapsDB();
    ASSERT_NE(wording, nullptr);
    ASSERT_NE(client, nullptr);
    EXPECT_STREQ(client->getModelName(), L"QIVS 4536");
    EXPECT_STRNE(wording->getLanguage(), L"");
    // A second request must answer the same pointer. The factory keeps what it made, and the test
    // never deletes any of these databases.
    EXPECT_EQ(factory->getHelpDB(), help);
    EXPECT_EQ(factory->getLangDB(), wording);
    EXPECT_EQ(factory->getCapsDB(), client);
    ASSERT_NE(factory->getPaperDB(), nullptr);
    EXPECT_STREQ(factory->getPaperDB()->getFeature(), L"documentsize");
    EXPECT_NE(factory->getDeviceDB(), nullptr);
}

TEST_F(DatabaseFactoryTest, NeedsTheModuleLockPrinterAndContextButNotTheBinding) {
    struct Case {
        const char* missing;
        HMODULE module;
        CriticalSectionLock* lock;
        PrinterHandle* printer;
        DriverContext* context;
    };
    // Each row leaves out exactly one argument, so a factory that is made after all points to the
    // one check that did not refuse.
    const Case cases[] = {
        {"module", nullptr, &lock, printer.get(), &context},
        {"lock", module, nullptr, printer.get(), &context},
        {"printer", module, &lock, nullptr, &context},
        {"context", module, &lock, printer.get(), nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DatabaseFactoryIF::create(c.module, c.lock, c.printer, c.context, nullptr),
                  nullptr)
            << c.missing;
    }
    // The counterpart to the rows above: with all four arguments present and a null binding the
    // factory is made, so the refusals come from the missing argument and not from the binding.
    EXPECT_NE(makeFactory(), nullptr);
}

TEST_F(DatabaseFactoryTest, TheMediaTypePlatformFlagIsSetOnlyByTheTextTwo) {
    struct Case {
        const wchar_t* value;
        int flag;
    };
    // The null row sets nothing and shows the default. "02" is the number 2 but not the text "2"
    // and must give 0, so a comparison by number would fail here.
    const Case cases[] = {{nullptr, 0}, {L"2", 1}, {L"02", 0}, {L"1", 0}};
    for (const Case& c : cases) {
        auto factory = makeFactory();
        // The value goes into the client before the media type database is first asked for, so the
        // flag is already decided by the new value when it is read.
        if (c.value) {
            ASSERT_TRUE(
                factory->getCapsDB()->setItemCurrentValue(L"controllerplatformtype", c.value, 1))
                << c.value;
        }
        MediaTypeDB* media = factory->getMediaTypeDB();
        ASSERT_NE(media, nullptr);
        // The conditional keeps a null pointer out of the failure message for the default row.
        EXPECT_EQ(media->platformFlag(), c.flag) << (c.value ? c.value : L"<default>");
    }
}

TEST_F(DatabaseFactoryTest, EachDispatcherIsMadeOnceAndIgnoresNamesOfNoLoadedModule) {
    auto factory = makeFactory();
    DialogHookIF* dialogs = factory->getDialogHook();
    ASSERT_NE(dialogs, nullptr);
    EXPECT_NE(factory->getUiEventHook(), nullptr);
    EXPECT_NE(factory->getBroadcastHook(), nullptr);
    EXPECT_NE(factory->getFeatureHook(), nullptr);
    // The dialog dispatcher is asked for again after the other three, so making those must not
    // replace it.
    EXPECT_EQ(factory->getDialogHook(), dialogs);
    // A module name no loaded module has is ignored.
    dialogs->event300(L"nosuchhook");
    dialogs->event302(L"nosuchhook", L"dialog_watermark", nullptr, nullptr);
}

TEST_F(DatabaseFactoryTest, WithTheHookFeatureFlagTheClientGetsTheFeatureDispatcher) {
    // The flag is added to the ones the context already has, and before the factory is made, so
    // that the client is built with it in place.
    context.setFlags(context.getFlags() | DriverContext::kHookFeatures);
    auto factory = makeFactory();
    ASSERT_NE(factory->getCapsDB(), nullptr);
    EXPECT_STREQ(factory->getCapsDB()->getModelName(), L"QIVS 4536");
    // The dispatcher must also be reachable from outside after the client was made with the flag
    // set.
    EXPECT_NE(factory->getFeatureHook(), nullptr);
}

class MetaDataTest : public MetaDataMachine {};

TEST_F(MetaDataTest, ForwardsToItsFactoryAndKeepsTheAnswers) {
    // The metadata object takes the same five arguments as the factory, again with a null binding,
    // and is owned by the test.
    std::unique_ptr<MetaDataIF> metadata(
        MetaData::create(module, &lock, printer.get(), &context, nullptr));
    ASSERT_NE(metadata, nullptr);
    // Compares addresses: the metadata object answers the caller's own context, not a copy of it.
    EXPECT_EQ(metadata->getContext(), &context);
    CapsDBIF* client = metadata->getCapsDB();
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(metadata->getCapsDB(), client);
    EXPECT_NE(metadata->getLangDB(), nullptr);
    EXPECT_NE(metadata->getPaperDB(), nullptr);
    EXPECT_NE(metadata->getDeviceDB(), nullptr);
    EXPECT_NE(metadata->getHelpDB(), nullptr);
    EXPECT_NE(metadata->getMediaTypeDB(), nullptr);
    EXPECT_NE(metadata->getFeatureHook(), nullptr);
    EXPECT_NE(metadata->getDialogHook(), nullptr);
    EXPECT_NE(metadata->getBroadcastHook(), nullptr);
    EXPECT_NE(metadata->getUiEventHook(), nullptr);
}

TEST_F(MetaDataTest, NeedsAPrinterAContextAndAFactory) {
    EXPECT_EQ(MetaData::create(module, &lock, nullptr, &context, nullptr), nullptr);
    EXPECT_EQ(MetaData::create(module, &lock, printer.get(), nullptr, nullptr), nullptr);
    // A null lock is one of the arguments the factory refuses, so this row shows that a failed
    // factory makes the whole metadata object fail.
    EXPECT_EQ(MetaData::create(module, nullptr, printer.get(), &context, nullptr), nullptr);
}

}  // namespace
}  // namespace datalayertest
