// Serves "Mogu.PrintTicket" (queries and edits of the caller's ticket) and
// "Mogu.PrintCapabilities" (edits of the new capabilities document) to the ticket script. Each
// function carries its document's TicketHandler as upvalue 1. A module whose document the call
// does not have is not served.
#pragma once

#include <string>

#include "common/script/ModuleProvider.h"

class TicketRequest;

class PrintTicketModuleProvider : public ModuleProvider {
  public:
    // The request is not owned: it outlives the Lua state the modules are built into.
    explicit PrintTicketModuleProvider(TicketRequest* request);

    bool load(lua_State* state, const std::string& name) override;

  private:
    TicketRequest* request_;
};

// The module builders and their script functions (TicketScriptFunctions.cpp).
class TicketHandler;
namespace ticketmodules {
void buildPrintTicket(lua_State* state, TicketHandler* handler);
void buildPrintCapabilities(lua_State* state, TicketHandler* handler);
}  // namespace ticketmodules
