/*
 * Makes a request's document handlers on first demand and keeps them, so that later calls return
 * the same pointer, which stays owned by the request. The ticket handler works on the caller's
 * document, the capabilities handler on a new one.
 */
#include "driver/ui/mono/ddi/interface/TicketRequest.h"

#include <new>

#include "driver/ui/mono/ddi/interface/BadAllocation.h"

namespace {

std::unique_ptr<TicketHandler> newHandler() {
    return std::unique_ptr<TicketHandler>(
        required(new (std::nothrow) TicketHandler(), "TicketHandler"));
}

}  // namespace

// A script module that needs a handler that cannot be made is simply not offered: every
// failure here answers null.
TicketHandler* TicketRequest::getTicketHandler() {
    if (ticketHandler_)
        return ticketHandler_.get();
    if (!ticket_)
        return nullptr;
    try {
        std::unique_ptr<TicketHandler> handler = newHandler();
        if (!handler->attach(ticket_))
            return nullptr;
        // Stored only once attached, so after a failure the member is still null and the next call
        // tries again.
        ticketHandler_ = std::move(handler);
    } catch (...) {
        return nullptr;
    }
    return ticketHandler_.get();
}

TicketHandler* TicketRequest::getCapabilitiesHandler() {
    if (kind_ != kCapabilities)
        return nullptr;
    if (capabilitiesHandler_)
        return capabilitiesHandler_.get();
    try {
        std::unique_ptr<TicketHandler> handler = newHandler();
        if (!handler->createEmpty())
            return nullptr;
        capabilitiesHandler_ = std::move(handler);
    } catch (...) {
        return nullptr;
    }
    return capabilitiesHandler_.get();
}
