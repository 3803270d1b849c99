// The five device questions of SnmpQuery answered through the device-management library by
// printer name instead of SNMP: its SNMP session stays null.
#pragma once

#include <memory>
#include <string>

#include "driver/capsdb/capsdb/ManagementUpdater.h"
#include "driver/capsdb/capsdb/SnmpQuery.h"

class ManagementQuery : public SnmpQuery {
  public:
    // Null when the query cannot be allocated (code 2) or its ManagementUpdater cannot be
    // made (code as that left it).
    static std::unique_ptr<ManagementQuery> create(const std::wstring& printerName, int32_t* code);

    std::wstring getSystemName(int32_t* code) override;
    bool hasPclXlEmulation(int32_t* code) override;
    // Always true, code 0.
    bool isMakerDevice(int32_t* code) override;
    std::wstring getColorMode(int32_t* code) override;
    // Always "nota4", code 0, without asking the device.
    std::wstring getMaxPaperSize(int32_t* code) override;

  protected:
    ManagementQuery() = default;

  private:
    std::unique_ptr<ManagementUpdater> managementUpdater_;
};
