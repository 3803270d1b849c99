// The host side of the plug-in feature tests: a feature dispatcher over the test hook module
// (tests/fixtures/FeatureHook.cpp), loaded through the platform loader, activated and asked
// for its event table as the printer interface module does with a hook module. It serves one
// module name; events for any other name reach nothing. The module's counters are read
// through its own exports.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "common/include/HookDispatcherIF.h"
#include "common/foundation/ProcCast.h"
#include "platform/testing/Machine.h"

namespace cdbtest {

// One object spans one module lifetime: the constructor loads, activates and reads the event
// table, and the destructor inactivates and unloads. If loading fails, the constructor returns
// quietly with an empty event table, and the event methods then do nothing or answer their
// fallback value, so a test should check isLoaded first.
class FeatureHookHost : public FeatureHookIF {
  public:
    // The module's table of features, read when the module is activated.
    static void writeTable(const std::string& json) {
        // The stream is a temporary, so the file is flushed and closed when this statement ends.
        // Call this before constructing a host, or the module is activated without the new table.
        std::ofstream(platform::hostPath(L"C:\\featurehook.json"), std::ios::binary) << json;
    }

    explicit FeatureHookHost(const std::wstring& moduleName = L"featurehook")
        : moduleName_(moduleName) {
        std::wstring path =
            L"Z:" + toWide(QIVS_CAPSDB_FIXTURES) + L"/capsdb_fixture_featurehook/featurehook.dll";
        // LoadLibraryW gets a path with backslashes only, while the fixture part above is written
        // with forward slashes.
        for (wchar_t& c : path) {
            c = c == L'/' ? L'\\' : c;
        }
        module_ = LoadLibraryW(path.c_str());
        if (!module_) {
            return;
        }
        auto activate = proc<ActivateHookProc>("ActivateHook");
        auto list = proc<GetEventHookFuncListProc>("GetEventHookFuncList");
        // The handle returned here is the first argument of every event sent later, and
        // inactivation needs it too.
        hook_ = activate ? activate(nullptr, nullptr, nullptr, nullptr, moduleName_.c_str(),
                                    L"QIVS", nullptr)
                         : nullptr;
        EventHookFuncList functions{};
        if (list && list(0, &functions)) {
            for (int32_t i = 0; i < functions.count; ++i) {
                // Entries are stored by event id, so a second entry with the same id replaces the
                // first.
                events_[functions.entries[i].eventId] = functions.entries[i].function;
            }
        }
    }
    ~FeatureHookHost() override {
        if (!module_) {
            return;
        }
        // Inactivation has to come before FreeLibrary, because the function being called lives in
        // the module.
        if (auto inactivate = proc<InActivateHookProc>("InActivateHook")) {
            inactivate(hook_);
        }
        FreeLibrary(module_);
    }
    // A copy would inactivate and free the same module a second time.
    FeatureHookHost(const FeatureHookHost&) = delete;
    FeatureHookHost& operator=(const FeatureHookHost&) = delete;

    bool isLoaded() const { return module_ && hook_ && !events_.empty(); }

    // What the module counted.
    int32_t count(int64_t eventId) {
        return call<int32_t (*)(int64_t)>("FeatureHookEventCount", eventId);
    }
    int32_t totalEvents() {
        int32_t total = 0;
        // Both ends are included. An event id outside this range would not be part of the total.
        for (int64_t id = kHookInitialize; id <= kHookReleaseRecord; ++id) {
            total += count(id);
        }
        return total;
    }
    int32_t outstanding() { return call<int32_t (*)()>("FeatureHookOutstanding"); }
    int32_t strayReleases() { return call<int32_t (*)()>("FeatureHookStrayReleases"); }
    bool moduleInitialized() { return call<int32_t (*)()>("FeatureHookInitialized") == 1; }
    std::wstring probed() { return call<const wchar_t* (*)()>("FeatureHookProbed"); }
    const void* langDB() { return call<const void* (*)()>("FeatureHookLangDB"); }
    const void* paperDB() { return call<const void* (*)()>("FeatureHookPaperDB"); }

