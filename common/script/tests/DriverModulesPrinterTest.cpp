// The driver's script modules on a printer of the sample driver: its metadata through
// Mogu.CapsDB, Mogu.LangDB and Mogu.PaperDB, the driver and printer through
// Mogu.PrinterDriver, and a native extension library of the plug-in archive.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <memory>
#include <string>

#include "common/foundation/DateTime.h"
#include "common/foundation/FileVersion.h"
#include "common/foundation/StorageFileAccess.h"
#include "common/foundation/StringUtil.h"
#include "common/foundation/Utf16.h"
#include "common/foundation/tests/support/ZipBuilder.h"
#include "common/script/CapsModuleProvider.h"
#include "common/script/DriverModuleProvider.h"
#include "common/script/LuaEnv.h"
#include "common/script/tests/ScriptTestSupport.h"
#include "driver/ui/mono/ddi/interface/datalayer/CapsDBIF.h"
#include "driver/ui/mono/ddi/interface/datalayer/MetaData.h"
#include "driver/ui/mono/ddi/interface/datalayer/PaperDB.h"
#include "driver/ui/mono/ddi/interface/datalayer/tests/MetaDataMachine.h"
#include "driver/ui/mono/ddi/interface/services/tests/DriverFolder.h"
#include "platform/testing/Machine.h"
#include "platform/testing/TempRoot.h"

using scripttest::global;

namespace {

// show turns the results of a Lua call into one string, so that one comparison checks type and
// value together. select('#', ...) counts the results, which keeps a call that returns nothing
// ("none") apart from one that returns nil ("nil:nil"). A table gives its key names, sorted
// because pairs has no fixed order; an empty table gives "table:". Results after the first are
// dropped.
const char kShow[] =
    "function show(...)\n"
    "  if select('#', ...) == 0 then return 'none' end\n"
    "  local v = ...\n"
    "  if type(v) == 'table' then\n"
    "    local keys = {}\n"
    "    for k in pairs(v) do keys[#keys + 1] = tostring(k) end\n"
    "    table.sort(keys)\n"
    "    return 'table:' .. table.concat(keys, ',')\n"
    "  end\n"
    "  return type(v) .. ':' .. tostring(v)\n"
    "end\n";

// Builds a Lua environment over the metadata of one printer and gives it both module providers.
// The tests talk to the modules through eval and require, which return the text made by show. Each
// test gets its own environment and metadata, so a setting changed by a script lasts until the end
// of that test.
class DriverModulesPrinter : public datalayertest::MetaDataMachine {
  protected:
    void SetUp() override {
        MetaDataMachine::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone. Without this check
        // the code below would go on with a module or printer that may not have been set up.
        if (HasFatalFailure())
            return;
        metaData.reset(MetaData::create(module, &lock, printer.get(), &context, nullptr));
        ASSERT_NE(metaData, nullptr);
        // Has to run before DriverModuleProvider::create, or the provider would be made without
        // the archive.
        installPlugins();
        if (HasFatalFailure())
            return;
        env = std::make_unique<LuaEnv>(nullptr);
        ASSERT_TRUE(env->open());
        // The fixture keeps its own reference besides the one handed to the environment, so a test
        // can still ask the provider about its libraries after env->close().
        provider = DriverModuleProvider::create(env.get(), module, printer.get(), &lock, L"");
        env->addModuleProvider(provider);
        env->addModuleProvider(CapsModuleProvider::create(metaData.get()));
        ASSERT_TRUE(env->runString(kShow));
    }
    // Runs after a SetUp that stopped early too, hence the test for a null env. The environment
    // goes before the metadata because the caps provider was made with a plain pointer to it, and
    // the base, which owns the printer and the module, comes last.
    void TearDown() override {
        if (env)
            env->close();
        env.reset();
        metaData.reset();
        MetaDataMachine::TearDown();
    }

    // Passes the expression to show as its last argument, so Lua hands over every result of the
    // call, including none at all. The text travels through the global "shown". When the script
    // fails, the pending error messages become the result: the mismatch then explains itself, and
    // the messages are taken and do not turn up in a later takeErrors check.
    std::string eval(const std::string& expression) {
        if (!env->runString("shown = show(" + expression + ")"))
            return "error: " + StringUtil::wideToUtf8(env->takeErrors());
        return global(env->state(), "shown");
    }
    std::string require(const std::string& name) { return eval("Mogu.require('" + name + "')"); }

