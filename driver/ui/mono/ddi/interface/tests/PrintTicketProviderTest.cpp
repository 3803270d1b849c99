// The PrintTicket provider object over a test double of the conversion runner: the printer
// binding and namespace, argument checks, what each conversion hands the runner and how the
// runner's answer becomes the interface's result.
#include <gtest/gtest.h>

#include <combaseapi.h>
#include <msxml6.h>
#include <oleauto.h>
#include <prntvpt.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/ui/mono/ddi/interface/IMonoPrintTicketProvider.h"
#include "driver/ui/mono/ddi/interface/tests/TicketRunnerDouble.h"
#include "platform/testing/Faults.h"

namespace interface_test {
namespace {

// Made-up values that no spooler has issued. The tests need them only to be different from each
// other and from null, which BindPrinter refuses.
const HANDLE kSpoolerHandle = reinterpret_cast<HANDLE>(0x5150);
const HANDLE kOtherSpoolerHandle = reinterpret_cast<HANDLE>(0x5151);
constexpr ULONG kDevmodeSize = PrintTicketProviderCore::kDevmodeSize;

// Takes over the BSTR and frees it, so the caller must not use it afterwards. The length comes
// from the string's own prefix, and a null BSTR, which is a valid empty one, gives an empty
// string.
std::wstring take(BSTR text) {
    std::wstring copy = text ? std::wstring(text, SysStringLen(text)) : std::wstring();
    SysFreeString(text);
    return copy;
}

class PrintTicketProviderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // COM has to be running on this thread before the document can be created.
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        ASSERT_EQ(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_ALL, IID_IXMLDOMDocument2,
                                   reinterpret_cast<void**>(&ticket_)),
                  S_OK);
        // The provider starts with one reference, owned by the test, and gets the double in place
        // of the module's own runner.
        provider_ = new IMonoPrintTicketProvider(nullptr, nullptr, nullptr, &runner_);
    }
    void TearDown() override {
        // A count of zero shows that no reference was left over. The provider goes first, so a
        // reference it still held on the ticket would show up in the next line. Both go before
        // CoUninitialize, after which COM objects must not be used.
        EXPECT_EQ(provider_->Release(), 0u);
        EXPECT_EQ(ticket_->Release(), 0u);
        CoUninitialize();
    }
    // Binds and frees what BindPrinter hands back, for tests that care only about the binding. The
    // caller owns both the array and each string in it, so the strings are freed before the array
    // that holds them.
    HRESULT bind(HANDLE printer) {
        SHIMOPTS options = SHIMOPTS_NOSNAPSHOT;
        DWORD flags = 0;
        INT count = 0;
        BSTR* namespaces = nullptr;
        HRESULT result = provider_->BindPrinter(printer, 1, &options, &flags, &count, &namespaces);
        if (namespaces) {
            for (INT i = 0; i < count; ++i)
                SysFreeString(namespaces[i]);
            CoTaskMemFree(namespaces);
        }
        return result;
    }
    // A full driver DEVMODE with recognisable bytes.
    std::vector<unsigned char> devmode(size_t size) {
        // The pattern runs 1, 8, 15 and so on, wrapping at 256: byte 36 is 253 and byte 37 is 4.
        // It repeats only every 256 bytes, so a shifted or cut copy is noticed. The structure's
        // own size fields are filled with it as well and mean nothing.
        std::vector<unsigned char> bytes(size);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<unsigned char>(i * 7 + 1);
        return bytes;
    }
    // Only a view of the vector's bytes, valid as long as the vector lives and is not resized.
    static PDEVMODEW asDevmode(std::vector<unsigned char>& bytes) {
        return reinterpret_cast<PDEVMODEW>(bytes.data());
    }

    TicketRunnerDouble runner_;
    IMonoPrintTicketProvider* provider_ = nullptr;
    IXMLDOMDocument2* ticket_ = nullptr;
};

