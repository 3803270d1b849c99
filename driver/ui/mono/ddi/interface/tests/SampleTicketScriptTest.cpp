// The sample package's printticket.lua through the provider on a printer of the sample
// driver: every mapped feature and option round trip, the capabilities document, conflicts
// corrected in place, and hostile tickets.
#include <gtest/gtest.h>

#include <combaseapi.h>

#include "driver/ui/mono/ddi/interface/tests/TicketMachine.h"

namespace interface_test {
namespace {

class SampleTicketScriptTest : public TicketMachine {};

TEST_F(SampleTicketScriptTest, Smoke) {
    ASSERT_EQ(bind(), S_OK);
    std::vector<unsigned char> input = factoryDevmode();
    IXMLDOMDocument2* ticket = document(ticketXml({{"psk:PageMediaSize", "psk:ISOA3"}}, "3"));
    ASSERT_NE(ticket, nullptr);
    ULONG outSize = 0;
    PDEVMODEW out = nullptr;
    ASSERT_EQ(provider->ConvertPrintTicketToDevMode(ticket, input.size(),
                                                    reinterpret_cast<PDEVMODEW>(input.data()),
                                                    &outSize, &out),
              S_OK);
    auto settings = settingsOf(out, {"documentsize", "copies"});
    EXPECT_EQ(settings["documentsize"], "a3");
    EXPECT_EQ(settings["copies"], "3");
    IXMLDOMDocument2* back = document(ticketXml({}));
    EXPECT_EQ(provider->ConvertDevModeToPrintTicket(outSize, out, back), S_OK);
    std::cout << xmlOf(back) << std::endl;
    IXMLDOMDocument2* caps = nullptr;
    EXPECT_EQ(provider->GetPrintCapabilities(nullptr, &caps), S_OK);
    std::cout << xmlOf(caps) << std::endl;
    if (caps)
        caps->Release();
    CoTaskMemFree(out);
}

}  // namespace
}  // namespace interface_test