    // The plug-in archive (read when the provider is made) with the extension library, named in the
    // module settings file and mapped from the folder "lib" of the section "util.dll".
    void installPlugins() {
        writeSetting(L"Plugin_Repository_Filename", L"plugins.dlz");
        testsupport::ZipBuilder zip;
        // The entry sits at the root of the archive as util.dll, while the scripts ask for
        // lib/util.dll; the settings entry written below makes the link between the two.
        zip.file("util.dll",
                 platform::testing::readFile(std::string(QIVS_SCRIPT_FIXTURES) + "/util.dll"),
                 testsupport::ZipMethod::Stored);
        zip.file("notes/readme.txt", "plug-in notes\n");
        ASSERT_TRUE(zip.write(platform::hostPath(besideModule(L"plugins.dlz"))));
        // The arguments are section, key, value and file. The section is the library's file name,
        // the key is the folder used in scripts, and the value equals the name of the archive
        // entry.
        ASSERT_TRUE(WritePrivateProfileStringW(L"util.dll", L"lib", L"util.dll",
                                               besideModule(L"tonvexcl.ini").c_str()));
    }
    // SetPrinterDataW takes pointers to non-const data, hence the casts, and returns an error code
    // rather than a BOOL, hence the comparison with ERROR_SUCCESS. A failure here ends the helper
    // but not the test that called it.
    void setPrinterData(const std::wstring& name, DWORD type, const std::vector<BYTE>& bytes) {
        ASSERT_EQ(
            SetPrinterDataW(printer->getPrinterHandle(), const_cast<LPWSTR>(name.c_str()), type,
                            const_cast<BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size())),
            ERROR_SUCCESS);
    }

    std::unique_ptr<MetaDataIF> metaData;
    std::unique_ptr<LuaEnv> env;
    std::shared_ptr<DriverModuleProvider> provider;
};

// Writes a comma after each name, the last one too, exactly as the Lua function of the same name
// in the first test does, so comparing the two strings checks the order as well as the names. A
// null list gives an empty string.
std::string joined(const CDB_Name_S* names) {
    std::string text;
    for (; names != nullptr; names = names->next)
        text += StringUtil::wideToAnsi(names->name) + ",";
    return text;
}

