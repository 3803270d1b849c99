// The module's conversion runner on a printer of the sample driver, with scripts of the tests'
// own in the driver data archive: binding, entry functions and their results, the DEVMODE
// fields during a conversion, the modules each call offers, and refused DEVMODEs.
#include <gtest/gtest.h>

#include <combaseapi.h>

#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "driver/ui/mono/ddi/interface/tests/TicketMachine.h"

namespace interface_test {
namespace {

// Each entry function records what it was given and answers the global "answer".
const char kRecordingScript[] =
    "local function entry(name)\n"
    "  return function(...)\n"
    "    local f = io.open(os.getenv('QIVS_TICKET_LOG') or '/dev/null', 'a')\n"
    "    local kind = ...\n"
    "    f:write(name, ' ', select('#', ...), ' ', tostring(kind), '\\n')\n"
    "    f:close()\n"
    "    return ANSWER\n"
    "  end\n"
    "end\n"
    "printticket_to_devmode = entry('printticket_to_devmode')\n"
    "devmode_to_printticket = entry('devmode_to_printticket')\n"
    "get_print_capabilities = entry('get_print_capabilities')\n"
    "validate_printticket = entry('validate_printticket')\n";

// The provider starts out unbound, and each test binds it itself because the first one needs it
// unbound. The helpers wrap conversions whose ticket content does not matter: they pass a ticket
// without features or copies, and the script alone decides the result.
class TicketConversionRunnerTest : public TicketMachine {
  protected:
    // The recording script answering the Lua expression.
    void answer(const std::string& expression) {
        // The assignment comes first in the script, so ANSWER is a global by the time an entry
        // function returns it. The expression goes in as raw Lua: "42" gives a number, "'42'"
        // would give a string, and "nil" leaves the global unset.
        useScript(std::string("ANSWER = ") + expression + "\n" + kRecordingScript);
    }
    HRESULT validate() { return provider->ValidatePrintTicket(document(ticketXml({}))); }
    // The size is passed apart from the buffer, so a test can claim fewer bytes than the vector
    // holds. After success the caller owns the output and frees it with CoTaskMemFree.
    HRESULT toDevmode(std::vector<unsigned char>& input, ULONG size, ULONG& outSize,
                      PDEVMODEW& out) {
        return provider->ConvertPrintTicketToDevMode(document(ticketXml({})), size,
                                                     reinterpret_cast<PDEVMODEW>(input.data()),
                                                     &outSize, &out);
    }
};

TEST_F(TicketConversionRunnerTest, ConversionsBeforeBindingFail) {
    std::vector<unsigned char> input = factoryDevmode();
    // Starting from 7 rather than 0 shows that the failing call itself resets the size.
    ULONG outSize = 7;
    PDEVMODEW out = nullptr;
    EXPECT_EQ(toDevmode(input, static_cast<ULONG>(input.size()), outSize, out), E_FAIL);
    EXPECT_EQ(outSize, 0u);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(validate(), E_FAIL);
    IXMLDOMDocument2* capabilities = nullptr;
    // A null ticket is a valid argument here, as later tests show once the printer is bound, so
    // this failure comes from the missing binding.
    EXPECT_EQ(provider->GetPrintCapabilities(nullptr, &capabilities), E_FAIL);
    SHIMOPTS options = SHIMOPTS_DEFAULT;
    DWORD flags = 0;
    INT count = 0;
    BSTR* namespaces = nullptr;
    // A null printer handle is refused with its own code, and the failed attempt leaves the
    // provider unbound: the validation after it still fails.
    EXPECT_EQ(provider->BindPrinter(nullptr, 1, &options, &flags, &count, &namespaces),
              E_INVALIDARG);
    EXPECT_EQ(validate(), E_FAIL);
}

// The result text matters only to validation: exactly "no_conflict" is no conflict.
TEST_F(TicketConversionRunnerTest, ValidationResultTextChoosesTheCode) {
    ASSERT_EQ(bind(), S_OK);
    // The comparison is exact, so a trailing space already counts as a conflict. A nil, a number
    // or a table is no error either: the script ran, and its result is just not the one text that
    // means no conflict.
    const std::pair<const char*, HRESULT> cases[] = {
        {"'no_conflict'", S_PT_NO_CONFLICT},
        {"'no_conflict '", S_PT_CONFLICT_RESOLVED},
        {"''", S_PT_CONFLICT_RESOLVED},
        {"nil", S_PT_CONFLICT_RESOLVED},
        {"42", S_PT_CONFLICT_RESOLVED},
        {"{}", S_PT_CONFLICT_RESOLVED},
        {"'conflict_resolved'", S_PT_CONFLICT_RESOLVED},
    };
    for (const auto& [expression, expected] : cases) {
        // The printer was bound before the loop. Each new script must therefore take effect on the
        // next call, without another bind.
        answer(expression);
        EXPECT_EQ(validate(), expected) << expression;
    }
}

TEST_F(TicketConversionRunnerTest, MissingOrFailingEntryFunctionFails) {
    ASSERT_EQ(bind(), S_OK);
    // In order: a script that defines another entry function but not the one called, a string
    // where the function should be, a function that raises an error, and a script that does not
    // parse. Each fails the call, unlike an unexpected result text, which still yields a success
    // code.
    const char* scripts[] = {
        "printticket_to_devmode = function() return 'x' end\n",
        "validate_printticket = 'no_conflict'\n",
        "function validate_printticket() error('broken') end\n",
        "function validate_printticket( return\n",
    };
    for (const char* script : scripts) {
        useScript(script);
        EXPECT_EQ(validate(), E_FAIL) << script;
    }
    // Here the archive is still written but has no script entry at all, which also fails the call
    // rather than counting as no conflict.
    data.remove(kScriptEntry);
    writeArchive();
    EXPECT_EQ(validate(), E_FAIL);
}

TEST_F(TicketConversionRunnerTest, EachEntryFunctionReceivesExactlyTheDriverKind) {
    ASSERT_EQ(bind(), S_OK);
    // Test programs run side by side: each process logs to a file of its own.
    const std::string log =
        ::testing::TempDir() + "ticket_entries-" + std::to_string(getpid()) + ".log";
    // The script opens the log in append mode, so lines left by an earlier run would spoil the
    // comparison below.
    std::remove(log.c_str());
    // The script finds the log through this variable, and without it writes to /dev/null. That is
    // why the other tests using the recording script leave no file behind.
    setenv("QIVS_TICKET_LOG", log.c_str(), 1);
    answer("'no_conflict'");
    std::vector<unsigned char> input = factoryDevmode();
    ULONG outSize = 0;
    PDEVMODEW out = nullptr;
    ASSERT_EQ(toDevmode(input, static_cast<ULONG>(input.size()), outSize, out), S_OK);
    EXPECT_EQ(outSize, PrintTicketProviderCore::kDevmodeSize);
    // The output DEVMODE was allocated for the caller. The script changed nothing in it, so its
    // size is all that is checked.
    CoTaskMemFree(out);
    EXPECT_EQ(provider->ConvertDevModeToPrintTicket(static_cast<ULONG>(input.size()),
                                                    reinterpret_cast<PDEVMODEW>(input.data()),
                                                    document(ticketXml({}))),
              S_OK);
    IXMLDOMDocument2* capabilities = nullptr;
    ASSERT_EQ(provider->GetPrintCapabilities(nullptr, &capabilities), S_OK);
    ASSERT_NE(capabilities, nullptr);
    // The script never loaded Mogu.PrintCapabilities: an empty document.
    EXPECT_EQ(xmlOf(capabilities), "");
    capabilities->Release();
    EXPECT_EQ(validate(), S_PT_NO_CONFLICT);
    unsetenv("QIVS_TICKET_LOG");
    FILE* file = std::fopen(log.c_str(), "r");
    ASSERT_NE(file, nullptr);
    char buffer[512] = {};
    const size_t read = std::fread(buffer, 1, sizeof buffer - 1, file);
    std::fclose(file);
    std::remove(log.c_str());
    // Each line holds the function's name, its argument count and its first argument, in call
    // order. "validate_printticket 1 monolithic" means one argument, the text "monolithic"; an
    // extra argument would turn the 1 into a 2.
    EXPECT_EQ(std::string(buffer, read),
              "printticket_to_devmode 1 monolithic\n"
              "devmode_to_printticket 1 monolithic\n"
              "get_print_capabilities 1 monolithic\n"
              "validate_printticket 1 monolithic\n");
}

// Without a ticket, requiring the ticket module answers false and the capabilities module true.
// The script puts both answers into the element name, "r" then "false" then "true", which makes
// the root element "rfalsetrue". Validation gets the reverse offer: the script returns
// "no_conflict" only if the capabilities module is refused and the ticket module granted, and any
// other text would give S_PT_CONFLICT_RESOLVED.
TEST_F(TicketConversionRunnerTest, CapabilitiesWithoutTicketOfferOnlyTheCapabilitiesModule) {
    ASSERT_EQ(bind(), S_OK);
    useScript(
        "function get_print_capabilities(kind)\n"
        "  local ticket = Mogu.require('Mogu.PrintTicket')\n"
        "  local caps = Mogu.require('Mogu.PrintCapabilities')\n"
        "  Mogu.PrintCapabilities.set_element('/', 'r' .. tostring(ticket) .. tostring(caps), '')\n"
        "  return kind\n"
        "end\n"
        "function validate_printticket(kind)\n"
        "  if Mogu.require('Mogu.PrintCapabilities') then return 'capabilities' end\n"
        "  if Mogu.require('Mogu.PrintTicket') then return 'no_conflict' end\n"
        "  return 'none'\n"
        "end\n");
    IXMLDOMDocument2* capabilities = nullptr;
    ASSERT_EQ(provider->GetPrintCapabilities(nullptr, &capabilities), S_OK);
    ASSERT_NE(capabilities, nullptr);
    EXPECT_EQ(xmlOf(capabilities), "<rfalsetrue/>\r\n");
    capabilities->Release();
    EXPECT_EQ(validate(), S_PT_NO_CONFLICT);
}

// Fields the script sets during a PrintTicket-to-DEVMODE conversion go into the output after
// the settings store; until set, each reads as the zero-filled output's "0".
TEST_F(TicketConversionRunnerTest, DevmodeFieldsSetDuringConversionReachTheOutput) {
    ASSERT_EQ(bind(), S_OK);
    // The two fields are joined before the check, so untouched output reads "00". Anything else
    // raises an error, which the test sees as a failed conversion. Setting "custom", which is no
    // DEVMODE member, must not fail the call. The second function reads its fields from the input
    // DEVMODE instead.
    useScript(
        "function printticket_to_devmode(kind)\n"
        "  Mogu.require('Mogu.Devmode')\n"
        "  local before = Mogu.Devmode.get('dmOrientation') .. Mogu.Devmode.get('dmCopies')\n"
        "  if before ~= '00' then error(before) end\n"
        "  Mogu.Devmode.set('dmCopies', '3')\n"
        "  Mogu.Devmode.set('custom', '9')\n"
        "  return kind\n"
        "end\n"
        "function devmode_to_printticket(kind)\n"
        "  Mogu.require('Mogu.Devmode')\n"
        "  if Mogu.Devmode.get('dmCopies') ~= '2' or Mogu.Devmode.get('dmFormName') ~= '' then\n"
        "    error('fields')\n"
        "  end\n"
        "  return kind\n"
        "end\n");
    std::vector<unsigned char> input = factoryDevmode();
    // Bytes 86 and 87 are dmCopies in a DEVMODEW, low byte first, so the input asks for 2 copies.
    // The script sets 3 in the output, which keeps the two apart.
    input[86] = 2;
    input[87] = 0;
    ULONG outSize = 0;
    PDEVMODEW out = nullptr;
    ASSERT_EQ(toDevmode(input, static_cast<ULONG>(input.size()), outSize, out), S_OK);
    const auto* bytes = reinterpret_cast<const unsigned char*>(out);
    // Low byte 3 and high byte 0 give 3, the script's value. The input still holds 2, which the
    // conversion back to a ticket then checks through its script.
    EXPECT_EQ(bytes[86] | (bytes[87] << 8), 3);
    CoTaskMemFree(out);
    EXPECT_EQ(provider->ConvertDevModeToPrintTicket(static_cast<ULONG>(input.size()),
                                                    reinterpret_cast<PDEVMODEW>(input.data()),
                                                    document(ticketXml({}))),
              S_OK);
}

// The settings store runs after the script whether or not it succeeded: a failed DEVMODE-to-
// PrintTicket conversion still writes the printer's device settings.
TEST_F(TicketConversionRunnerTest, FailingScriptStillStoresThePrinterData) {
    ASSERT_EQ(bind(), S_OK);
    // The option is changed before the error is raised, so the script has both a change to keep
    // and a failure to report.
    useScript(
        "function devmode_to_printticket(kind)\n"
        "  Mogu.require('Mogu.CapsDB')\n"
        "  Mogu.CapsDB.set('option_finisher', 'internalfinisher')\n"
        "  error('after the change')\n"
        "end\n");
    std::vector<unsigned char> input = factoryDevmode();
    EXPECT_EQ(provider->ConvertDevModeToPrintTicket(static_cast<ULONG>(input.size()),
                                                    reinterpret_cast<PDEVMODEW>(input.data()),
                                                    document(ticketXml({}))),
              E_FAIL);
    // This builds fresh data-layer objects over the printer, so the value read here came from the
    // stored device settings and not from memory the failed conversion left behind.
    EXPECT_EQ(settingsOf(nullptr, {"option_finisher"})["option_finisher"], "internalfinisher");
}

// A DEVMODE too short to hold its own size fields is refused before any script runs.
TEST_F(TicketConversionRunnerTest, DevmodeSizeBelowThePublicPartIsRefused) {
    ASSERT_EQ(bind(), S_OK);
    answer("'no_conflict'");
    std::vector<unsigned char> input = factoryDevmode();
    // A DEVMODEW is 220 bytes, so 219 is the largest size that must be refused. The buffer behind
    // it is complete and the script would succeed, which leaves the stated size as the one cause
    // of failure.
    for (ULONG size : {1u, 100u, 219u}) {
        ULONG outSize = 7;
        PDEVMODEW out = reinterpret_cast<PDEVMODEW>(0x1);
        EXPECT_EQ(toDevmode(input, size, outSize, out), E_FAIL) << size;
        EXPECT_EQ(provider->ConvertDevModeToPrintTicket(
                      size, reinterpret_cast<PDEVMODEW>(input.data()), document(ticketXml({}))),
                  E_FAIL)
            << size;
    }
    ULONG outSize = 0;
    PDEVMODEW out = nullptr;
    // Exactly the public part, with no private driver data after it, is enough for a conversion.
    EXPECT_EQ(toDevmode(input, 220, outSize, out), S_OK);
    CoTaskMemFree(out);
}

}  // namespace
}  // namespace interface_test
