// QIVSed loads as a module of its own and unloads again.
#include <gtest/gtest.h>

#include <string>

#include <windows.h>

namespace {

std::wstring modulePath() {
    const std::string linux = QIVS_QIVSED_MODULE;
    return L"Z:" + std::wstring(linux.begin(), linux.end());
}

TEST(QivsedModule, LoadsAndUnloads) {
    HMODULE module = LoadLibraryW(modulePath().c_str());
    ASSERT_NE(module, nullptr) << GetLastError();
    EXPECT_NE(GetProcAddress(module, "DllMain"), nullptr);
    EXPECT_TRUE(FreeLibrary(module));
}

}  // namespace
