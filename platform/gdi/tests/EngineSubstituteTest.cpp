// The engine takes a face name its own list does not know through the machine's substitutes.
#include <gtest/gtest.h>

#include <string>

#include <windows.h>

#include "platform/gdi/Font.h"

namespace {

// Writes a substitute for one made-up face into the machine's FontSubstitutes key, then realizes
// that face and a second one with no entry. The first must come back as the substitute's family,
// the second as Arial. The value has to be in the registry before the first font is realized.
TEST(EngineFont, UnknownFaceGoesByTheMachinesSubstitutes) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                              L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes",
                              0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::wstring target = L"Liberation Serif,0";
    // The size is in bytes and counts the terminating null: 18 characters plus one.
    ASSERT_EQ(
        RegSetValueExW(key, L"Foo Roman", 0, REG_SZ, reinterpret_cast<const BYTE*>(target.c_str()),
                       DWORD((target.size() + 1) * sizeof(WCHAR))),
        ERROR_SUCCESS);
    RegCloseKey(key);
    struct Case {
        std::u16string face;
        std::wstring family;
    };
    const Case cases[] = {{u"Foo Roman", L"Liberation Serif"}, {u"Foo Other", L"Arial"}};
    for (const Case& c : cases) {
        LOGFONTW lf{};
        lf.lfHeight = -20;
        std::copy(c.face.begin(), c.face.end(), lf.lfFaceName);
        auto font = platform::gdi::realizeFont(lf);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->faceName, c.family);
    }
}

}  // namespace
