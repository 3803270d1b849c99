/*
 * Sets a printer up when the spooler initialises it and cleans up after it when it is deleted.
 * Set-up first asks whether the printer already holds device settings, and that one answer decides
 * whether storage is prepared, the model name refreshed and defaults written. Clean-up works out a
 * single folder with the help of the shared user list, checks that it lies in the printer's
 * folder, deletes it and then clears the personal data. Many steps run through `guarded`, so that
 * a failure in one does not keep the next from running.
 */
#include "driver/ui/mono/ddi/interface/PrinterEvent.h"

#include <memory>
#include <new>

#include <winddiui.h>

#include "common/foundation/DriverContext.h"
#include "common/foundation/FolderTree.h"
#include "common/foundation/LocalStorage.h"
#include "common/foundation/PrinterHandle.h"
#include "common/foundation/RegistryAccess.h"
#include "common/foundation/StringUtil.h"
#include "common/foundation/SystemUtil.h"
#include "driver/ui/mono/ddi/interface/BadAllocation.h"
#include "driver/ui/mono/ddi/interface/datalayer/CapsDBIF.h"
#include "driver/ui/mono/ddi/interface/datalayer/MetaData.h"
#include "driver/ui/mono/ddi/interface/datalayer/Validation.h"
#include "driver/ui/mono/ddi/interface/events/InstallSettings.h"
#include "driver/ui/mono/ddi/interface/events/LocalStoragePreparation.h"
#include "driver/ui/mono/ddi/interface/events/ModelIniRegistrar.h"
#include "driver/ui/mono/ddi/interface/events/PrinterDataSeed.h"
#include "driver/ui/mono/ddi/interface/events/PrinterUserList.h"
#include "driver/ui/mono/ddi/interface/personal/PersonalData.h"
#include "driver/ui/mono/ddi/interface/services/WinSpoolWrapper.h"

namespace {

const wchar_t kDriverDataKey[] = L"PrinterDriverData";

// The folder itself or one folder directly below it (both end with "\").
bool isFolderOrChild(const std::wstring& folder, const std::wstring& target) {
    // The comparison is case-sensitive, so both paths have to be spelt alike, as they are when
    // LocalStorage builds them.
    if (target.size() < folder.size() || target.compare(0, folder.size(), folder) != 0)
        return false;
    // For the folder `C:\a\` the target `C:\a\bob\` leaves `bob\`, of which `bob` goes to the name
    // check. A rest without the closing backslash is refused, and the test for an empty rest comes
    // first because `back()` needs a character.
    const std::wstring rest = target.substr(folder.size());
    return rest.empty() ||
           (rest.back() == L'\\' && StringUtil::isPlainPathPart(rest.substr(0, rest.size() - 1)));
}

// Every step of the initialisation but the seed catches its own failures; allocation
// failures end the event.
template <typename Step>
void guarded(Step&& step) {
    try {
        step();
    } catch (const BadAllocation&) {
        // Travels through `run` to the exported function, which answers FALSE.
        throw;
    } catch (...) {
    }
}

}  // namespace

BOOL PrinterEvent::run(INT event) {
    switch (event) {
        case PRINTER_EVENT_INITIALIZE:
            return initialize(printer_ ? printer_->getContext() : nullptr) ? TRUE : FALSE;
        case PRINTER_EVENT_DELETE_CONNECTION:
        // The two steps are guarded one by one, so the personal data is still cleared when
        // removing the folder throws anything but BadAllocation. Such a failure does not show in
        // the answer.
        case PRINTER_EVENT_DELETE:
            guarded([this] { removeLocalStorage(); });
            guarded([this] { clearPersonalData(printer_ ? printer_->getContext() : nullptr); });
            return TRUE;
        // PRINTER_EVENT_ADD_CONNECTION ends here: there is nothing to do for it.
        default:
            return TRUE;
    }
}

