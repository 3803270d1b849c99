#include "driver/ui/mono/ddi/interface/TicketConversionRunner.h"

namespace {

// The script modules the conversions need (PrintTicket, PrintCapabilities and DEVMODE
// modules) are not part of this module yet, so no conversion can run: each one fails rather
// than report work it did not do.
class UnavailableRunner final : public TicketConversionRunner {
  public:
    bool runTicketScript(PrintTicketProviderCore&, const std::string&, TicketRequest*,
                         std::string& resultText, PDEVMODEW, PDEVMODEW) override {
        resultText.clear();
        return false;
    }
};

}  // namespace

TicketConversionRunner& moduleTicketConversionRunner() {
    static UnavailableRunner runner;
    return runner;
}
