// A hook object over the entry stores of a stand-in printer's local storage, driven through the
// plug-in's event table as a host drives it, with a host whose settings a test sets.
#pragma once

#include <gtest/gtest.h>

#include <cwchar>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/include/HookInterface.h"
#include "common/include/HookRecords.h"
#include "common/include/HostBlocks.h"
#include "hook/plugin/pdl/qivs/interface/FeatureSet.h"
#include "hook/plugin/pdl/qivs/interface/HookEvents.h"
#include "hook/plugin/pdl/qivs/interface/PluginHook.h"
#include "hook/plugin/pdl/qivs/interface/tests/StoreFixture.h"

namespace featuretest {

// The host's settings behind the callbacks, with what was asked and what came back.
class HostDouble {
  public:
    HostCallbacks callbacks() { return HostCallbacks{this, &HostDouble::get, &HostDouble::free}; }

    std::map<std::wstring, std::wstring> settings;
    std::vector<std::wstring> asked;
    static int outstanding;

  private:
    static LPWSTR get(void* context, LPCWSTR name) {
        auto* host = static_cast<HostDouble*>(context);
        host->asked.push_back(name);
        auto found = host->settings.find(name);
        if (found == host->settings.end())
            return nullptr;
        auto* text = new wchar_t[found->second.size() + 1];
        std::wcscpy(text, found->second.c_str());
        ++outstanding;
        return text;
    }
    static void free(void* text) {
        delete[] static_cast<wchar_t*>(text);
        --outstanding;
    }
};
inline int HostDouble::outstanding = 0;

// The hook object with the environment a test gives: its storage, no driver information.
class TestHook : public PluginHook {
  public:
    TestHook(std::shared_ptr<LocalStorage> storage, int32_t mode)
        : PluginHook(&hostValue_, GetModuleHandleW(nullptr), nullptr, mode, 4),
          storage_(std::move(storage)) {}
    bool buildEnvironment(LangDB* langDB, PaperDB*,
                          const std::shared_ptr<HostCallbacks>&) override {
        createStores(storage_, langDB);
        return true;
    }
    std::shared_ptr<FeatureSet> buildFeatureSet(
        PaperDB* paperDB, LangDB* langDB,
        const std::shared_ptr<HostCallbacks>& callbacks) override {
        ++builds;
        return PluginHook::buildFeatureSet(paperDB, langDB, callbacks);
    }

    int builds = 0;

  private:
    int hostValue_ = 0;
    std::shared_ptr<LocalStorage> storage_;
};

// The builders only test the paper database for null.
inline PaperDB* const kPaperDB = reinterpret_cast<PaperDB*>(0x1000);

class FeatureFixture : public storetest::StoreFixture {
  protected:
    void SetUp() override {
        EventHookFuncList list{};
        ASSERT_EQ(HookEvents::eventList(1, &list), 1);
        table_.assign(list.entries, list.entries + list.count);
    }
    void TearDown() override { EXPECT_EQ(HostDouble::outstanding, 0); }

    void watermarks(const std::vector<std::string>& settings) { userList(L"watermark", settings); }

    // A hook initialised as event 100 does, with the host's callbacks (or none).
    void start(int32_t mode = 1, bool withCallbacks = true) {
        hook_ = std::make_unique<TestHook>(openStorage(), mode);
        HostCallbacks callbacks = host.callbacks();
        HookInitArgs args{withCallbacks ? &callbacks : nullptr, &wording, kPaperDB};
        event<HookEvent100>(100)(hook_.get(), &args);
    }

    template <typename F>
    F event(int64_t id) const {
        for (const EventHookEntry& e : table_)
            if (e.eventId == id)
                return reinterpret_cast<F>(e.function);
        return nullptr;
    }

    int32_t offer(const std::wstring& name, const std::wstring& value) {
        return event<HookEvent103>(103)(hook_.get(), name.c_str(), value.c_str());
    }
    // The current value event 104 reports, "<null>" for no record.
    std::wstring describe(const std::wstring& name) {
        auto* item = static_cast<HookItem_S*>(event<HookEvent104>(104)(hook_.get(), name.c_str()));
        if (!item)
            return L"<null>";
        std::wstring value = item->currentValue;
        event<HookEvent107>(107)(hook_.get(), item);
        return value;
    }
    int32_t resolve(const std::wstring& name) {
        int32_t result = -1;
        event<HookEvent105>(105)(hook_.get(), name.c_str(), &result);
        return result;
    }
    std::wstring value(const std::wstring& name) {
        auto feature = hook_->getFeatureSet()->find(name);
        return feature ? feature->getValue() : L"<missing>";
    }
    std::shared_ptr<FeatureDefinition> definition(const std::wstring& name) {
        return hook_->getFeatureSet()->findDefinition(name);
    }

    HostDouble host;
    std::unique_ptr<TestHook> hook_;

  private:
    std::vector<EventHookEntry> table_;
};

}  // namespace featuretest
