// A store of job-code documents, printer icon codes and pop-up results: the calling user's
// registry hive (UserRegistryStorage) or the driver's common local-storage folder
// (CommonFolderStorage). A document is a compressed block of a JSON object; an absent one
// reads as the block of "{}". Operations a store does not keep answer false (or true for the
// pop-up result) and do nothing. A store object lives for one operation of PersonalData.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct PersonalDataContext;

class DivuvStorageIF {
  public:
    enum Kind { kUserRegistry = 0, kCommonFolder = 1 };

    // Null when the context is incomplete or the kind unknown.
    static DivuvStorageIF* create(int kind, const PersonalDataContext& context);

    virtual ~DivuvStorageIF() = default;
    virtual bool readDefault(std::vector<BYTE>& document) = 0;
    virtual bool readCurrent(std::vector<BYTE>& document) = 0;
    virtual bool readTemporary(const std::wstring& name, std::vector<BYTE>& document) = 0;
    virtual bool readPrinterIconCode(std::wstring& text) = 0;
    virtual bool readLegacyCurrent(std::vector<BYTE>& document) = 0;
    // The writers of default and current documents may carry the stored document's account
    // values into the new one, which is changed in place.
    virtual bool writeDefault(std::vector<BYTE>& document) = 0;
    virtual bool writeCurrent(std::vector<BYTE>& document) = 0;
    virtual bool writePrinterIconCode(const std::wstring& text) = 0;
    virtual bool writeTemporary(const std::wstring& name, std::vector<BYTE>& document) = 0;
    virtual void deleteTemporary(const std::wstring& name) = 0;
    virtual void deleteCurrent() = 0;
    virtual void deletePrinterIconCode() = 0;
    virtual void deleteLegacyCurrent() = 0;
    // True when no result is stored.
    virtual bool readPopupResult(const std::wstring& name) = 0;
    virtual void writePopupResult(const std::wstring& name, bool value) = 0;
    virtual void deletePopupResult(const std::wstring& name) = 0;
    virtual bool deleteEntry(const std::wstring& name) = 0;
    // Fills the members the maker's account libraries supply into the document.
    virtual bool applyAccountValues(std::vector<BYTE>& document, bool withLogin) = 0;
    virtual bool applyUserCode(std::vector<BYTE>& document) = 0;
};
