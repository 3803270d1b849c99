// The PrintTicket provider a printer's interface module serves, bound to the printer, with the
// printer's default DEVMODE: what an application's print dialog converts tickets with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

// Loads the printer's interface module and binds its provider, once per process; false when
// any step fails. COM stays initialised on the calling thread.
bool openTicketProvider(const std::wstring& printer);

// The bytes (UTF-8) as a ticket document: converted to a DEVMODE over the default, validated,
// and asked for the capabilities it allows. A document that does not load is left alone.
void exerciseTicket(const uint8_t* data, size_t size);

// The provider's own texts: the default DEVMODE as a ticket, and that ticket's capabilities.
std::vector<std::string> providerTickets();

}  // namespace fuzz