TEST_F(PrintTicketProviderTest, BindPrinterRefusesEachMissingArgumentAndWritesNothing) {
    // Each round passes null for one argument and good values for the other four, so every check
    // is reached on its own.
    for (int missing = 0; missing < 5; ++missing) {
        SHIMOPTS options = SHIMOPTS_NOSNAPSHOT;
        // Recognisable values that a successful bind would replace. The pointer 0x1 is compared
        // but not followed.
        DWORD flags = 7;
        INT count = 7;
        BSTR* namespaces = reinterpret_cast<BSTR*>(0x1);
        HRESULT result = provider_->BindPrinter(
            missing == 0 ? nullptr : kSpoolerHandle, 1, missing == 1 ? nullptr : &options,
            missing == 2 ? nullptr : &flags, missing == 3 ? nullptr : &count,
            missing == 4 ? nullptr : &namespaces);
        EXPECT_EQ(result, E_INVALIDARG) << "missing argument " << missing;
        EXPECT_EQ(options, SHIMOPTS_NOSNAPSHOT) << "missing argument " << missing;
        EXPECT_EQ(flags, 7u) << "missing argument " << missing;
        EXPECT_EQ(count, 7) << "missing argument " << missing;
        EXPECT_EQ(namespaces, reinterpret_cast<BSTR*>(0x1)) << "missing argument " << missing;
    }
}

TEST_F(PrintTicketProviderTest, BindPrinterAnnouncesThePrivateNamespaceOnce) {
    SHIMOPTS options = SHIMOPTS_NOSNAPSHOT;
    DWORD flags = 0;
    INT count = 0;
    BSTR* namespaces = nullptr;
    ASSERT_EQ(provider_->BindPrinter(kSpoolerHandle, 1, &options, &flags, &count, &namespaces),
              S_OK);
    // The option goes in as SHIMOPTS_NOSNAPSHOT, so SHIMOPTS_DEFAULT here shows that the provider
    // wrote it.
    EXPECT_EQ(options, SHIMOPTS_DEFAULT);
    EXPECT_EQ(flags, 0xFFFFFFFFu);
    ASSERT_EQ(count, 1);
    ASSERT_NE(namespaces, nullptr);
    std::wstring announced = take(namespaces[0]);
    CoTaskMemFree(namespaces);
    BSTR queried = nullptr;
    ASSERT_EQ(provider_->QueryDeviceNamespace(&queried), S_OK);
    // Both calls must name the same namespace, since a client may learn it from either.
    EXPECT_EQ(take(queried), announced);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(announced.rfind(L"http://", 0), 0u) << "an HTTP URI";
    const std::wstring path = L"/2007/printing/keywords";
    // Guards the subtraction below: for a shorter text the unsigned difference would wrap round to
    // a huge position.
    ASSERT_GT(announced.size(), path.size());
    EXPECT_EQ(announced.substr(announced.size() - path.size()), path);
    EXPECT_EQ(provider_->QueryDeviceNamespace(nullptr), E_INVALIDARG);
}

TEST_F(PrintTicketProviderTest, BindPrinterReplacesTheWrapperOnlyForAnotherHandle) {
    ASSERT_EQ(bind(kSpoolerHandle), S_OK);
    // Validation serves here as a probe: it makes the runner record which wrapper and which
    // spooler handle the provider currently uses.
    ASSERT_EQ(provider_->ValidatePrintTicket(ticket_), S_PT_CONFLICT_RESOLVED);
    ASSERT_EQ(bind(kSpoolerHandle), S_OK);
    ASSERT_EQ(provider_->ValidatePrintTicket(ticket_), S_PT_CONFLICT_RESOLVED);
    ASSERT_EQ(bind(kOtherSpoolerHandle), S_OK);
    ASSERT_EQ(provider_->ValidatePrintTicket(ticket_), S_PT_CONFLICT_RESOLVED);
    ASSERT_EQ(runner_.calls.size(), 3u);
    EXPECT_EQ(runner_.calls[0].printer, runner_.calls[1].printer) << "same handle, same wrapper";
    EXPECT_EQ(runner_.calls[1].spoolerHandle, kSpoolerHandle);
    // Only the handle is compared for the third call. A new wrapper may be placed at the address
    // of one already freed, so unequal addresses would not be a reliable sign.
    EXPECT_EQ(runner_.calls[2].spoolerHandle, kOtherSpoolerHandle);
}

