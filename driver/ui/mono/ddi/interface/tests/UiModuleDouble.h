// The user-interface module double of the bridge and sheet tests (fixtures/UiModuleDouble.cpp),
// installed in the driver folder and named by GUI_DllName; the test keeps it loaded to script
// its answers and read what it recorded.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include <windows.h>

#include "driver/ui/mono/ddi/interface/tests/fixtures/UiDoubleReport.h"

namespace interface_test {

class UiModuleDouble {
  public:
    UiModuleDouble() = default;
    ~UiModuleDouble() {
        if (module_)
            FreeLibrary(module_);
    }
    UiModuleDouble(const UiModuleDouble&) = delete;
    UiModuleDouble& operator=(const UiModuleDouble&) = delete;

    // Copies the double into the driver folder and names it in the settings file there.
    void install(const std::wstring& driverFolder) {
        std::wstring source = L"Z:";
        for (char c : std::string(QIVS_TONVEXUI_FIXTURES) + "/uidouble.dll")
            source.push_back(c == '/' ? L'\\' : static_cast<wchar_t>(c));
        const std::wstring target = driverFolder + L"uidouble.dll";
        ASSERT_TRUE(CopyFileW(source.c_str(), target.c_str(), FALSE));
        ASSERT_TRUE(WritePrivateProfileStringW(L"ui_scope", L"GUI_DllName", L"uidouble.dll",
                                               (driverFolder + L"tonvexcl.ini").c_str()));
        module_ = LoadLibraryW(target.c_str());
        ASSERT_NE(module_, nullptr);
    }
    void script(int32_t pages, int32_t start, void* instance) {
        function<void (*)(int32_t, int32_t, void*)>("UiDouble_Script")(pages, start, instance);
    }
    UiDoubleReport report() {
        UiDoubleReport out{};
        function<void (*)(UiDoubleReport*)>("UiDouble_Report")(&out);
        return out;
    }
    // What the module tells the sheet: 1 applied, 0 reset.
    void tell(int32_t applied) {
        const UiDoubleReport seen = report();
        ASSERT_NE(seen.notify, nullptr);
        seen.notify(seen.delegate, applied, 0, 0);
    }

  private:
    template <typename Fn>
    Fn function(const char* name) {
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
    }
    HMODULE module_ = nullptr;
};

}  // namespace interface_test
