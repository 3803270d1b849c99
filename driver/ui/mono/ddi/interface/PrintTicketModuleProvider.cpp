/*
 * Publishes two module names and, when one is asked for, takes the matching handler from the
 * request and gives it to that module's builder together with the Lua state. load answers false
 * before any builder runs when the request is null, the handler is absent or the name is unknown.
 */
#include "driver/ui/mono/ddi/interface/PrintTicketModuleProvider.h"

#include "driver/ui/mono/ddi/interface/TicketRequest.h"

namespace {

const char kPrintTicket[] = "Mogu.PrintTicket";
const char kPrintCapabilities[] = "Mogu.PrintCapabilities";

}  // namespace

PrintTicketModuleProvider::PrintTicketModuleProvider(TicketRequest* request) : request_(request) {
    names_.push_back(kPrintTicket);
    names_.push_back(kPrintCapabilities);
}

bool PrintTicketModuleProvider::load(lua_State* state, const std::string& name) {
    if (!request_)
        return false;
    if (name == kPrintTicket) {
        TicketHandler* handler = request_->getTicketHandler();
        if (!handler)
            return false;
        ticketmodules::buildPrintTicket(state, handler);
        return true;
    }
    if (name == kPrintCapabilities) {
        TicketHandler* handler = request_->getCapabilitiesHandler();
        if (!handler)
            return false;
        ticketmodules::buildPrintCapabilities(state, handler);
        return true;
    }
    return false;
}