TEST_F(PrintTicketProviderTest, BindPrinterAllocationFailuresLeaveNoNamespaceArray) {
    // The array and the string in it are allocated separately, so each allocation is made to fail
    // in turn.
    for (const char* point : {"CoTaskMemAlloc", "SysAllocString"}) {
        platform::faults::arm(point);
        SHIMOPTS options = SHIMOPTS_DEFAULT;
        DWORD flags = 0;
        INT count = 0;
        // Starts as a bad pointer. After running out of memory the provider must have set it to
        // null, unlike after a missing argument, where it is left alone, so that a caller who
        // frees it does no harm.
        BSTR* namespaces = reinterpret_cast<BSTR*>(0x1);
        EXPECT_EQ(provider_->BindPrinter(kSpoolerHandle, 1, &options, &flags, &count, &namespaces),
                  E_OUTOFMEMORY)
            << point;
        EXPECT_EQ(namespaces, nullptr) << point;
        // Switched off before the next round, so that one fails at its own point only.
        platform::faults::disarm(point);
    }
    platform::faults::arm("SysAllocString");
    BSTR queried = nullptr;
    EXPECT_EQ(provider_->QueryDeviceNamespace(&queried), E_OUTOFMEMORY);
    platform::faults::disarm("SysAllocString");
}

TEST_F(PrintTicketProviderTest, ConversionsBeforeBindingFail) {
    std::vector<unsigned char> in = devmode(kDevmodeSize);
    // Starts at 1 so that the 0 expected below proves a write. With valid arguments but no printer
    // bound, the outputs are cleared before the call fails.
    ULONG outSize = 1;
    PDEVMODEW out = nullptr;
    EXPECT_EQ(provider_->ConvertPrintTicketToDevMode(ticket_, kDevmodeSize, asDevmode(in), &outSize,
                                                     &out),
              E_FAIL);
    EXPECT_EQ(outSize, 0u);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(provider_->ConvertDevModeToPrintTicket(kDevmodeSize, asDevmode(in), ticket_), E_FAIL);
    IXMLDOMDocument2* capabilities = nullptr;
    EXPECT_EQ(provider_->GetPrintCapabilities(ticket_, &capabilities), E_FAIL);
    EXPECT_EQ(provider_->ValidatePrintTicket(ticket_), E_FAIL);
    // The failures come from the provider itself; the runner is not asked without a printer.
    EXPECT_TRUE(runner_.calls.empty());
}

TEST_F(PrintTicketProviderTest, TicketToDevmodeHandsTheRunnerAFreshZeroedBuffer) {
    ASSERT_EQ(bind(kSpoolerHandle), S_OK);
    std::vector<unsigned char> in = devmode(kDevmodeSize);
    bool zeroed = false;
    // Runs in place of the conversion script, while the provider's output buffer is in use. It
    // looks at the buffer before writing to it.
    runner_.act = [&](TicketRequest&, PDEVMODEW out) {
        std::vector<unsigned char> zeros(kDevmodeSize, 0);
        zeroed = out && std::memcmp(out, zeros.data(), kDevmodeSize) == 0;
        // Marks the last byte, which shows that the buffer has its full size and, when the byte is
        // found again below, that the caller receives this very buffer and not a shortened copy.
        reinterpret_cast<unsigned char*>(out)[kDevmodeSize - 1] = 0xAB;
    };
    ULONG outSize = 0;
    PDEVMODEW out = nullptr;
    ASSERT_EQ(provider_->ConvertPrintTicketToDevMode(ticket_, kDevmodeSize, asDevmode(in), &outSize,
                                                     &out),
              S_OK);
    EXPECT_EQ(outSize, kDevmodeSize);
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(zeroed);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(out)[kDevmodeSize - 1], 0xAB);
    ASSERT_EQ(runner_.calls.size(), 1u);
    const TicketRunnerDouble::Call& call = runner_.calls[0];
    EXPECT_EQ(call.entryFunction, "printticket_to_devmode");
    EXPECT_EQ(call.kind, TicketRequest::kConversion);
    EXPECT_EQ(call.ticket, ticket_);
    // The double keeps the input as bytes, so the whole DEVMODE is compared and not just its
    // address.
    EXPECT_EQ(call.devModeIn, in);
    EXPECT_EQ(call.devModeOut, out);
    // On success the buffer belongs to the caller, who frees it with the COM allocator.
    CoTaskMemFree(out);
}

