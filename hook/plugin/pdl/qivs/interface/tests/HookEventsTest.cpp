// The plug-in's exports and event table, called as a host calls them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/foundation/CriticalSectionLock.h"
#include "common/foundation/DriverContext.h"
#include "common/foundation/PrinterHandle.h"
#include "common/include/HookInterface.h"
#include "hook/plugin/pdl/qivs/interface/HookEvents.h"
#include "hook/plugin/pdl/qivs/interface/PluginHook.h"

namespace {

// Holds what activation needs. The hook keeps the addresses of the lock and the printer, so a test
// must inactivate its hook before the fixture goes away.
class HookEventsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Activation only keeps the printer: a wrapped handle that is never opened will do.
        printer_.reset(PrinterHandle::createFromHandle(reinterpret_cast<HANDLE>(0x1)));
        ASSERT_NE(printer_, nullptr);
        EventHookFuncList list{};
        ASSERT_EQ(HookEvents::eventList(1, &list), 1);
        table_.assign(list.entries, list.entries + list.count);
    }

    // The default flags 22 are 0x16, with neither 0x8 nor 0x1 set, which gives mode 0.
    HookHandle activate(const wchar_t* language, int32_t* status, DWORD flags = 22) {
        context_.setFlags(flags);
        return HookEvents::activate(GetModuleHandleW(nullptr), &lock_, &context_, printer_.get(),
                                    L"scripthook", language, status);
    }

    // The cast is unchecked, so F must be the function type that belongs to the id. An id missing
    // from the table gives null, which must not be called.
    template <typename F>
    F event(int64_t id) const {
        for (const EventHookEntry& e : table_)
            if (e.eventId == id)
                return reinterpret_cast<F>(e.function);
        return nullptr;
    }

    CriticalSectionLock lock_;
    DriverContext context_;
    std::unique_ptr<PrinterHandle> printer_;
    std::vector<EventHookEntry> table_;
};

TEST_F(HookEventsTest, ActivationWantsEveryArgumentAndExactlyQivs) {
    // 2 is neither the success value 1 nor the refusal value 4, so it shows whether the status was
    // written at all.
    int32_t status = 2;
    HMODULE host = GetModuleHandleW(nullptr);
    const wchar_t* qivs = L"QIVS";
    struct Null {
        HMODULE host;
        void* value;
        DriverContext* context;
        PrinterHandle* printer;
        const wchar_t* name;
        const wchar_t* language;
        int32_t* status;
    } nulls[] = {
        {nullptr, &lock_, &context_, printer_.get(), L"h", qivs, &status},
        {host, nullptr, &context_, printer_.get(), L"h", qivs, &status},
        {host, &lock_, nullptr, printer_.get(), L"h", qivs, &status},
        {host, &lock_, &context_, nullptr, L"h", qivs, &status},
        {host, &lock_, &context_, printer_.get(), nullptr, qivs, &status},
        {host, &lock_, &context_, printer_.get(), L"h", nullptr, &status},
        {host, &lock_, &context_, printer_.get(), L"h", qivs, nullptr},
    };
    // Each row has exactly one null argument. Such a call returns null without touching the
    // status, even where the status pointer itself is valid.
    for (const Null& n : nulls) {
        EXPECT_EQ(HookEvents::activate(n.host, n.value, n.context, n.printer, n.name, n.language,
                                       n.status),
                  nullptr);
        EXPECT_EQ(status, 2);
    }
    // With all arguments present, a wrong language name does set the status, to 4. The match is
    // exact: a longer name, lower case and an empty text are all refused.
    for (const wchar_t* refused : {L"QIVS4536", L"qivs", L""}) {
        status = 2;
        EXPECT_EQ(activate(refused, &status), nullptr);
        EXPECT_EQ(status, 4);
    }
    status = 2;
    HookHandle hook = activate(L"QIVS", &status);
    ASSERT_NE(hook, nullptr);
    EXPECT_EQ(status, 1);
    auto* object = static_cast<PluginHook*>(hook);
    EXPECT_EQ(object->getName(), L"scripthook");
    EXPECT_EQ(object->getHostValue(), &lock_);
    EXPECT_EQ(object->getPrinterHandle(), printer_.get());
    EXPECT_EQ(object->getHostInstance(), host);
    HookEvents::inactivate(hook);
    // Null is accepted, so a caller may pass on the result of a failed activation.
    HookEvents::inactivate(nullptr);
}