TEST_F(DriverModulesPrinter, CapsDBListsSetsAndShowsTheConstraintsOfTheSampleModel) {
    ASSERT_EQ(require("Mogu.CapsDB"), "boolean:true");
    ASSERT_TRUE(env->runString(
        "function joined(list) local t = '' for i, v in ipairs(list) do t = t .. v .. ',' end "
        "return t end"));
    CapsDBIF* caps = metaData->getCapsDB();
    EXPECT_EQ(eval("joined(Mogu.CapsDB.features())"),
              "string:" + joined(caps->getFeatureNameList()));
    EXPECT_EQ(eval("joined(Mogu.CapsDB.options())"), "string:" + joined(caps->getOptionNameList()));
    // The comma belongs to the search: it marks the end of a name, so a longer name that merely
    // starts with option_finisher would not match.
    EXPECT_NE(eval("joined(Mogu.CapsDB.options())").find("option_finisher,"), std::string::npos);

    // The rows run from top to bottom on one database and depend on each other. The third row sets
    // landscape; the three refused sets after it (unknown value, number, no value) must leave it
    // in place for the next get. In the same way the width field turns visible because the row
    // just before chose the custom size. Keep the order when adding rows.
    struct Case {
        const char* call;
        const char* shown;
    } cases[] = {
        {"Mogu.CapsDB.model_name()", "string:QIVS 4536"},
        {"Mogu.CapsDB.get('orientation')", "string:portrait"},
        {"Mogu.CapsDB.set('orientation', 'landscape')", "boolean:true"},
        {"Mogu.CapsDB.get('memory', 'orientation')", "string:landscape"},
        {"Mogu.CapsDB.set('orientation', 'sideways')", "boolean:false"},
        {"Mogu.CapsDB.set('orientation', 5)", "boolean:false"},
        {"Mogu.CapsDB.set('orientation')", "boolean:false"},
        {"Mogu.CapsDB.get('orientation')", "string:landscape"},
        {"Mogu.CapsDB.get('nosuchfeature')", "none"},
        {"Mogu.CapsDB.get()", "none"},
        {"Mogu.CapsDB.get_detail('nosuchfeature')", "none"},
        {"Mogu.CapsDB.get_detail(7)", "none"},
        {"Mogu.CapsDB.get_detail('orientation')",
         "table:current,default,elements,enabled,locked,type,visible"},
        {"Mogu.CapsDB.get_detail('orientation').elements.landscape", "table:enabled,locked"},
        {"Mogu.CapsDB.get_detail('orientation').elements.landscape.enabled", "boolean:true"},
        {"Mogu.CapsDB.get_detail('orientation').type", "string:pickone"},
        {"Mogu.CapsDB.get_detail('orientation').default", "string:portrait"},
        {"Mogu.CapsDB.get_detail('custompapersize_width_mm')",
         "table:current,decimalnum,default,enabled,locked,max,min,type,visible"},
        {"Mogu.CapsDB.get_detail('custompapersize_width_mm').min", "number:900"},
        {"Mogu.CapsDB.get_detail('custompapersize_width_mm').max", "number:2970"},
        {"Mogu.CapsDB.get_detail('custompapersize_width_mm').decimalnum", "number:1"},
        // Hidden until the custom size is chosen.
        {"Mogu.CapsDB.get_detail('custompapersize_width_mm').visible", "boolean:false"},
        {"Mogu.CapsDB.set('documentsize', 'custompapersize')", "boolean:true"},
        {"Mogu.CapsDB.get_detail('custompapersize_width_mm').visible", "boolean:true"},
        {"Mogu.CapsDB.get_detail('password')",
         "table:chartype,current,default,enabled,locked,max,min,type,visible"},
        {"Mogu.CapsDB.get_detail('password').min", "number:4"},
        {"Mogu.CapsDB.get_detail('password').max", "number:8"},
        {"Mogu.CapsDB.get_detail('password').chartype", "string:numeric"},
        {"Mogu.CapsDB.get_detail('password').current", "string:"},
        // The empty current value is no value.
        {"Mogu.CapsDB.get('password')", "none"},
        {"Mogu.CapsDB.set_multi(3)", "boolean:false"},
        {"Mogu.CapsDB.get_data_item_list(3)", "table:"},
        {"Mogu.CapsDB.get_data_item_list('nosuchfeature')", "table:"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(eval(c.call), c.shown) << c.call;
    // Refused sets and unknown names answer with false, nothing or an empty table; none of them
    // may leave an error message behind.
    EXPECT_EQ(env->takeErrors(), L"");
}

TEST_F(DriverModulesPrinter, LangDBAndPaperDBAnswerWordingsAndSizesInEachUnit) {
    ASSERT_EQ(require("Mogu.LangDB"), "boolean:true");
    ASSERT_EQ(require("Mogu.PaperDB"), "boolean:true");
    EXPECT_EQ(eval("Mogu.LangDB.language()"), "string:en-US");
    EXPECT_EQ(eval("Mogu.LangDB.get('copies')"), "string:Copies");
    // The lookup goes by the key in its exact case. "Copies" is the wording stored under "copies"
    // and is no key itself.
    EXPECT_EQ(eval("Mogu.LangDB.get('Copies')"), "none");
    EXPECT_EQ(eval("Mogu.LangDB.get()"), "none");
    EXPECT_EQ(eval("Mogu.PaperDB.selector()"), "string:papersizetable");

    EXPECT_EQ(eval("Mogu.PaperDB.get('', 'a4', 'mm')"),
              "table:height,offset_x,offset_y,page_height,page_width,width");
    // Millimetre sizes come in tenths: an A4 sheet is 210 mm wide, which gives 2100.
    EXPECT_EQ(eval("Mogu.PaperDB.get('', 'a4', 'mm').width"), "number:2100");
    EXPECT_EQ(eval("Mogu.PaperDB.get('', 'a4', 'mm').page_height"), "number:2886");
    // 99 pixels at 600 per inch are about 4.2 mm. That fits the printable height above: 2970 -
    // 2886 = 84 tenths, or two margins of 4.2 mm.
    EXPECT_EQ(eval("Mogu.PaperDB.get('', 'a4', 'pixel', 600, 600).offset_x"), "number:99");
    EXPECT_EQ(eval("Mogu.PaperDB.get('', 'nosuchpaper', 'mm')"), "none");
    // Leaving the unit out gives nothing, whereas an unknown unit such as "furlong" below is
    // answered like millimetres.
    EXPECT_EQ(eval("Mogu.PaperDB.get('', 'a4')"), "none");

    // Each unit against the database itself: inch 1, point 2, pixel 3, anything else 0; a
    // missing vertical resolution is -1.
    PaperDB* paper = metaData->getPaperDB();
    // Each row pairs the script arguments with the values the module should pass on to the
    // database. A horizontal resolution that is no number counts as 0, as in the row with 'x',
    // while one that is left out is -1.
    struct Case {
        const char* arguments;
        int unit;
        int16_t horizontal, vertical;
    } cases[] = {
        {"'', 'a4', 'mm'", 0, -1, -1},
        {"'', 'a4', 'inch'", 1, -1, -1},
        {"'', 'a4', 'point'", 2, -1, -1},
        {"'', 'a4', 'pixel', 300", 3, 300, -1},
        {"'', 'letter', 'pixel', 600, 300", 3, 600, 300},
        {"'', 'a4', 'pixel', 'x', 600", 3, 0, 600},
        {"'', 'letter', 'furlong'", 0, -1, -1},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(env->runString(std::string("s = Mogu.PaperDB.get(") + c.arguments + ")"))
            << c.arguments;
        const std::string call(c.arguments);
        // The paper name is found by searching the arguments, which works because the rows use
        // just these two papers. A row with a third paper would be compared with a4 unless this
        // line is extended.
        const std::wstring name = call.find("letter") != std::string::npos ? L"letter" : L"a4";
        int32_t size[2], page[2], offset[2];
        // The chain stops at the first size the database does not know and leaves the later arrays
        // unset, so they may be read only when found is true. Index 0 is the horizontal value and
        // index 1 the vertical one.
        const bool found =
            paper->getPaperSize(size, L"", name.c_str(), c.unit, c.horizontal, c.vertical) &&
            paper->getPrintableSize(page, L"", name.c_str(), c.unit, c.horizontal, c.vertical) &&
            paper->getMargins(offset, L"", name.c_str(), c.unit, c.horizontal, c.vertical);
        std::string expected = "none";
        if (found)
            expected = std::to_string(size[0]) + " " + std::to_string(size[1]) + " " +
                       std::to_string(page[0]) + " " + std::to_string(page[1]) + " " +
                       std::to_string(offset[0]) + " " + std::to_string(offset[1]);
        // s is nil when the module returned nothing, and the and/or form then yields 'none', the
        // same word as in expected. Six numbers in one string let a single comparison cover the
        // whole table.
        ASSERT_TRUE(env->runString(
            "t = s and string.format('%d %d %d %d %d %d', s.width, s.height, s.page_width, "
            "s.page_height, s.offset_x, s.offset_y) or 'none'"));
        EXPECT_EQ(global(env->state(), "t"), expected) << c.arguments;
    }
}

TEST_F(DriverModulesPrinter, PrinterDriverAnswersNamesPrinterDataAndFileVersions) {
    ASSERT_EQ(require("Mogu.PrinterDriver"), "boolean:true");
    // A REG_DWORD is stored with its lowest byte first: {5, 0, 0, 0} is 5, and {7, 1, 0, 0} is 7 +
    // 1 * 256 = 263. The scope and the name form one value name joined by "::", which scripts pass
    // as two separate arguments.
    setPrinterData(L"ui_scope::Copies", REG_DWORD, {5, 0, 0, 0});
    setPrinterData(L"Plain", REG_DWORD, {7, 1, 0, 0});
    EXPECT_EQ(eval("Mogu.PrinterDriver.driver_name()"),
              "string:" + StringUtil::wideToAnsi(sampleprinter::kSampleDriver));
    EXPECT_EQ(eval("Mogu.PrinterDriver.printer_name()"),
              "string:" + StringUtil::wideToAnsi(datalayertest::kPrinter));
    // With three arguments the last two choose the value, so a leading 'x' changes nothing. An
    // absent value comes back as an explicit nil, shown as "nil:nil" and not as "none".
    struct Case {
        const char* call;
        const char* shown;
    } cases[] = {
        {"Mogu.PrinterDriver.get_printer_data('common_scope', 'PrinterDirectoryName')",
         "string:p7k2q1"},
        {"Mogu.PrinterDriver.get_printer_data('ui_scope', 'Copies')", "number:5"},
        {"Mogu.PrinterDriver.get_printer_data('x', 'ui_scope', 'Copies')", "number:5"},
        {"Mogu.PrinterDriver.get_printer_data('Plain')", "number:263"},
        {"Mogu.PrinterDriver.get_printer_data('ui_scope', 'Absent')", "nil:nil"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(eval(c.call), c.shown) << c.call;

    // An empty file name gives the folder with its closing separator, so a file name can be
    // appended directly. module_path returns this bare folder when the setting does not exist.
    const std::string folder = StringUtil::wideToAnsi(besideModule(L""));
    EXPECT_EQ(eval("Mogu.PrinterDriver.module_path('common_scope', 'Archive_FileName')"),
              "string:" + folder + "QIVSDRV.cfz");
    EXPECT_EQ(eval("Mogu.PrinterDriver.module_path('common_scope', 'Absent')"), "string:" + folder);

    // Every file of the driver is listed; the module carries version information.
    const std::wstring modulePath = sampleprinter::installedModulePath();
    const std::string key = StringUtil::wideToAnsi(modulePath);
    ASSERT_TRUE(env->runString("c = Mogu.PrinterDriver.configuration()"));
    lua_State* L = env->state();
    lua_getglobal(L, "c");
    ASSERT_TRUE(lua_istable(L, -1));
    // Reading the field through the C API takes the path as it is; inside a Lua string its
    // backslashes would need escaping.
    lua_getfield(L, -1, key.c_str());
    ASSERT_TRUE(lua_istable(L, -1)) << key;
    std::unique_ptr<FileVersion> version = FileVersion::create(modulePath);
    ASSERT_NE(version, nullptr);
    // Each lua_getfield leaves its value on the stack, so the entry's table moves from -1 to -2
    // and then to -3 for the two reads that follow.
    lua_getfield(L, -1, "file_version");
    EXPECT_EQ(std::string(lua_tostring(L, -1)), StringUtil::wideToAnsi(version->getFileVersion()));
    lua_getfield(L, -2, "date");
    EXPECT_EQ(
        std::string(lua_tostring(L, -1)),
        StringUtil::wideToAnsi(DateTime::format(StorageFileAccess::getFileTimeOf(modulePath))));
    // The field exists but is empty, which differs from a missing field.
    lua_getfield(L, -3, "special_build");
    EXPECT_EQ(std::string(lua_tostring(L, -1)), "");
    // Removes c, the module's entry and the three strings read from it.
    lua_pop(L, 5);

    // The settings file has no version information: its date only. Every one of the five
    // files has its own table, keyed by the path the spooler gives.
    const std::string ini = StringUtil::wideToAnsi(sampleprinter::driverFolder() + L"tonvexcl.ini");
    // The same path with forward slashes finds nothing: the keys are plain strings and must match
    // character for character.
    EXPECT_EQ(eval("c['" +
                   StringUtil::wideToAnsi(
                       StringUtil::replaceChar(StringUtil::ansiToWide(ini), L'\\', L'/')) +
                   "']"),
              "nil:nil");
    // The keys are paths, so the # operator would not count them; the loop does.
    ASSERT_TRUE(env->runString("n = 0 for k in pairs(c) do n = n + 1 end"));
    EXPECT_EQ(global(env->state(), "n"), "5");
    lua_getglobal(L, "c");
    lua_getfield(L, -1, ini.c_str());
    ASSERT_TRUE(lua_istable(L, -1)) << ini;
    // lua_setglobal pops the entry, which leaves just c for the lua_pop below. As a global the
    // entry can be shown by eval.
    lua_setglobal(L, "iniEntry");
    lua_pop(L, 1);
    EXPECT_EQ(eval("iniEntry"), "table:date");
}

// The list and its setting are written after SetUp has already made the provider, so this also
// checks that the extension list is read later than the plug-in archive.
TEST_F(DriverModulesPrinter, ExtensionInfoListsTheInstalledExtensions) {
    services_test::writeText(besideModule(L"extension_info.json"),
                             testsupport::sampleExtensionList());
    writeSetting(L"Extension_Info_Filename", L"extension_info.json");
    ASSERT_EQ(require("Mogu.ExtensionInfo"), "boolean:true");
    EXPECT_EQ(eval("Mogu.ExtensionInfo.names()[1] .. ',' .. Mogu.ExtensionInfo.names()[2]"),
              "string:finisher,booklet");
    EXPECT_EQ(eval("#Mogu.ExtensionInfo.names()"), "number:2");
    EXPECT_EQ(eval("Mogu.ExtensionInfo.get('finisher')"), "table:model,version");
    EXPECT_EQ(eval("Mogu.ExtensionInfo.get('finisher').version"), "string:1.2");
    // An unknown extension gives an empty table instead of nothing, so a script can index the
    // result without testing it first.
    EXPECT_EQ(eval("Mogu.ExtensionInfo.get('stapler')"), "table:");
}

// The library leaves two globals behind: utilOpened names the entry point reached last, and
// utilCalls is a running total, so the numbers below depend on every require before them. Without
// "::" the entry point is lua_open_ plus the file name without its extension. Text after "::"
// names another one, with dots turned into underscores (open.ext becomes open_ext), and an empty
// text falls back to the default.
TEST_F(DriverModulesPrinter, NativeLibrariesComeFromThePluginArchive) {
    DriverModuleProvider& p = *provider;
    EXPECT_EQ(require("lib/util.dll"), "boolean:true");
    EXPECT_EQ(eval("utilOpened"), "string:lua_open_util");
    EXPECT_EQ(require("lib/util.dll::open.ext"), "boolean:true");
    EXPECT_EQ(eval("utilOpened"), "string:open_ext");
    EXPECT_EQ(require("lib/util.dll::"), "boolean:true");
    EXPECT_EQ(eval("utilOpened"), "string:lua_open_util");
    // Three requires with the same path share one loaded library. The path is compared as written,
    // so the backslash form below adds a second one.
    EXPECT_EQ(p.nativeLibraries().size(), 1u);
    EXPECT_EQ(require("lib\\\\util.dll"), "boolean:true");
    EXPECT_EQ(p.nativeLibraries().size(), 2u);
    // One call for each of the four requires so far, counted across both loaded libraries.
    EXPECT_EQ(eval("utilCalls"), "number:4");

    // "stdcall" calls the entry point; another convention records the name without calling.
    EXPECT_EQ(eval("Mogu.require('lib\\\\util.dll::open.ext', 'stdcall')"), "boolean:true");
    EXPECT_EQ(eval("utilCalls"), "number:5");
    EXPECT_EQ(eval("Mogu.require('lib/util.dll::open_ext', 'cdecl')"), "boolean:true");
    EXPECT_EQ(eval("utilCalls"), "number:5");
    // A failing or missing entry point: false without a message, tried again next time.
    EXPECT_EQ(require("lib/util.dll::lua.open.fails"), "boolean:false");
    // A failed name is not remembered as loaded, so the entry point runs again: 5 calls before, 7
    // after the two attempts.
    EXPECT_EQ(require("lib/util.dll::lua.open.fails"), "boolean:false");
    EXPECT_EQ(eval("utilCalls"), "number:7");
    EXPECT_EQ(require("lib/util.dll::lua.open.raises"), "boolean:false");
    // The entry point was reached before it raised its error; the error ends as false, like an
    // ordinary failure.
    EXPECT_EQ(eval("utilOpened"), "string:lua_open_raises");
    EXPECT_EQ(require("lib/util.dll::missing"), "boolean:false");
    EXPECT_EQ(env->takeErrors(), L"");

    // A library the settings file does not map is searched as a script module.
    EXPECT_EQ(require("other/util.dll"), "boolean:false");
    EXPECT_EQ(env->takeErrors(), L"Module cannot be loaded : other/util.dll\n");

    // Closing must release both the libraries and the loaded names. TearDown closes the same
    // environment again, so close has to accept a second call.
    env->close();
    EXPECT_TRUE(p.nativeLibraries().empty());
    EXPECT_TRUE(p.loadedNames().empty());
}

// Entries can be extracted without a mapping in the settings file, and both kinds of slash have to
// lead to the same local file.
TEST_F(DriverModulesPrinter, ModuleArchiveExtractsEntriesAsLocalFiles) {
    ASSERT_EQ(require("Mogu.ModuleArchive"), "boolean:true");
    ASSERT_TRUE(
        env->runString("a = Mogu.ModuleArchive.extract('notes/readme.txt')\n"
                       "b = Mogu.ModuleArchive.extract('notes\\\\readme.txt')\n"));
    const std::string path = global(env->state(), "a");
    EXPECT_EQ(global(env->state(), "b"), path);
    // Guards the substr below: with a path shorter than the 16 characters of notes\readme.txt the
    // subtraction would wrap around and substr would throw.
    ASSERT_GT(path.size(), std::string("notes\\readme.txt").size());
    EXPECT_EQ(path.substr(path.size() - 16), "notes\\readme.txt");
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(StorageFileAccess::readFile(StringUtil::ansiToWide(path), bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "plug-in notes\n");
    EXPECT_EQ(eval("Mogu.ModuleArchive.extract('notes/absent.txt')"), "none");
}

}  // namespace
