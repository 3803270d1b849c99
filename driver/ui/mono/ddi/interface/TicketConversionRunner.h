// The ticket conversion runner: for one provider call it builds the call's settings objects
// and a fresh script environment, loads printticket.lua and runs one of its entry functions.
#pragma once

#include <wingdi.h>

#include <string>

class PrintTicketProviderCore;
class TicketRequest;

class TicketConversionRunner {
  public:
    virtual ~TicketConversionRunner() = default;

    // True only when the DEVMODE was loaded, the script was loaded and the entry function
    // returned without error; resultText receives the function's string result (else empty).
    // devModeIn and devModeOut may be null.
    virtual bool runTicketScript(PrintTicketProviderCore& provider,
                                 const std::string& entryFunction, TicketRequest* request,
                                 std::string& resultText, PDEVMODEW devModeIn,
                                 PDEVMODEW devModeOut) = 0;
};

// The runner of the module's providers.
TicketConversionRunner& moduleTicketConversionRunner();
