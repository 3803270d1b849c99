// Mogu.PrintTicket, Mogu.PrintCapabilities and Mogu.Devmode in a Lua state over a request's
// documents: which module a call has, the argument forms, the Print Schema queries and the
// DEVMODE snapshot, with hostile names and snapshots.
#include <gtest/gtest.h>

#include <combaseapi.h>
#include <oleauto.h>

#include <memory>
#include <string>
#include <vector>

#include "common/foundation/StringUtil.h"
#include "common/script/Base64Codec.h"
#include "common/script/LuaEnv.h"
#include "common/script/tests/ScriptTestSupport.h"
#include "driver/ui/mono/ddi/interface/DevmodeModuleProvider.h"
#include "driver/ui/mono/ddi/interface/PrintTicketModuleProvider.h"
#include "driver/ui/mono/ddi/interface/PublicDevmodeFields.h"
#include "driver/ui/mono/ddi/interface/TicketRequest.h"

namespace interface_test {
namespace {

// The expected tables below follow document order here: features PageMediaSize,
// JobStapleAllDocuments and Odd'Name, with options ISOA4, StapleTopLeft and Quoted. The psf:Value
// elements hold 210000, 3 and report in that order, so a query for all of them that answers
// "report" has taken the last match. Adding or moving an element changes the results of several
// tests.
const char kTicket[] =
    "<psf:PrintTicket xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/"
    "printschemaframework\" xmlns:psk=\"http://schemas.microsoft.com/windows/2003/08/printing/"
    "printschemakeywords\" version=\"1\">"
    "<psf:Feature name=\"psk:PageMediaSize\"><psf:Option name=\"psk:ISOA4\">"
    "<psf:ScoredProperty name=\"psk:MediaSizeWidth\"><psf:Value>210000</psf:Value>"
    "</psf:ScoredProperty></psf:Option></psf:Feature>"
    "<psf:Feature name=\"psk:JobStapleAllDocuments\"><psf:Option name=\"psk:StapleTopLeft\"/>"
    "</psf:Feature>"
    "<psf:Feature name=\"psk:Odd'Name\"><psf:Option name=\"psk:Quoted\"/></psf:Feature>"
    "<psf:ParameterInit name=\"psk:JobCopiesAllDocuments\"><psf:Value>3</psf:Value>"
    "</psf:ParameterInit>"
    "<psf:Property name=\"psk:JobName\"><psf:Value>report</psf:Value></psf:Property>"
    "</psf:PrintTicket>";

// Kept as an expression so that eval() can run it and check its result. It declares only psf,
// which is enough: the queries name elements with psf, while the psk names are plain text inside
// name attributes.
const char kDeclarations[] =
    "Mogu.PrintTicket.set_namespace('xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/"
    "printing/printschemaframework\"')";

// Turns a Lua value into text that a test can compare: a scalar as type:value, so nil gives
// nil:nil, and a table as {key=value,...}. The entries are sorted because pairs() has no fixed
// order. The sort is by text, so key 10 would come before key 2.
const char kShow[] =
    "function show(v)\n"
    "  if type(v) ~= 'table' then return type(v) .. ':' .. tostring(v) end\n"
    "  local keys = {}\n"
    "  for k, e in pairs(v) do keys[#keys + 1] = tostring(k) .. '=' .. tostring(e) end\n"
    "  table.sort(keys)\n"
    "  return '{' .. table.concat(keys, ',') .. '}'\n"
    "end\n";

class TicketScriptModulesTest : public ::testing::Test {
  protected:
    // COM has to be initialised on the thread before the document can be created.
    void SetUp() override {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        ASSERT_EQ(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_ALL, IID_IXMLDOMDocument2,
                                   reinterpret_cast<void**>(&ticket)),
                  S_OK);
        // loadXML takes a BSTR that stays the caller's, so it is freed here, and the outcome is
        // checked afterwards through the loaded flag.
        BSTR text = SysAllocString(StringUtil::utf8ToWide(kTicket).c_str());
        VARIANT_BOOL loaded = VARIANT_FALSE;
        ticket->loadXML(text, &loaded);
        SysFreeString(text);
        ASSERT_EQ(loaded, VARIANT_TRUE);
    }
    // The order matters: the providers inside the Lua state hold raw pointers to the request and
    // the fields, so the state is closed and destroyed before them. The document is released while
    // COM is still initialised.
    void TearDown() override {
        if (env)
            env->close();
        env.reset();
        request.reset();
        fields.reset();
        ticket->Release();
        CoUninitialize();
    }
    // A state with the modules of a request of that kind; the DEVMODE fields read from bytes.
    void open(int32_t kind, bool withTicket, const std::vector<unsigned char>* devmode = nullptr) {
        request = std::make_unique<TicketRequest>(kind, withTicket ? ticket : nullptr);
        // Without a DEVMODE the fields object still exists but is built from null, which is a
        // different case from a provider that has no fields object at all.
        fields = std::make_unique<PublicDevmodeFields>(devmode ? devmode->data() : nullptr);
        env = std::make_unique<LuaEnv>(nullptr);
        ASSERT_TRUE(env->open());
        // Both providers receive plain pointers, so request and fields must stay alive for as long
        // as this state can call into them.
        env->addModuleProvider(std::make_shared<PrintTicketModuleProvider>(request.get()));
        env->addModuleProvider(std::make_shared<DevmodeModuleProvider>(fields.get()));
        // Globals do not pass from one Lua state to the next, so show() is defined again in each
        // one.
        ASSERT_TRUE(env->runString(kShow));
    }
    // Stores the shown text in the global "shown" and reads it back from the state. A script that
    // fails gives "error: " and the message, so it simply mismatches the expected text and the
    // test goes on. Only the first result of a call is shown, and a call that returns nothing
    // shows as nil:nil.
    std::string eval(const std::string& expression) {
        if (!env->runString("shown = show(" + expression + ")"))
            return "error: " + StringUtil::wideToUtf8(env->takeErrors());
        return scripttest::global(env->state(), "shown");
    }
    void openTicket() {
        open(TicketRequest::kConversion, true);
        // Loading comes first, because the declaration below is a call into the Mogu.PrintTicket
        // table.
        ASSERT_TRUE(env->loadFromProvider("Mogu.PrintTicket"));
        ASSERT_EQ(eval(kDeclarations), "boolean:true");
    }

