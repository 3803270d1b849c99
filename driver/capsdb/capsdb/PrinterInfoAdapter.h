// The database's own copy of the host's printer-information block and the caller's user
// name. Texts come back as wide strings; a callback the host left out answers the default
// (empty text, no database, "raw", queued) without calling anything.
#pragma once

#include <string>

#include "common/include/HostBlocks.h"
#include "driver/capsdb/capsdb/ReferenceContext.h"

class CapsDatabase;

class PrinterInfoAdapter : public ReferenceContext {
  public:
    // Copies the block (all zero when null) and the user name; the caller's block is not
    // referred to afterwards.
    explicit PrinterInfoAdapter(const CDB_PrinterInfoAccess_S* block = nullptr,
                                const std::wstring& userName = std::wstring());
    PrinterInfoAdapter(const PrinterInfoAdapter&) = default;
    PrinterInfoAdapter& operator=(const PrinterInfoAdapter&) = default;
    ~PrinterInfoAdapter() override = default;

    virtual std::wstring driverName() const;
    virtual std::wstring printerName() const;
    virtual std::wstring snmpCommunity() const;
    std::wstring userName() const override;
    // The host's wording database for the model, or null.
    virtual LangDB* getLangDB(const std::wstring& modelName) const;
    // The host's paper database for the model, which reads the database's current values
    // back through HostCallbacks during the call; null without a callback or a database.
    virtual PaperDB* getPaperDB(const std::wstring& modelName, CapsDatabase* database) const;
    // "emf" when the host allows EMF spooling, else "raw".
    virtual std::wstring spoolFormat() const;
    // True when the host says the printer spools, or cannot say.
    virtual bool isQueued() const;

    std::wstring portName() const;

    const CDB_PrinterInfoAccess_S& block() const { return block_; }

  private:
    // A copy of the host's text, which goes back to the host; empty for a null answer.
    std::wstring takeText(CDB_GetTextFunc function) const;

    CDB_PrinterInfoAccess_S block_;
    std::wstring userName_;
};
