// The job-code documents of one printer and the calling user: a default document, a current
// document and temporary documents per job, with a pop-up result per job. They live in the
// user's registry hive, or in the driver's common folder when the caller is the system account
// (and for the current document a printer initialisation writes). Every operation opens the
// store it needs anew; nothing throws.
#pragma once

#include "driver/ui/mono/ddi/interface/personal/PersonalDataContext.h"
#include "driver/ui/mono/ddi/interface/personal/PrivateInformationGRInterface.h"
#include "driver/ui/mono/ddi/interface/personal/PrivateInformationUIInterface.h"

class DivuvStorageIF;

class PersonalData : public PrivateInformationUIInterface, public PrivateInformationGRInterface {
  public:
    // Null when one of the four objects is missing or the driver or directory name is empty.
    static PersonalData* create(HMODULE module, CriticalSectionLock* lock, Encrypt* translator,
                                DriverContext* context, const std::wstring& driverName,
                                const std::wstring& printerDirectoryName,
                                const std::wstring& printerName);

    bool readDefaultJobCode(std::vector<BYTE>& document) override;
    bool readJobCode(std::vector<BYTE>& document, const std::wstring& jobName) override;
    bool writeDefaultJobCode(const std::vector<BYTE>& document) override;
    bool writeJobCode(std::vector<BYTE>& document, const std::wstring& jobName) override;
    void clearCurrentJobCode() override;
    void clearJobValues(const std::wstring& jobName) override;
    bool takePopupResult(const std::wstring& jobName) override;

    // The maker's account libraries, as their installers registered them under
    // HKEY_LOCAL_MACHINE. A path is answered only when it is a full path, so a library is
    // never looked for along the search path.
    static bool isAuthenticationLibraryInstalled();
    static bool getAuthenticationLibraryPath(std::wstring& path);
    static bool isUserCodeProviderInstalled();
    static bool getUserCodeProviderPath(std::wstring& path);

  private:
    explicit PersonalData(const PersonalDataContext& context) : context_(context) {}

    DivuvStorageIF* openStore(int kind) const;
    bool readUserCurrent(std::vector<BYTE>& document);
    bool readSystemCurrent(std::vector<BYTE>& document);
    // Writes a copy of the document as the user store's current one, with the printer icon
    // code beside it (the document handed back stays as it was read).
    bool moveIntoUserStore(DivuvStorageIF& user, std::vector<BYTE> document);

    PersonalDataContext context_;
};