TEST_F(PrintTicketProviderTest, TicketToDevmodeFailuresFreeTheBuffer) {
    ASSERT_EQ(bind(kSpoolerHandle), S_OK);
    std::vector<unsigned char> in = devmode(kDevmodeSize);
    // The runner now reports failure after the output buffer has been allocated. The caller gets
    // null and size 0 and so has nothing to free, which leaves the buffer to the provider.
    runner_.answer = false;
    ULONG outSize = 1;
    PDEVMODEW out = reinterpret_cast<PDEVMODEW>(0x1);
    EXPECT_EQ(provider_->ConvertPrintTicketToDevMode(ticket_, kDevmodeSize, asDevmode(in), &outSize,
                                                     &out),
              E_FAIL);
    EXPECT_EQ(outSize, 0u);
    EXPECT_EQ(out, nullptr);

    // Back to success, so the next failure can come only from the allocation.
    runner_.answer = true;
    platform::faults::arm("CoTaskMemAlloc");
    outSize = 1;
    out = reinterpret_cast<PDEVMODEW>(0x1);
    // Running out of memory is reported as E_FAIL here, not as E_OUTOFMEMORY as in BindPrinter.
    EXPECT_EQ(provider_->ConvertPrintTicketToDevMode(ticket_, kDevmodeSize, asDevmode(in), &outSize,
                                                     &out),
              E_FAIL);
    EXPECT_EQ(outSize, 0u);
    EXPECT_EQ(out, nullptr);
    // The one call is the failed run above; the second conversion stopped before reaching the
    // runner.
    EXPECT_EQ(runner_.calls.size(), 1u) << "no run without an output buffer";
}

TEST_F(PrintTicketProviderTest, MissingArgumentsAndShortDevmodesFailWithoutARun) {
    ASSERT_EQ(bind(kSpoolerHandle), S_OK);
    std::vector<unsigned char> in = devmode(kDevmodeSize);
    // Each case has a single flaw. The public DEVMODEW is 220 bytes long, so 219 is the largest
    // size that is still refused; the next test passes exactly 220.
    struct Case {
        const char* name;
        bool ticket;
        ULONG size;
        bool devMode;
    } cases[] = {
        {"no ticket", false, kDevmodeSize, true},
        {"size 0", true, 0, true},
        {"no DEVMODE", true, kDevmodeSize, false},
        {"size 100, shorter than the public part", true, 100, true},
        {"size 219", true, 219, true},
    };
    for (const Case& c : cases) {
        // Unlike a failure after the arguments were accepted, which clears the outputs, a refused
        // argument leaves them as they were.
        ULONG outSize = 7;
        PDEVMODEW out = reinterpret_cast<PDEVMODEW>(0x1);
        EXPECT_EQ(provider_->ConvertPrintTicketToDevMode(c.ticket ? ticket_ : nullptr, c.size,
                                                         c.devMode ? asDevmode(in) : nullptr,
                                                         &outSize, &out),
                  E_FAIL)
            << c.name;
        EXPECT_EQ(outSize, 7u) << c.name;
        EXPECT_EQ(out, reinterpret_cast<PDEVMODEW>(0x1)) << c.name;
        // The opposite conversion shares the same conditions, so the same flaws are put to it.
        EXPECT_EQ(provider_->ConvertDevModeToPrintTicket(
                      c.size, c.devMode ? asDevmode(in) : nullptr, c.ticket ? ticket_ : nullptr),
                  E_FAIL)
            << c.name;
    }
    // The output pointers are tried separately, because the loop has to pass valid ones to see
    // that they stay untouched.
    ULONG outSize = 0;
    PDEVMODEW out = nullptr;
    EXPECT_EQ(
        provider_->ConvertPrintTicketToDevMode(ticket_, kDevmodeSize, asDevmode(in), nullptr, &out),
        E_FAIL);
    EXPECT_EQ(provider_->ConvertPrintTicketToDevMode(ticket_, kDevmodeSize, asDevmode(in), &outSize,
                                                     nullptr),
              E_FAIL);
    EXPECT_EQ(provider_->GetPrintCapabilities(ticket_, nullptr), E_FAIL);
    EXPECT_EQ(provider_->ValidatePrintTicket(nullptr), E_FAIL);
    EXPECT_TRUE(runner_.calls.empty());
}