bool PrinterEvent::initialize(DriverContext* context) {
    // Has to be read before the steps below write printer data; asked later, a first set-up could
    // look like a repeated one.
    const bool found = isSetUp();
    PrinterDataSeed seed(printer_, lock_, translator_);
    // Runs outside `guarded`, so an exception from the seed ends the event. A false result does
    // not: the remaining steps still run and the result is returned at the end.
    const bool result = seed.seedFromFile(module_);
    if (!found)
        guarded([this] { prepareStorage(); });
    // May be null; the steps that need the settings are then left out.
    std::unique_ptr<InstallSettings> settings(
        InstallSettings::create(module_, lock_, translator_, capsDB_, printer_));
    if (settings)
        guarded([&] { settings->installCustomization(); });
    std::unique_ptr<MetaDataIF> metadata(
        MetaData::create(module_, lock_, printer_, context, capsDB_));
    // Null without metadata; `applyToDatabase` is then still called, with the null.
    CapsDBIF* client = metadata ? metadata->getCapsDB() : nullptr;
    if (client && !found)
        guarded([&] { updateModelName(settings.get(), client); });
    // Comes before the initial settings are stored, so that the database taken from the metadata
    // already has the installation settings when the validation works over the same metadata.
    if (settings)
        settings->applyToDatabase(client);
    if (metadata)
        guarded([&] { storeInitialSettings(metadata.get(), context, found); });
    guarded([this] { ModelIniRegistrar(module_).run(); });
    return result;
}

// A printer set up before holds its device settings.
bool PrinterEvent::isSetUp() {
    RegistryAccess registry(printer_, lock_, kDriverDataKey);
    std::vector<BYTE> settings;
    // Only the presence of the value counts; the bytes read are dropped.
    return registry.getBinary(L"Device_Settings", settings, L"ui_scope");
}

void PrinterEvent::prepareStorage() {
    const std::wstring driverName = printer_ ? printer_->getDriverName() : L"";
    if (driverName.empty())
        return;
    LocalStoragePreparation::prepareDriverStorage(driverName, printer_, lock_);
    const OsVersion version = SystemUtil::getOsVersion();
    // Version 5.0 is Windows 2000 and product type 1 a workstation, so 5.0 with any other type
    // counts as a server. On such a system the last argument below is false.
    const bool windows2000Server =
        version.majorVersion == 5 && version.minorVersion == 0 && version.productType != 1;
    LocalStoragePreparation::deleteObsoleteLocalStorage(driverName, lock_, !windows2000Server);
}

void PrinterEvent::updateModelName(InstallSettings* settings, CapsDBIF* client) {
    // Either source is enough. Without installation settings the database item alone decides.
    const bool update =
        (settings && settings->isInstallBidiOn()) || isUpdateWithBidiOnInstall(client);
    if (!update)
        return;
    // The update runs before the name is read, so that the stored name is the one the database
    // gives afterwards. A null or empty name is not written and leaves the stored value as it was.
    client->doUpdateNow();
    const wchar_t* model = client->getModelName();
    if (model && *model) {
        RegistryAccess registry(printer_, lock_, kDriverDataKey);
        registry.setString(L"PrinterModelName", model, L"common_scope");
    }
}

bool PrinterEvent::isUpdateWithBidiOnInstall(CapsDBIF* client) {
    wchar_t* value = client->getItemCurrentValue(L"updatewithbidi_install");
    if (!value)
        return false;
    // Compared before the string is handed back, since it must not be read after `releaseStream`.
    // Only the exact text `on` counts; `On` is taken as off.
    const bool on = std::wstring(value) == L"on";
    client->releaseStream(value);
    return on;
}

// A first set-up writes "Device_Settings" and the personal defaults from the driver's
// defaults; a printer set up before keeps what it has.
bool PrinterEvent::storeInitialSettings(MetaDataIF* metadata, DriverContext* context, bool found) {
    std::unique_ptr<ValidationIF> validation(
        Validation::create(module_, lock_, translator_, printer_, printer_->getPrinterName(),
                           printer_->getDriverName(), metadata, context));
    if (!validation)
        return false;
    // `store` runs in both cases; `found` only decides whether the registry and the job code take
    // part.
    if (found) {
        validation->disableRegistry();
        validation->disableJobcode();
    } else {
        validation->enableRegistry();
        validation->enableJobcode();
    }
    return validation->store();
}

void PrinterEvent::removeLocalStorage() {
    if (!printer_)
        return;
    const std::wstring driverName = printer_->getDriverName();
    const std::wstring directoryName = getPrinterDirectoryName(printer_, lock_);
    // Stops before any path is built from a name that is missing or is not a single plain path
    // part.
    if (driverName.empty() || !StringUtil::isPlainPathPart(directoryName))
        return;
    // Nothing outside the printer's own folder is ever removed, whatever the names read from
    // the printer data and the shared user list say.
    const std::wstring printerFolder =
        LocalStorage::makeFolderPath(driverName, directoryName, true);
    const std::wstring target = removalTarget(driverName, directoryName);
    // A connection's target is built with the last argument false, so this also confirms that it
    // is the printer's folder or lies directly below it.
    if (!target.empty() && isFolderOrChild(printerFolder, target))
        deleteFolderTree(target);
}

