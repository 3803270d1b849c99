// The built tonvexug.dll: its three exports, its entry point's answers and its manifest.
#include <gtest/gtest.h>

#include <windows.h>

#include "common/foundation/ProcCast.h"
#include "driver/ui/mono/gui/dll/ActivationContext.h"
#include "driver/ui/mono/gui/dll/tests/WindowsPath.h"

namespace {

TEST(ModuleFile, ExportsTheEntryPointsAndCarriesItsManifest) {
    // The build supplies the module's path, which is turned into the Windows form that
    // LoadLibraryW and the activation context take.
    const std::wstring path = windowsPathOf(QIVS_TONVEXUG_MODULE);
    HMODULE module = LoadLibraryW(path.c_str());
    ASSERT_NE(module, nullptr);
    for (const char* name : {"CreateProperty", "DestroyProperty", "AutoConfig"})
        EXPECT_NE(GetProcAddress(module, name), nullptr) << name;
    // Export names are case-sensitive, so the internal function's spelling must not be found.
    EXPECT_EQ(GetProcAddress(module, "createProperty"), nullptr);
    using Entry = BOOL (*)(HINSTANCE, DWORD, LPVOID);
    auto entry = procCast<Entry>(GetProcAddress(module, "DllMain"));
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry(module, DLL_THREAD_ATTACH, nullptr));
    // The reason codes run from 0 to 3, so 7 is unknown and must be refused.
    EXPECT_FALSE(entry(module, 7, nullptr));
    using Destroy = void (*)(void*);
    auto destroy = procCast<Destroy>(GetProcAddress(module, "DestroyProperty"));
    ASSERT_NE(destroy, nullptr);
    // Destroying a null handle must simply return.
    destroy(nullptr);
    const HANDLE context = ActivationContext::create(path);
    EXPECT_NE(context, INVALID_HANDLE_VALUE);
    // The context made from the module's file is released before the module itself.
    ActivationContext::release(context);
    FreeLibrary(module);
}

}  // namespace