// A DEVMODE the caller says is shorter than the driver's reaches the runner padded with zero
// bytes, so reading it at its own size fields never runs past the caller's buffer.
TEST_F(PrintTicketProviderTest, ShortCallerDevmodeIsPaddedToFullSize) {
    ASSERT_EQ(bind(kSpoolerHandle), S_OK);
    // Only the public part, 220 bytes. The provider has to rely on the size it is told, since the
    // size fields inside are part of the pattern.
    std::vector<unsigned char> in = devmode(sizeof(DEVMODEW));
    ASSERT_EQ(provider_->ConvertDevModeToPrintTicket(static_cast<ULONG>(in.size()), asDevmode(in),
                                                     ticket_),
              S_OK);
    ASSERT_EQ(runner_.calls.size(), 1u);
    const TicketRunnerDouble::Call& call = runner_.calls[0];
    EXPECT_EQ(call.entryFunction, "devmode_to_printticket");
    EXPECT_EQ(call.kind, TicketRequest::kConversion);
    EXPECT_EQ(call.ticket, ticket_);
    EXPECT_EQ(call.devModeOut, nullptr);
    std::vector<unsigned char> expected = in;
    // The caller's bytes come first and zeros fill the rest up to kDevmodeSize.
    expected.resize(kDevmodeSize, 0);
    EXPECT_EQ(call.devModeIn, expected);
}

TEST_F(PrintTicketProviderTest, CapabilitiesAreTheDocumentTheScriptFilled) {
    ASSERT_EQ(bind(kSpoolerHandle), S_OK);
    // Starts as true, so finding it false also proves that the callback ran.
    bool ticketOffered = true;
    // Plays the script: it fills the capabilities document through the request, and what it adds
    // must come out in the document the caller receives.
    runner_.act = [&](TicketRequest& request, PDEVMODEW) {
        ticketOffered = request.getTicketHandler() != nullptr;
        TicketHandler* capabilities = request.getCapabilitiesHandler();
        ASSERT_NE(capabilities, nullptr);
        capabilities->document().appendElement("/", "psf:PrintCapabilities",
                                               "http://schemas.example/psf");
    };
    IXMLDOMDocument2* capabilities = nullptr;
    // The ticket is optional for capabilities, whereas ValidatePrintTicket refuses a null one.
    ASSERT_EQ(provider_->GetPrintCapabilities(nullptr, &capabilities), S_OK);
    EXPECT_FALSE(ticketOffered) << "no ticket, no ticket module";
    ASSERT_NE(capabilities, nullptr);
    BSTR xml = nullptr;
    capabilities->get_xml(&xml);
    // The line break at the end is part of what get_xml returns for a document.
    EXPECT_EQ(take(xml), L"<psf:PrintCapabilities xmlns:psf=\"http://schemas.example/psf\"/>\r\n");
    // The request and the provider must have let go of the document by now.
    EXPECT_EQ(capabilities->Release(), 0u) << "the caller holds the only reference";
    ASSERT_EQ(runner_.calls.size(), 1u);
    EXPECT_EQ(runner_.calls[0].entryFunction, "get_print_capabilities");
    EXPECT_EQ(runner_.calls[0].kind, TicketRequest::kCapabilities);
    EXPECT_TRUE(runner_.calls[0].devModeIn.empty());
    EXPECT_EQ(runner_.calls[0].devModeOut, nullptr);
}