    HookModuleName_S* listModules() override {
        // The list node and its name are separate heap blocks that the caller gives back through
        // freeModuleList. The extra character is for the terminator, which std::wstring::copy does
        // not write.
        auto* name = new wchar_t[moduleName_.size() + 1];
        moduleName_.copy(name, moduleName_.size());
        name[moduleName_.size()] = L'\0';
        return new HookModuleName_S{name, nullptr};
    }
    void freeModuleList(HookModuleName_S* list) override {
        while (list) {
            // The successor is read before its node is deleted. A null list is simply an empty
            // one.
            HookModuleName_S* next = list->next;
            delete[] list->name;
            delete list;
            list = next;
        }
    }
    void event100(const wchar_t* module, const void* initArgs) override {
        send<HookEvent100>(module, kHookInitialize, initArgs);
    }
    void event101(const wchar_t* module) override { send<HookEvent101>(module, kHookTerminate); }
    void* event102(const wchar_t* module) override {
        return sendFor<HookEvent102, void*>(module, kHookListFeatures, nullptr);
    }
    int32_t event103(const wchar_t* module, const wchar_t* feature, const wchar_t* value) override {
        // The 1 is the answer when the module name does not match or the module has no function
        // for this event.
        return sendFor<HookEvent103, int32_t>(module, kHookOfferValue, 1, feature, value);
    }
    void* event104(const wchar_t* module, const wchar_t* feature) override {
        return sendFor<HookEvent104, void*>(module, kHookDescribeFeature, nullptr, feature);
    }
    void event105(const wchar_t* module, const wchar_t* feature, int32_t* result) override {
        send<HookEvent105>(module, kHookResolveFeature, feature, result);
    }
    void event106(const wchar_t* module, const void* notice) override {
        send<HookEvent106>(module, kHookNotify, notice);
    }
    void event107(const wchar_t* module, void* record) override {
        send<HookEvent107>(module, kHookReleaseRecord, record);
    }

  private:
    // Widens byte by byte, which is right for ASCII paths only.
    static std::wstring toWide(const char* text) { return std::wstring(text, text + strlen(text)); }

    template <typename F>
    F proc(const char* name) const {
        return module_ ? procCast<F>(GetProcAddress(module_, name)) : nullptr;
    }
    template <typename F, typename... Args>
    auto call(const char* name, Args... args) -> decltype(std::declval<F>()(args...)) {
        F function = proc<F>(name);
        // A missing export fails the running test but does not crash it: the caller gets the zero
        // value of the return type.
        EXPECT_NE(function, nullptr) << name;
        return function ? function(args...) : decltype(function(args...))();
    }
    template <typename F>
    F function(const wchar_t* module, int64_t eventId) const {
        // The name must match exactly, including letter case. A null name matches nothing.
        if (!module || moduleName_ != module) {
            return nullptr;
        }
        auto it = events_.find(eventId);
        return it == events_.end() ? nullptr : reinterpret_cast<F>(it->second);
    }
    template <typename F, typename... Args>
    void send(const wchar_t* module, int64_t eventId, Args... args) {
        if (F f = function<F>(module, eventId)) {
            f(hook_, args...);
        }
    }
    // R is named by the caller and not deduced, since a nullptr passed as the fallback would
    // otherwise give the wrong return type.
    template <typename F, typename R, typename... Args>
    R sendFor(const wchar_t* module, int64_t eventId, R missing, Args... args) {
        F f = function<F>(module, eventId);
        return f ? f(hook_, args...) : missing;
    }

    std::wstring moduleName_;
    HMODULE module_ = nullptr;
    HookHandle hook_ = nullptr;
    std::map<int64_t, void*> events_;
};

}  // namespace cdbtest
