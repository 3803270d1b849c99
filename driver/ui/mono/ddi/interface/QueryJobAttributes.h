// The operation of DrvQueryJobAttributes: fills the caller's job-attribute block (levels 1 to
// 4) for a DEVMODE. Printers whose page description language is PostScript, PCL5 or PC-FAX get
// the layout the job's settings ask for; every other printer, the driver's own language
// included, gets no layout from the print processor.
#pragma once

#include <string>

#include <windows.h>

#include "driver/ui/mono/ddi/interface/Operation.h"

class DriverContext;

class QueryJobAttributes : public Operation {
  public:
    // The job's settings the layout answer reads; empty when the DEVMODE does not set them.
    struct JobSettings {
        std::wstring booklet;
        std::wstring bookletPageOrder;
        std::wstring pageOrder;
        std::wstring reverseOrder;
        std::wstring layout;
        std::wstring drawFrameBorder;
    };

    QueryJobAttributes(HMODULE module, CriticalSectionLock* lock, PrinterHandle* printer,
                       DriverContext* context)
        : Operation(module, lock, nullptr, nullptr, printer), context_(context) {}

    // Nothing for a null DEVMODE or block, or a level outside 1 to 4.
    void run(PDEVMODEW devmode, DWORD level, LPBYTE attributes);

    // True for the languages whose layout the job's settings decide.
    static bool isLayoutLanguage(const std::wstring& language);
    static void plainAnswer(const DEVMODEW& devmode, DWORD level, LPBYTE attributes);
    static void layoutAnswer(const std::wstring& language, const JobSettings& settings,
                             const DEVMODEW& devmode, DWORD level, LPBYTE attributes);

  private:
    std::wstring printerLanguage();
    static JobSettings readSettings(const DEVMODEW& devmode);

    [[maybe_unused]] DriverContext* context_;
};