TEST_F(PrintTicketProviderTest, CapabilitiesWithoutTheModuleAreAnEmptyDocument) {
    ASSERT_EQ(bind(kSpoolerHandle), S_OK);
    // No callback is set, so nothing fills the document. The call still succeeds, and the caller
    // has to cope with a document that has no root element.
    IXMLDOMDocument2* capabilities = nullptr;
    ASSERT_EQ(provider_->GetPrintCapabilities(ticket_, &capabilities), S_OK);
    ASSERT_NE(capabilities, nullptr);
    // Starts as true so that the false below must have been written by the call.
    VARIANT_BOOL hasChildren = VARIANT_TRUE;
    capabilities->hasChildNodes(&hasChildren);
    EXPECT_EQ(hasChildren, VARIANT_FALSE);
    capabilities->Release();

    runner_.answer = false;
    // On failure the output pointer is not written at all, so a caller must go by the result and
    // not by the pointer. ConvertPrintTicketToDevMode differs: it sets its output to null.
    IXMLDOMDocument2* untouched = reinterpret_cast<IXMLDOMDocument2*>(0x1);
    EXPECT_EQ(provider_->GetPrintCapabilities(ticket_, &untouched), E_FAIL);
    EXPECT_EQ(untouched, reinterpret_cast<IXMLDOMDocument2*>(0x1));
}

TEST_F(PrintTicketProviderTest, ValidationResultIsNoConflictOnlyForTheExactWord) {
    ASSERT_EQ(bind(kSpoolerHandle), S_OK);
    struct Case {
        const char* result;
        HRESULT expected;
    } cases[] = {
        {"no_conflict", S_PT_NO_CONFLICT},    {"no_conflict ", S_PT_CONFLICT_RESOLVED},
        {"", S_PT_CONFLICT_RESOLVED},         {"NO_CONFLICT", S_PT_CONFLICT_RESOLVED},
        {"resolved", S_PT_CONFLICT_RESOLVED},
    };
    for (const Case& c : cases) {
        runner_.result = c.result;
        EXPECT_EQ(provider_->ValidatePrintTicket(ticket_), c.expected)
            << "result \"" << c.result << "\"";
    }
    // A failed run outweighs the text: even "no_conflict" must not turn into a success.
    runner_.answer = false;
    runner_.result = "no_conflict";
    EXPECT_EQ(provider_->ValidatePrintTicket(ticket_), E_FAIL);
    // back() on an empty list is undefined, so the test stops here if no call was recorded.
    ASSERT_FALSE(runner_.calls.empty());
    EXPECT_EQ(runner_.calls.back().entryFunction, "validate_printticket");
    EXPECT_EQ(runner_.calls.back().kind, TicketRequest::kValidation);
}

// Until the ticket script can run in this module, the module's own runner reports failure
// for every conversion rather than success for work it did not do.
TEST(PrintTicketProviderModuleRunnerTest, ConversionsFailUntilTheScriptCanRun) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IXMLDOMDocument2* ticket = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_ALL, IID_IXMLDOMDocument2,
                               reinterpret_cast<void**>(&ticket)),
              S_OK);
    // No runner is passed, so the provider falls back to the module's own.
    auto* provider = new IMonoPrintTicketProvider(nullptr, nullptr, nullptr);
    SHIMOPTS options;
    DWORD flags;
    INT count = 0;
    BSTR* namespaces = nullptr;
    // Binding must succeed first. Otherwise the E_FAIL below could come from the missing printer,
    // as in ConversionsBeforeBindingFail, and would say nothing about the runner.
    ASSERT_EQ(provider->BindPrinter(kSpoolerHandle, 1, &options, &flags, &count, &namespaces),
              S_OK);
    SysFreeString(namespaces[0]);
    CoTaskMemFree(namespaces);
    EXPECT_EQ(provider->ValidatePrintTicket(ticket), E_FAIL);
    IXMLDOMDocument2* capabilities = nullptr;
    EXPECT_EQ(provider->GetPrintCapabilities(ticket, &capabilities), E_FAIL);
    // Both objects are released before COM is shut down for this thread.
    provider->Release();
    ticket->Release();
    CoUninitialize();
}

}  // namespace
}  // namespace interface_test