    // A counted COM reference owned by the fixture and released in TearDown; the requests are
    // built on this same pointer.
    IXMLDOMDocument2* ticket = nullptr;
    std::unique_ptr<TicketRequest> request;
    std::unique_ptr<PublicDevmodeFields> fields;
    std::unique_ptr<LuaEnv> env;
};

TEST_F(TicketScriptModulesTest, ConversionHasTheTicketModuleOnlyCapabilitiesTheOther) {
    open(TicketRequest::kConversion, true);
    EXPECT_TRUE(env->loadFromProvider("Mogu.PrintTicket"));
    EXPECT_FALSE(env->loadFromProvider("Mogu.PrintCapabilities"));
    // The first state is closed before open() replaces the request that its provider points to.
    env->close();
    open(TicketRequest::kCapabilities, false);
    EXPECT_FALSE(env->loadFromProvider("Mogu.PrintTicket"));
    EXPECT_TRUE(env->loadFromProvider("Mogu.PrintCapabilities"));
    // The function is looked up, not called: nil shows that the capabilities module has no such
    // entry, although set_element below exists.
    EXPECT_EQ(eval("Mogu.PrintCapabilities.enum_features"), "nil:nil");
    EXPECT_EQ(eval("Mogu.PrintCapabilities.get_value"), "nil:nil");
    // type() is applied in the script because showing the function itself would print an address
    // that changes from run to run.
    EXPECT_EQ(eval("type(Mogu.PrintCapabilities.set_element)"), "string:function");
}

TEST_F(TicketScriptModulesTest, QueriesSelectNothingBeforeTheNamespaceIsSet) {
    open(TicketRequest::kConversion, true);
    ASSERT_TRUE(env->loadFromProvider("Mogu.PrintTicket"));
    // The undeclared psf prefix gives an empty table, not a script error.
    EXPECT_EQ(eval("Mogu.PrintTicket.enum_features()"), "{}");
    EXPECT_EQ(eval(kDeclarations), "boolean:true");
    // A call without arguments is refused and leaves the earlier declaration in force, as the next
    // query still finds all three features.
    EXPECT_EQ(eval("Mogu.PrintTicket.set_namespace()"), "boolean:false");
    EXPECT_EQ(eval("Mogu.PrintTicket.enum_features()"),
              "{1=psk:PageMediaSize,2=psk:JobStapleAllDocuments,3=psk:Odd'Name}");
}

// Each row: a script expression and what it gives, shown as show() writes it.
TEST_F(TicketScriptModulesTest, ArgumentFormsAnswerAsTheirCount) {
    openTicket();
    // The rows share one document and run in order. set_text with two arguments is refused and the
    // count stays 3, with a third argument it becomes 4, and the property is listed before
    // delete_node removes it. An extra argument can also change the meaning: enum_options with two
    // arguments answers like the call with none, giving the options of all features.
    const std::pair<const char*, const char*> cases[] = {
        {"PT.enum_options('psk:PageMediaSize')", "{1=psk:ISOA4}"},
        {"PT.enum_options('psk:PageMediaSize', 'x')",
         "{1=psk:ISOA4,2=psk:StapleTopLeft,3=psk:Quoted}"},
        {"PT.enum_options()", "{1=psk:ISOA4,2=psk:StapleTopLeft,3=psk:Quoted}"},
        {"PT.enum_parameterinit()", "{1=psk:JobCopiesAllDocuments}"},
        {"PT.enum_properties()", "{1=psk:JobName}"},
        {"PT.enum_scored_properties('psk:PageMediaSize', 'psk:ISOA4')", "{1=psk:MediaSizeWidth}"},
        {"PT.enum_scored_properties('psk:PageMediaSize')", "{}"},
        {"PT.get_value('psk:JobCopiesAllDocuments')", "string:3"},
        {"PT.get_value('psk:PageMediaSize', 'psk:ISOA4', 'psk:MediaSizeWidth')", "string:210000"},
        {"PT.get_value('psk:PageMediaSize', 'psk:ISOA4')", "nil:nil"},
        {"PT.get_value(5)", "nil:nil"},
        {"PT.get_value('psk:Missing')", "nil:nil"},
        {"PT.get_text('//psf:Value')", "string:report"},
        {"PT.get_text('//psf:Nothing')", "string:"},
        {"PT.get_text('//psf:Value', 'extra')", "string:"},
        {"PT.is_exist_text('//psf:ParameterInit')", "boolean:true"},
        {"PT.is_exist_text('//psf:Nothing')", "boolean:false"},
        {"PT.get_attribute('//psf:Feature', 'name')",
         "{1=psk:PageMediaSize,2=psk:JobStapleAllDocuments,3=psk:Odd'Name}"},
        {"PT.get_attribute('//psf:Feature')", "{}"},
        {"PT.get_prefix('http://schemas.microsoft.com/windows/2003/08/printing/"
         "printschemakeywords')",
         "string:psk"},
        {"PT.get_uri('nothing')", "string:"},
        {"PT.set_text('//psf:ParameterInit/psf:Value', '4')", "boolean:false"},
        {"PT.get_value('psk:JobCopiesAllDocuments')", "string:3"},
        {"PT.set_text('//psf:ParameterInit/psf:Value', '4', 0)", "boolean:true"},
        {"PT.get_value('psk:JobCopiesAllDocuments')", "string:4"},
        {"PT.set_element('/psf:PrintTicket', 'psf:Feature', 'name', 'x')", "boolean:false"},
        {"PT.set_element('/', 'psf:Other', 'http://x')", "boolean:false"},
        {"PT.set_attribute('/psf:PrintTicket', 'version', '2')", "boolean:false"},
        {"PT.delete_node('//psf:Property')", "boolean:true"},
        {"PT.enum_properties()", "{}"},
        {"PT.save_xml('')", "boolean:false"},
    };
    // The short name is a global of this state, so it must be set before the first row runs.
    ASSERT_TRUE(env->runString("PT = Mogu.PrintTicket"));
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(eval(expression), expected) << expression;
}

TEST_F(TicketScriptModulesTest, ProcessingInstructionHasTheDefaultDataWithoutOneText) {
    openTicket();
    EXPECT_EQ(eval("Mogu.PrintTicket.set_processiong_instruction()"), "boolean:true");
    BSTR xml = nullptr;
    // The text is read from the fixture's own document, not through the script, which proves that
    // the module edits the document of the request itself.
    ASSERT_EQ(ticket->get_xml(&xml), S_OK);
    const std::string text = StringUtil::wideToUtf8(std::wstring(xml, SysStringLen(xml)));
    SysFreeString(xml);
    EXPECT_NE(text.find("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"), std::string::npos) << text;
}

// A name is quoted unescaped: one apostrophe would break the expression, two would make a
// valid one that selects another name ('a''b' reads as the two names a and b joined).
TEST_F(TicketScriptModulesTest, NamesWithApostrophesSelectNothing) {
    openTicket();
    // Lua double quotes let the apostrophes through. The first row names a feature that does
    // exist, so {} there means the name was refused and not merely missing. Put unchecked between
    // quotes, the second row would select two features and list ISOA4 and StapleTopLeft.
    const char* cases[] = {
        "PT.enum_options(\"psk:Odd'Name\")",
        "PT.enum_options(\"psk:PageMediaSize' or @name='psk:JobStapleAllDocuments\")",
        "PT.enum_scored_properties(\"psk:PageMediaSize\", \"psk:ISOA4' or '1'='1\")",
        "PT.get_value(\"psk:JobCopiesAllDocuments' or @name='x\")",
        "PT.get_value(\"psk:PageMediaSize\", \"psk:ISOA4\", \"psk:MediaSizeWidth''\")",
        "PT.enum_options(\"psk:Page''MediaSize\")",
    };
    ASSERT_TRUE(env->runString("PT = Mogu.PrintTicket"));
    for (const char* expression : cases) {
        const std::string shown = eval(expression);
        // The enum functions refuse with an empty table and get_value with nil, so either is
        // accepted, while a script error fails the row.
        EXPECT_TRUE(shown == "{}" || shown == "nil:nil") << expression << " gave " << shown;
    }
}

TEST_F(TicketScriptModulesTest, DevmodeSnapshotNeedsTheWholePublicPart) {
    openTicket();
    // In a DEVMODEW the device name takes 64 bytes, then come four WORDs and a DWORD, so
    // dmOrientation starts at 64 + 8 + 4 = 76. dmCopies is five 16-bit fields later, at 86. The
    // low byte comes first, so setting one byte to 7 makes the field 7.
    std::vector<unsigned char> devmode(kPublicDevmodeSize, 0);
    devmode[86] = 7;  // dmCopies
    const std::string whole = Base64Codec::encode(devmode);
    // A buffer far longer than the public part is accepted, and the fields are read from its
    // front.
    std::vector<unsigned char> huge(1 << 20, 0);
    huge[76] = 2;  // dmOrientation
    const std::string short219 =
        Base64Codec::encode(std::vector<unsigned char>(kPublicDevmodeSize - 1, 0));
    // An empty second member means that the whole snapshot must be refused. This covers too few
    // bytes (10, or one less than the public part), empty text, a character outside the Base64
    // alphabet, an extra argument and a number.
    const std::pair<std::string, std::string> cases[] = {
        {"'" + whole + "'", "dmCopies=7"},
        {"'" + Base64Codec::encode(huge) + "'", "dmOrientation=2"},
        {"'" + Base64Codec::encode(std::vector<unsigned char>(10, 1)) + "'", ""},
        {"'" + short219 + "'", ""},
        {"''", ""},
        {"'" + whole.substr(0, 20) + "}'", ""},
        {"'" + whole + "', 'x'", ""},
        {"5", ""},
    };
    ASSERT_TRUE(env->runString("PT = Mogu.PrintTicket"));
    for (const auto& [argument, field] : cases) {
        // Base64 text contains no apostrophe or backslash, so it can stand in a quoted Lua string
        // as it is.
        const std::string shown = eval("PT.get_devmode_snapshot(" + argument + ")");
        if (field.empty())
            EXPECT_EQ(shown, "{}") << argument.substr(0, 40);
        else
            EXPECT_NE(shown.find(field), std::string::npos) << argument.substr(0, 40) << shown;
    }
    // The entries have names as keys, which the # operator does not count, so a function called in
    // place counts them with pairs().
    EXPECT_EQ(eval("(function() local n = 0 for _ in pairs(PT.get_devmode_snapshot('" + whole +
                   "')) do n = n + 1 end return n end)()"),
              "number:18");
}

TEST_F(TicketScriptModulesTest, DevmodeModuleReadsAndSetsTheCallsFields) {
    std::vector<unsigned char> devmode(kPublicDevmodeSize, 0);
    devmode[86] = 2;
    open(TicketRequest::kConversion, true, &devmode);
    ASSERT_TRUE(env->loadFromProvider("Mogu.Devmode"));
    // The rows run in order on the same fields. Each set shown here answers false, so only the
    // following read tells whether it took effect: without a value dmCopies stays 2, with an extra
    // argument it still becomes 5. A name that is no DEVMODE field, such as custom, is kept too,
    // and numbers are read back as text.
    const std::pair<const char*, const char*> cases[] = {
        {"Mogu.Devmode.get('dmCopies')", "string:2"},
        {"Mogu.Devmode.get('dmFormName')", "string:"},
        {"Mogu.Devmode.get(86)", "string:"},
        {"Mogu.Devmode.set('dmCopies')", "boolean:false"},
        {"Mogu.Devmode.get('dmCopies')", "string:2"},
        {"Mogu.Devmode.set('dmCopies', '5', 'extra')", "boolean:false"},
        {"Mogu.Devmode.get('dmCopies')", "string:5"},
        {"Mogu.Devmode.set('custom', 'x')", "boolean:false"},
        {"Mogu.Devmode.get_devmode().custom", "string:x"},
        {"Mogu.Devmode.get_devmode().dmNup", "string:0"},
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(eval(expression), expected) << expression;
    // Only what the script stored is reported: the refused set and fields that were merely read,
    // such as dmNup, do not appear.
    EXPECT_EQ(fields->changedValues(), (DevmodeFieldTexts{{"custom", "x"}, {"dmCopies", "5"}}));
}

TEST_F(TicketScriptModulesTest, DevmodeModuleWithoutDevmodeHasAnEmptyTable) {
    open(TicketRequest::kCapabilities, false);
    ASSERT_TRUE(env->loadFromProvider("Mogu.Devmode"));
    // A script can index the result without a nil check, because a missing DEVMODE gives an empty
    // table.
    EXPECT_EQ(eval("Mogu.Devmode.get_devmode()"), "{}");
    EXPECT_FALSE(DevmodeModuleProvider(nullptr).load(env->state(), "Mogu.Devmode"));
    // The fields pointer is valid here, so the refusal comes from the module name alone, which is
    // case-sensitive.
    EXPECT_FALSE(DevmodeModuleProvider(fields.get()).load(env->state(), "mogu.devmode"));
}

}  // namespace
}  // namespace interface_test
