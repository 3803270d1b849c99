// The PrintTicket provider of the module over a printer of the sample driver: the real
// conversion runner with the sample package's printticket.lua (or a script a test puts in the
// driver data archive), tickets as MSXML documents, and the settings a DEVMODE holds as the
// data layer reads them.
#pragma once

#include <msxml6.h>

#include <map>
#include <string>
#include <vector>

#include "driver/ui/mono/ddi/interface/IMonoPrintTicketProvider.h"
#include "driver/ui/mono/ddi/interface/datalayer/tests/MetaDataMachine.h"

namespace interface_test {

inline const char kPsfUri[] =
    "http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework";
inline const char kPskUri[] =
    "http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords";
inline const char kScriptEntry[] = "script/lua/printticket/printticket.lua";

class TicketMachine : public datalayertest::MetaDataMachine {
  protected:
    void SetUp() override;
    void TearDown() override;

    HRESULT bind();
    // Puts the script into the driver data archive in place of the sample one.
    void useScript(const std::string& text);
    // A document loaded from the text; null when it does not load.
    IXMLDOMDocument2* document(const std::string& xml = std::string());
    static std::string xmlOf(IXMLDOMDocument2* document);
    // A ticket of the sample package's namespaces holding the features (keyword to option,
    // both with their prefixes) and, when not empty, the copy count.
    static std::string ticketXml(const std::vector<std::pair<std::string, std::string>>& features,
                                 const std::string& copies = std::string());
    // The factory-default driver DEVMODE of the printer.
    std::vector<unsigned char> factoryDevmode();
    // The capability database's current values after loading the DEVMODE.
    std::map<std::string, std::string> settingsOf(const void* devMode,
                                                  const std::vector<std::string>& features);
    // Sets installed options (and other settings) in the printer's device settings.
    void storeDeviceSettings(const std::map<std::string, std::string>& settings);

    IMonoPrintTicketProvider* provider = nullptr;
    std::vector<IXMLDOMDocument2*> documents;
};

}  // namespace interface_test
