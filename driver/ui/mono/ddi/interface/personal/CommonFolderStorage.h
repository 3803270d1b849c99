// Job-code documents as "<entry>.dat" files in the driver's common local-storage folder, where
// the system account keeps them for the users who read them next. The files are sealed for the
// machine, since the account that writes them is not the one that reads them.
#pragma once

#include "driver/ui/mono/ddi/interface/personal/DivuvStorage.h"

class CommonFolderStorage : public DivuvStorage {
  public:
    explicit CommonFolderStorage(const PersonalDataContext& context);

    bool readDefault(std::vector<BYTE>& document) override;
    bool readCurrent(std::vector<BYTE>& document) override;
    bool readTemporary(const std::wstring&, std::vector<BYTE>&) override { return false; }
    bool readPrinterIconCode(std::wstring&) override { return false; }
    bool readLegacyCurrent(std::vector<BYTE>&) override { return false; }
    bool writeDefault(std::vector<BYTE>& document) override;
    bool writeCurrent(std::vector<BYTE>& document) override;
    bool writePrinterIconCode(const std::wstring&) override { return false; }
    bool writeTemporary(const std::wstring&, std::vector<BYTE>&) override { return false; }
    void deleteTemporary(const std::wstring&) override {}
    void deleteCurrent() override {}
    void deletePrinterIconCode() override {}
    void deleteLegacyCurrent() override {}
    bool readPopupResult(const std::wstring&) override { return true; }
    void writePopupResult(const std::wstring&, bool) override {}
    void deletePopupResult(const std::wstring&) override {}
    bool deleteEntry(const std::wstring& name) override;

  private:
    // The file of an entry; empty when the folder cannot be named.
    std::wstring entryPath(const std::wstring& entry);
    bool readDocument(const std::wstring& entry, std::vector<BYTE>& document);
    bool writeDocument(const std::wstring& entry, std::vector<BYTE>& document);

    std::wstring folder_;
    bool folderKnown_ = false;
};
