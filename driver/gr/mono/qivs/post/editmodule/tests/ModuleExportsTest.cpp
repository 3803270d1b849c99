// QIVSed exports exactly its spool hooks, edit-module functions and plug-in interface by name;
// the library behind them stays hidden.
#include <gtest/gtest.h>

#include <string>

#include <windows.h>

#include "common/foundation/ProcCast.h"

namespace {

// The macro holds a path with a leading slash; the drive in front makes it a full Windows path for
// LoadLibraryW.
std::wstring modulePath() {
    const std::string linux = QIVS_QIVSED_MODULE;
    return L"Z:" + std::wstring(linux.begin(), linux.end());
}

TEST(ModuleExports, EveryListedExportIsFoundByName) {
    HMODULE module = LoadLibraryW(modulePath().c_str());
    ASSERT_NE(module, nullptr) << GetLastError();
    for (const char* name :
         {"DrvSplStartDoc", "DrvSplStartDocEx", "DrvSplWritePrinter", "DrvSplStartPage",
          "DrvSplEndPage", "DrvSplEndDoc", "DrvSplClose", "DrvSplAbort", "QIVSedEnable",
          "QIVSedDisable", "QIVSedGetDevice", "QIVSedJobStart", "QIVSedJobEnd", "QIVSedWrite",
          "QIVSedAbort", "IQIVSGetInterface", "IQIVSDisposeInterface"}) {
        EXPECT_NE(GetProcAddress(module, name), nullptr) << name;
    }
    // Names such as edit_enable are functions that other tests call directly in the library; a
    // non-null address here would mean that they had become exports.
    for (const char* name : {"QIVSedEnableUseSpoolss", "IQIVSOpenPlugin", "edit_enable",
                             "ZOZEzoEnable", "PJL_ParseStart", "edt_iobj_spool"}) {
        EXPECT_EQ(GetProcAddress(module, name), nullptr) << name;
    }
    EXPECT_TRUE(FreeLibrary(module));
}

// The caller asks for a version: 255 is refused and leaves `table` null, while 256 returns a table
// whose first DWORD is that version.
TEST(ModuleExports, PluginInterfaceThroughTheModule) {
    HMODULE module = LoadLibraryW(modulePath().c_str());
    ASSERT_NE(module, nullptr) << GetLastError();
    using GetInterface = BOOL (*)(DWORD, void**);
    using Dispose = BOOL (*)(void*);
    auto get = procCast<GetInterface>(GetProcAddress(module, "IQIVSGetInterface"));
    auto dispose = procCast<Dispose>(GetProcAddress(module, "IQIVSDisposeInterface"));
    ASSERT_NE(get, nullptr);
    ASSERT_NE(dispose, nullptr);
    void* table = nullptr;
    EXPECT_FALSE(get(255, &table));
    EXPECT_EQ(table, nullptr);
    ASSERT_TRUE(get(256, &table));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(*static_cast<DWORD*>(table), 256u);
    // The table goes back before the module is freed, because `dispose` is code inside that module
    // and can't be called once it is unloaded.
    EXPECT_TRUE(dispose(table));
    EXPECT_TRUE(FreeLibrary(module));
}

}  // namespace
