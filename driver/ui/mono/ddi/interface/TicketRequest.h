// The record of one PrintTicket provider call: its kind, the caller's ticket and the document
// handlers the script modules ask for, made on demand and deleted with the request.
#pragma once

#include <msxml6.h>

#include <cstdint>
#include <memory>

#include "driver/ui/mono/ddi/interface/TicketHandler.h"

class TicketRequest {
  public:
    enum Kind : int32_t { kConversion = 0, kCapabilities = 1, kValidation = 2 };

    // The ticket stays the caller's; null only for a capabilities request without one.
    TicketRequest(int32_t kind, IXMLDOMDocument2* ticket) : kind_(kind), ticket_(ticket) {}
    TicketRequest(const TicketRequest&) = delete;
    TicketRequest& operator=(const TicketRequest&) = delete;

    int32_t getKind() const { return kind_; }
    IXMLDOMDocument2* getTicketDocument() const { return ticket_; }

    // Over the caller's ticket; null without one or when it cannot be made.
    TicketHandler* getTicketHandler();
    // Over a new empty document, for a capabilities request only; null otherwise or when it
    // cannot be made.
    TicketHandler* getCapabilitiesHandler();

  private:
    int32_t kind_;
    IXMLDOMDocument2* ticket_;
    std::unique_ptr<TicketHandler> ticketHandler_;
    std::unique_ptr<TicketHandler> capabilitiesHandler_;
};
