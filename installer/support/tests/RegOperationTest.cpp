// The registry key wrapper: opening, typed queries with their resets, and sub-key listing.
#include <gtest/gtest.h>

#include <string>

#include "installer/support/RegOperation.h"

namespace {

// Exercises CRegOperation against real registry calls on one key under HKEY_LOCAL_MACHINE. The
// helpers write values through the plain API, so a fault in the wrapper cannot hide in the
// preparation. The tests then open the key with the wrapper and check results, returned types and
// what a failed query leaves in its output. All tests share this key path, and the first one needs
// the key to be absent when it starts.
constexpr char kKey[] = "SOFTWARE\\VELMO\\IMG\\DI\\LOG";

// Creates the key or opens the existing one, so calls can follow one another. The ASSERT macros
// leave only this helper when they fail; the calling test runs on.
void setValue(const char* name, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

// The stored size counts the terminating null, as the registry expects for string data.
void setString(const char* name, DWORD type, const std::string& text) {
    setValue(name, type, text.c_str(), static_cast<DWORD>(text.size() + 1));
}

// The outputs start with 7 and "old" to show that a failed query resets them to 0 and to the empty
// string.
TEST(RegOperationTest, AMissingKeyStaysClosedAndEveryQueryFails) {
    CRegOperation reg(HKEY_LOCAL_MACHINE, kKey, FALSE, KEY_READ);
    EXPECT_EQ(reg.m_hKey, nullptr);
    DWORD value = 7;
    EXPECT_FALSE(reg.kQueryValue("OutputLevel", &value));
    EXPECT_EQ(value, 0u);
    CString text = "old";
    EXPECT_FALSE(reg.kQueryValue("OutputLevel", text));
    EXPECT_TRUE(text.IsEmpty());
    CStringList keys;
    EXPECT_FALSE(reg.kRegEnumKey(keys));
}

// The inner block destroys the first wrapper before the second opens the key without the create
// flag, so the key must outlast the object that made it.
TEST(RegOperationTest, TheCreateFlagMakesTheKey) {
    {
        CRegOperation reg(HKEY_LOCAL_MACHINE, kKey, TRUE, KEY_ALL_ACCESS);
        EXPECT_NE(reg.m_hKey, nullptr);
    }
    CRegOperation again(HKEY_LOCAL_MACHINE, kKey, FALSE, KEY_READ);
    EXPECT_NE(again.m_hKey, nullptr);
}

TEST(RegOperationTest, TypedQueriesRefuseOtherTypes) {
    const DWORD level = 99;
    setValue("OutputLevel", REG_DWORD, &level, sizeof level);
    setString("Name", REG_SZ, "QIVS 4536");
    setString("Expand", REG_EXPAND_SZ, "%SystemRoot%");
    // No bytes at all, not even a terminator, against a lone null in the next value. Both must
    // read as an empty string and count as success.
    setValue("Empty", REG_SZ, "", 0);
    setValue("Nul", REG_SZ, "", 1);
    CRegOperation reg(HKEY_LOCAL_MACHINE, kKey, FALSE, KEY_READ);
    ASSERT_NE(reg.m_hKey, nullptr);

    DWORD value = 1, type = 0;
    EXPECT_TRUE(reg.kQueryValue("OutputLevel", &value));
    EXPECT_EQ(value, 99u);
    EXPECT_TRUE(reg.kQueryValue("OutputLevel", 4, &type, &value));
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_FALSE(reg.kQueryValue("Name", &value));
    EXPECT_EQ(value, 0u);
    // "QIVS 4536" takes 10 bytes with its null and cannot fit into 4. The call fails but still
    // reports the stored type.
    EXPECT_FALSE(reg.kQueryValue("Name", 4, &type, &value));
    EXPECT_EQ(type, REG_SZ);
    EXPECT_FALSE(reg.kQueryValue("Missing", &value));

    // Only REG_SZ passes the string query; REG_EXPAND_SZ is refused like a number. Each refusal
    // must also clear the old text.
    struct Case {
        const char* name;
        BOOL result;
        const char* text;
    } cases[] = {{"Name", TRUE, "QIVS 4536"}, {"Empty", TRUE, ""},   {"Nul", TRUE, ""},
                 {"OutputLevel", FALSE, ""},  {"Expand", FALSE, ""}, {"Missing", FALSE, ""}};
    for (const Case& c : cases) {
        CString text = "old";
        EXPECT_EQ(reg.kQueryValue(c.name, text), c.result) << c.name;
        EXPECT_STREQ(text, c.text) << c.name;
    }
}

TEST(RegOperationTest, RawQueriesReadAnyTypeIntoTheBuffer) {
    const std::string forty(40, 'd');
    setString("Driver", REG_SZ, forty);
    CRegOperation reg(HKEY_LOCAL_MACHINE, kKey, FALSE, KEY_READ);
    BYTE buffer[128] = {};
    DWORD type = 0;
    EXPECT_TRUE(reg.kQueryValue("Driver", sizeof buffer, &type, buffer));
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer)), forty);
    // The value holds 40 characters and a null, 41 bytes in all: enough room in 128 bytes, too
    // little in 16.
    EXPECT_FALSE(reg.kQueryValue("Driver", 16, &type, buffer));
}

TEST(RegOperationTest, SubKeysAreAppendedUntilANameDoesNotFit) {
    CStringList keys;
    keys.AddTail("earlier");
    {
        CRegOperation reg(HKEY_LOCAL_MACHINE, kKey, TRUE, KEY_ALL_ACCESS);
        // A key without sub-keys is a success that adds nothing, so only the earlier entry is
        // counted.
        EXPECT_TRUE(reg.kRegEnumKey(keys));
        EXPECT_EQ(keys.GetCount(), 1);
    }
    for (const char* name : {"Alpha", "Beta"}) {
        HKEY key;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, (std::string(kKey) + "\\" + name).c_str(), 0,
                                  nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    {
        CRegOperation reg(HKEY_LOCAL_MACHINE, kKey, FALSE, KEY_READ);
        EXPECT_TRUE(reg.kRegEnumKey(keys));
        ASSERT_EQ(keys.GetCount(), 3);
        EXPECT_STREQ(keys.GetTail(), "Beta");
    }
    HKEY key;
    // This name is too long for the enumeration, which then returns FALSE. It sorts after Alpha
    // and Beta, so those two are already in the list and stay there.
    const std::string longName(256, 'z');
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, (std::string(kKey) + "\\" + longName).c_str(), 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    CRegOperation reg(HKEY_LOCAL_MACHINE, kKey, FALSE, KEY_READ);
    CStringList partial;
    EXPECT_FALSE(reg.kRegEnumKey(partial));
    EXPECT_EQ(partial.GetCount(), 2);
}

}  // namespace
