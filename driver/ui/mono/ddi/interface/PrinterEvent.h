// The operation of DrvPrinterEvent: what the driver does when a printer or a printer connection
// is added, initialised or deleted. Initialisation seeds the printer's data, prepares its local
// storage on the first set-up, takes the installation settings and registers the models;
// deletion removes the printer's local storage (or only its user's part) and personal data.
#pragma once

#include <memory>
#include <string>

#include "driver/ui/mono/ddi/interface/Operation.h"

class CapsDBIF;
class DriverContext;
class InstallSettings;
class PrinterUserList;
class MetaDataIF;

class PrinterEvent : public Operation {
  public:
    using Operation::Operation;

    // One of the four handled events (add and delete connection, initialise, delete).
    BOOL run(INT event);

    // PRINTER_EVENT_INITIALIZE: the seed file's result.
    bool initialize(DriverContext* context);
    // PRINTER_EVENT_DELETE and PRINTER_EVENT_DELETE_CONNECTION.
    void removeLocalStorage();
    void clearPersonalData(DriverContext* context);

  private:
    bool isSetUp();
    void prepareStorage();
    void updateModelName(InstallSettings* settings, CapsDBIF* client);
    bool isUpdateWithBidiOnInstall(CapsDBIF* client);
    bool storeInitialSettings(MetaDataIF* metadata, DriverContext* context, bool found);

    bool isConnection();
    // The folder deleting the printer removes; empty when nothing is to go.
    std::wstring removalTarget(const std::wstring& driverName, const std::wstring& directoryName);
    void prunePrinterUserList(PrinterUserList& list);
    bool hasOtherPrinters(PrinterUserList& list);
    std::wstring takePrinterUser(PrinterUserList& list);
    bool isUserStillListed(PrinterUserList& list, const std::wstring& user);

    // The extension of the printer-data seed file beside the module.
    std::wstring seedExtension_ = L".irj";
};