TEST_F(HookEventsTest, TheTableListsTenEventsInOrder) {
    EXPECT_EQ(HookEvents::eventList(1, nullptr), 0);
    std::vector<int64_t> ids;
    for (const EventHookEntry& e : table_) {
        ids.push_back(e.eventId);
        EXPECT_NE(e.function, nullptr);
    }
    // The order is checked as well as the ids: the dialog events 300 to 302 come first, and there
    // is no 106.
    EXPECT_EQ(ids, (std::vector<int64_t>{300, 301, 302, 100, 101, 102, 103, 104, 105, 107}));
}

TEST_F(HookEventsTest, TheModeFollowsTheContextFlags) {
    struct Case {
        DWORD flags;
        int32_t mode;
    } cases[] = {{0, 0}, {0x8, 1}, {0x1, 2}, {0x9, 2}, {22, 0}, {14, 1}, {46, 1}};
    // Bit 0x1 is decisive and gives 2 even together with 0x8, as 0x9 shows. Without it 0x8 gives
    // 1, and otherwise the mode is 0. So 14 (8+4+2) and 46 (32+8+4+2) give 1, while 22 (16+4+2)
    // gives 0.
    for (const Case& c : cases) {
        EXPECT_EQ(PluginHook::modeOfFlags(c.flags), c.mode) << c.flags;
        int32_t status = 0;
        // The same flags go through activation too, which shows that the mode is taken from the
        // context and kept by the hook.
        HookHandle hook = activate(L"QIVS", &status, c.flags);
        ASSERT_NE(hook, nullptr);
        EXPECT_EQ(static_cast<PluginHook*>(hook)->mode(), c.mode) << c.flags;
        HookEvents::inactivate(hook);
    }
}

TEST_F(HookEventsTest, EventsBeforeInitialisationAnswerNothingAndOnlyToggleTheDialogPhase) {
    int32_t status = 0;
    HookHandle hook = activate(L"QIVS", &status);
    ASSERT_NE(hook, nullptr);
    auto* object = static_cast<PluginHook*>(hook);

    EXPECT_EQ(event<HookEvent102>(102)(hook), nullptr);
    EXPECT_EQ(event<HookEvent103>(103)(hook, L"pwmk_print", L"on"), 0);
    EXPECT_EQ(event<HookEvent104>(104)(hook, L"pwmk_print"), nullptr);
    // 7 is an arbitrary start value: event 105 leaves the result alone when there is no feature
    // set, so a caller must initialise it.
    int32_t result = 7;
    event<HookEvent105>(105)(hook, L"pwmk_print", &result);
    EXPECT_EQ(result, 7);

    // Event 300 needs both arguments. Without a status pointer the phase does not begin, and
    // without a hook the status becomes 4.
    event<HookEvent300>(300)(hook, nullptr);
    EXPECT_FALSE(object->inDialogPhase());
    status = 2;
    event<HookEvent300>(300)(nullptr, &status);
    EXPECT_EQ(status, 4);
    event<HookEvent300>(300)(hook, &status);
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(object->inDialogPhase());
    // A dialog that cannot be made leaves the status at 4.
    event<HookEvent302>(302)(hook, L"Dialog_Watermark", nullptr, nullptr, &status);
    EXPECT_EQ(status, 4);
    // Event 301 ends the phase that 300 began, also after a dialog that failed. Neither event
    // initialises the hook or makes a feature set.
    event<HookEvent301>(301)(hook);
    EXPECT_FALSE(object->inDialogPhase());
    EXPECT_FALSE(object->isInitialized());
    EXPECT_EQ(object->getFeatureSet(), nullptr);
    HookEvents::inactivate(hook);
}

}  // namespace
