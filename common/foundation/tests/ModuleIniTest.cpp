/*
 * Checks how a module finds the settings file that belongs to it and reads values from that file.
 * Built test modules are copied into the driver folder and loaded there, and each answers through
 * its own export about itself. A test writes the ini file, installs the modules, compares their
 * answers and frees them. The last test calls ModuleIni and SystemUtil directly with null, unknown
 * and system modules.
 */
#include <windows.h>

#include "common/foundation/ModuleIni.h"

#include <gtest/gtest.h>

#include <string>

#include "common/foundation/ProcCast.h"
#include "common/foundation/StringUtil.h"
#include "common/foundation/SystemUtil.h"
#include "platform/testing/Machine.h"
#include "platform/testing/TempRoot.h"

using platform::testing::readFile;
using platform::testing::writeFile;

namespace {

const std::wstring kFolder = L"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";

// Copies a built test module into the driver folder and loads it.
HMODULE installModule(const std::string& file, const std::wstring& as = L"") {
    std::string bytes = readFile(std::string(QIVS_FOUNDATION_FIXTURES) + "/" + file);
    // A function that returns a value cannot use ASSERT, so failures are only recorded here and
    // the callers check the handle.
    EXPECT_FALSE(bytes.empty()) << file;
    std::wstring target = kFolder + (as.empty() ? StringUtil::utf8ToWide(file) : as);
    writeFile(platform::hostPath(target), bytes);
    // A final "." loads a name without extension as it is.
    std::wstring load = as.empty() || as.find(L'.') != std::wstring::npos ? target : target + L".";
    // With a full path, this flag makes the loader look for the module's dependencies in the
    // module's own folder.
    HMODULE m = LoadLibraryExW(load.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    EXPECT_NE(m, nullptr) << file << " " << GetLastError();
    return m;
}

void writeSettings(const std::wstring& name, const std::string& text) {
    writeFile(platform::hostPath(kFolder + name), text);
}

// What the module answers about itself.
std::wstring ask(HMODULE module, const wchar_t* what, const wchar_t* key = L"",
                 const wchar_t* section = L"") {
    auto f = procCast<int (*)(const wchar_t*, const wchar_t*, const wchar_t*, wchar_t*, int)>(
        GetProcAddress(module, "fixtureModuleIni"));
    // Both failures come back as text in angle brackets, which no test expects, so the comparison
    // itself reports them.
    if (!f)
        return L"<no export>";
    wchar_t buf[1024];
    int n = f(what, key, section, buf, 1024);
    return n < 0 ? L"<too long>" : std::wstring(buf, static_cast<size_t>(n));
}

const char* kSettings =
    "[common_scope]\r\n"
    "CapsDB_DllName=tonvexcd.dll\r\n"
    "Archive_FileName=QIVSDRV.cfz\r\n"
    "Plugin_Repository_Filename=plugins.zip\r\n"
    "Absolute=C:\\Other\\x.dll\r\n"
    "[ui_scope]\r\n"
    "GUI_DllName=tonvexug.dll\r\n"
    "MachineImage_FileName=machine.dat\r\n";

}  // namespace

// The last two characters of the base name give way to "cl": tonvexui leads to tonvexcl.ini and
// qivsgr to qivscl.ini. For ab nothing would be left in front, and tonvexcl.ini is used.
TEST(ModuleIni, EachModuleFindsTheFileNamedAfterItBesideItself) {
    writeSettings(L"tonvexcl.ini", kSettings);
    // There is no common_scope here, so the empty answer for CapsDB_DllName below shows that
    // qivsgr.dll does not read tonvexcl.ini as well.
    writeSettings(L"qivscl.ini", "[gr_scope]\r\nGraphicsCore_DllName=QIVSed.dll\r\n");
    HMODULE ui = installModule("tonvexui.dll");
    HMODULE ab = installModule("ab.dll");
    HMODULE gr = installModule("qivsgr.dll");
    ASSERT_TRUE(ui && ab && gr);

    EXPECT_EQ(ask(ui, L"file"), kFolder + L"tonvexcl.ini");
    EXPECT_EQ(ask(ab, L"file"), kFolder + L"tonvexcl.ini");  // base name too short for the rule
    EXPECT_EQ(ask(gr, L"file"), kFolder + L"qivscl.ini");

    EXPECT_EQ(ask(ui, L"string", L"CapsDB_DllName", L"common_scope"), L"tonvexcd.dll");
    // Keys and sections match whatever their case.
    EXPECT_EQ(ask(ab, L"string", L"capsdb_dllname", L"COMMON_SCOPE"), L"tonvexcd.dll");
    EXPECT_EQ(ask(gr, L"string", L"CapsDB_DllName", L"common_scope"), L"");
    EXPECT_EQ(ask(gr, L"path", L"GraphicsCore_DllName", L"gr_scope"), kFolder + L"QIVSed.dll");
    EXPECT_EQ(ask(ui, L"path", L"GUI_DllName", L"ui_scope"), kFolder + L"tonvexug.dll");

    EXPECT_EQ(ask(ui, L"directory"), kFolder);
    EXPECT_EQ(ask(ui, L"name"), L"tonvexui.dll");
    EXPECT_EQ(ask(ui, L"base"), L"tonvexui");
    EXPECT_EQ(ask(gr, L"base"), L"qivsgr");
    for (HMODULE m : {ui, ab, gr})
        EXPECT_TRUE(FreeLibrary(m));
}

TEST(ModuleIni, MissingValuesAbsoluteValuesAndDataFiles) {
    writeSettings(L"tonvexcl.ini", kSettings);
    HMODULE ui = installModule("tonvexui.dll");
    ASSERT_NE(ui, nullptr);
    struct Case {
        // For "data" the key holds the number of the data file kind as text; numbers outside 0 to
        // 2 get an empty answer.
        const wchar_t* what;
        const wchar_t* key;
        const wchar_t* section;
        std::wstring answer;
    };
    const Case cases[] = {
        {L"string", L"Missing", L"common_scope", L""},
        {L"path", L"Missing", L"common_scope", kFolder},
        {L"string", L"GUI_DllName", L"nosuch_scope", L""},
        // A value is always taken as relative.
        {L"path", L"Absolute", L"common_scope", kFolder + L"C:\\Other\\x.dll"},
        {L"data", L"0", L"", kFolder + L"QIVSDRV.cfz"},
        {L"data", L"1", L"", kFolder + L"plugins.zip"},
        {L"data", L"2", L"", kFolder + L"machine.dat"},
        {L"data", L"3", L"", L""},
        {L"data", L"-1", L"", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ask(ui, c.what, c.key, c.section), c.answer) << c.what << " " << c.key;
    }

    // A value longer than the buffer comes back cut to 259 characters.
    writeSettings(L"tonvexcl.ini", "[common_scope]\r\nLong=" + std::string(300, 'v') + "\r\n");
    // Of 300 characters 41 are dropped without an error. The cut is not made by ask, whose buffer
    // holds 1024.
    EXPECT_EQ(ask(ui, L"string", L"Long", L"common_scope"), std::wstring(259, L'v'));

    // Without a settings file every value is missing.
    ASSERT_EQ(std::remove(platform::hostPath(kFolder + L"tonvexcl.ini").c_str()), 0);
    EXPECT_EQ(ask(ui, L"string", L"CapsDB_DllName", L"common_scope"), L"");
    // A path with no value behind it is the folder alone, so an empty result is no test for a
    // missing value.
    EXPECT_EQ(ask(ui, L"path", L"CapsDB_DllName", L"common_scope"), kFolder);
    EXPECT_TRUE(FreeLibrary(ui));
}

TEST(ModuleIni, ModuleNameWithoutExtensionKeepsItsWholeBaseName) {
    writeSettings(L"tonvexcl.ini", kSettings);
    // The name on disk has no dot to cut at, yet the "ui" at its end still gives way to "cl" for
    // the settings file.
    HMODULE m = installModule("tonvexui.dll", L"tonvexui");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(ask(m, L"base"), L"tonvexui");
    EXPECT_EQ(ask(m, L"file"), kFolder + L"tonvexcl.ini");
    EXPECT_TRUE(FreeLibrary(m));
}

TEST(ModuleIni, NullAndUnknownModules) {
    // Not null, but no module is loaded at this address.
    HMODULE bogus = reinterpret_cast<HMODULE>(0x10);
    EXPECT_EQ(ModuleIni::getFileName(nullptr), L"");
    EXPECT_EQ(ModuleIni::getString(nullptr, L"k", L"s"), L"");
    EXPECT_EQ(ModuleIni::getPath(nullptr, L"k", L"s"), L"");
    EXPECT_EQ(ModuleIni::getDataFilePath(nullptr, DataFileKind::archive), L"");
    // A module whose own path is unknown has no settings file (and no folder).
    EXPECT_EQ(SystemUtil::getModuleFileName(bogus), L"");
    EXPECT_EQ(SystemUtil::getModuleDirectory(bogus), L"");
    EXPECT_EQ(ModuleIni::getFileName(bogus), L"");
    EXPECT_EQ(ModuleIni::getPath(bogus, L"k", L"s"), L"");

    HMODULE k = GetModuleHandleW(L"kernel32.dll");
    EXPECT_EQ(ModuleIni::getString(k, nullptr, L"s"), L"");
    // A null key gives an empty path, unlike a key that is merely missing, which gives the folder.
    EXPECT_EQ(ModuleIni::getPath(k, nullptr, L"s"), L"");
    EXPECT_EQ(ModuleIni::getString(k, L"k", nullptr), L"");
    EXPECT_EQ(SystemUtil::getModuleFileNameOnly(k), L"kernel32.dll");
    // The "32" gives way to "cl". The name comes from the module's path alone; no test here writes
    // such a file.
    EXPECT_EQ(ModuleIni::getFileName(k), L"C:\\Windows\\System32\\kernelcl.ini");
}