// More than a query: for a printer that is no connection it prunes the shared list and may take
// this printer's entry off it, saving both changes. A connection leaves the list alone. When no
// other printer is left on the list the whole printer folder goes, otherwise at most one user's
// folder in it.
std::wstring PrinterEvent::removalTarget(const std::wstring& driverName,
                                         const std::wstring& directoryName) {
    const std::wstring printerFolder =
        LocalStorage::makeFolderPath(driverName, directoryName, true);
    if (isConnection())
        return LocalStorage::makeFolderPath(driverName, directoryName, false);
    PrinterUserList list(printerFolder);
    prunePrinterUserList(list);
    if (!hasOtherPrinters(list))
        return printerFolder;
    // Every user may write the list: a name is taken only when it names one folder, spelt as
    // the user's own folder is.
    const std::wstring user = takePrinterUser(list);
    // This printer's entry is already off the list, so a user found now still has another printer
    // there. With printers A and B both listed for `ann`, deleting A keeps her folder; deleting B
    // afterwards finds no other printer and removes the whole printer folder.
    if (!StringUtil::isPlainPathPart(user) || isUserStillListed(list, user))
        return std::wstring();
    return printerFolder + StringUtil::escapeFileName(user) + L"\\";
}

bool PrinterEvent::isConnection() {
    return WinSpoolWrapper::isConnection(printer_, lock_);
}

void PrinterEvent::prunePrinterUserList(PrinterUserList& list) {
    std::vector<WinSpoolWrapper::ListedPrinter> listed;
    // A failed or empty enumeration leaves the list untouched; pruning against it would drop every
    // entry.
    if (!WinSpoolWrapper::enumPrinters(listed) || listed.empty())
        return;
    std::vector<std::wstring> printers, users;
    for (size_t i = 0; i < list.printers.size(); ++i) {
        bool present = false;
        for (const auto& printer : listed)
            present = present || printer.printerName == list.printers[i];
        if (!present)
            continue;
        printers.push_back(list.printers[i]);
        // Printers and users are matched by index, so a missing user is filled with an empty
        // string to keep the later pairs aligned.
        users.push_back(i < list.users.size() ? list.users[i] : L"");
    }
    list.printers.swap(printers);
    list.users.swap(users);
    list.save();
}

bool PrinterEvent::hasOtherPrinters(PrinterUserList& list) {
    // When A is deleted, the list {A} or an empty one gives false, while {A, B} and {B} give true.
    return list.printers.size() > 1 ||
           (list.printers.size() == 1 && list.printers[0] != printer_->getPrinterName());
}

std::wstring PrinterEvent::takePrinterUser(PrinterUserList& list) {
    const std::wstring name = printer_->getPrinterName();
    for (size_t i = 0; i < list.printers.size(); ++i) {
        if (list.printers[i] != name)
            continue;
        const std::wstring user = i < list.users.size() ? list.users[i] : L"";
        list.printers.erase(list.printers.begin() + static_cast<std::ptrdiff_t>(i));
        // The user array may be shorter than the printer array, so its entry is erased only if it
        // exists.
        if (i < list.users.size())
            list.users.erase(list.users.begin() + static_cast<std::ptrdiff_t>(i));
        list.save();
        return user;
    }
    return std::wstring();
}

bool PrinterEvent::isUserStillListed(PrinterUserList& list, const std::wstring& user) {
    for (const std::wstring& listed : list.users) {
        if (listed == user)
            return true;
    }
    return false;
}

void PrinterEvent::clearPersonalData(DriverContext* context) {
    if (!printer_)
        return;
    // The printer name and the directory name both come from the open printer, which is why
    // nothing can be cleared without one.
    std::unique_ptr<PersonalData> personal(
        PersonalData::create(module_, lock_, translator_, context, printer_->getDriverName(),
                             getPrinterDirectoryName(printer_, lock_), printer_->getPrinterName()));
    if (personal)
        personal->clearCurrentJobCode();
}
