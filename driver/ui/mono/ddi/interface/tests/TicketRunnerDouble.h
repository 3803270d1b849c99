// A test double of the ticket conversion runner: it records each call and answers what the
// test scripted, optionally acting on the request's documents as a script would.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/foundation/PrinterHandle.h"
#include "driver/ui/mono/ddi/interface/PrintTicketProviderCore.h"
#include "driver/ui/mono/ddi/interface/TicketConversionRunner.h"
#include "driver/ui/mono/ddi/interface/TicketRequest.h"

namespace interface_test {

class TicketRunnerDouble final : public TicketConversionRunner {
  public:
    struct Call {
        std::string entryFunction;
        int32_t kind = -1;
        IXMLDOMDocument2* ticket = nullptr;
        PrinterHandle* printer = nullptr;
        HANDLE spoolerHandle = nullptr;
        // The input DEVMODE's bytes as the data layer would read them (full size), if any.
        std::vector<unsigned char> devModeIn;
        PDEVMODEW devModeOut = nullptr;
    };

    bool runTicketScript(PrintTicketProviderCore& provider, const std::string& entryFunction,
                         TicketRequest* request, std::string& resultText, PDEVMODEW devModeIn,
                         PDEVMODEW devModeOut) override {
        Call call;
        call.entryFunction = entryFunction;
        call.kind = request->getKind();
        call.ticket = request->getTicketDocument();
        call.printer = provider.printer();
        call.spoolerHandle = provider.printer() ? provider.printer()->getPrinterHandle() : nullptr;
        if (devModeIn) {
            const auto* bytes = reinterpret_cast<const unsigned char*>(devModeIn);
            call.devModeIn.assign(bytes, bytes + PrintTicketProviderCore::kDevmodeSize);
        }
        call.devModeOut = devModeOut;
        calls.push_back(call);
        if (act)
            act(*request, devModeOut);
        resultText = result;
        return answer;
    }

    bool answer = true;
    std::string result;
    // What the "script" does during the call.
    std::function<void(TicketRequest&, PDEVMODEW)> act;
    std::vector<Call> calls;
};

}  // namespace interface_test
