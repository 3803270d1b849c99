// Job-code documents, printer icon codes and pop-up results in the registry hive of the user
// the calling thread acts as, under "SOFTWARE\VELMO\JOBCODEv2\<driver>"; each value name ends
// with "::" and the printer name. Documents are REG_BINARY values sealed for that user.
#pragma once

#include "driver/ui/mono/ddi/interface/personal/DivuvStorage.h"

class UserRegistryStorage : public DivuvStorage {
  public:
    explicit UserRegistryStorage(const PersonalDataContext& context);

    bool readDefault(std::vector<BYTE>& document) override;
    bool readCurrent(std::vector<BYTE>& document) override;
    bool readTemporary(const std::wstring& name, std::vector<BYTE>& document) override;
    bool readPrinterIconCode(std::wstring& text) override;
    bool readLegacyCurrent(std::vector<BYTE>& document) override;
    bool writeDefault(std::vector<BYTE>& document) override;
    // Refused in a process of Internet Explorer's protected mode.
    bool writeCurrent(std::vector<BYTE>& document) override;
    bool writePrinterIconCode(const std::wstring& text) override;
    bool writeTemporary(const std::wstring& name, std::vector<BYTE>& document) override;
    void deleteTemporary(const std::wstring& name) override;
    void deleteCurrent() override;
    void deletePrinterIconCode() override;
    void deleteLegacyCurrent() override;
    bool readPopupResult(const std::wstring& name) override;
    void writePopupResult(const std::wstring& name, bool value) override;
    void deletePopupResult(const std::wstring& name) override;
    bool deleteEntry(const std::wstring& name) override;

  private:
    // The hive of the thread's user for one operation (HKEY_CURRENT_USER when it cannot be
    // opened).
    class Root {
      public:
        Root();
        ~Root();
        Root(const Root&) = delete;
        Root& operator=(const Root&) = delete;
        HKEY get() const { return key_; }

      private:
        HKEY key_ = HKEY_CURRENT_USER;
        bool opened_ = false;
    };

    std::wstring valueName(const std::wstring& base) const;
    bool readDocument(const std::wstring& name, const std::wstring& key,
                      std::vector<BYTE>& document);
    bool writeDocument(const std::wstring& name, const std::vector<BYTE>& document);

    std::wstring key_;
    std::wstring legacyKey_;
    std::wstring printerName_;
};
