// A print job as an application makes one: the printer's default DEVMODE asked of its driver,
// the public fields the application sets changed in it and handed back to the driver, its
// own features set as a print dialog sets them, a
// printer DC made with it, and the document and its pages started and ended through GDI. It
// counts the drawing calls that failed, by call, so a summary can tell what did not print.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "tools/qivsprint/DeviceFeatures.h"

namespace qivsprint {

constexpr short kPaperLetter = 1;
constexpr short kPaperA3 = 8;
constexpr short kPaperA4 = 9;

struct JobOptions {
    short copies = 1;
    short duplex = DMDUP_SIMPLEX;
    short paperSize = kPaperA4;
    short orientation = DMORIENT_PORTRAIT;
    // The printer's own features, set after the public fields through its PrintTicket provider.
    std::vector<DeviceFeature> deviceFeatures;
    // Pick-one features by their keywords (--feature), set with the others; the converted
    // DEVMODE must hold each of them.
    std::vector<DeviceFeature> namedFeatures;
    // A DEVMODE the application kept from the driver's screens: when given, the driver is
    // handed it in place of its default and the public fields above are left as it has them.
    std::vector<BYTE> keptDevmode;
};

// The device's page as GetDeviceCaps tells it, in device pixels.
struct PageGeometry {
    int dpi = 0;
    int printableWidth = 0;
    int printableHeight = 0;
    int physicalWidth = 0;
    int physicalHeight = 0;
    int offsetX = 0;  // of the printable area on the physical page
    int offsetY = 0;

    int pixels(double points) const { return static_cast<int>(points * dpi / 72.0 + 0.5); }
    // A point of a page measured in points from its bottom-left corner, with the page
    // height given, as a device pixel of the printable area.
    POINT fromBottomLeft(double x, double y, double pageHeight) const;
};

class PrintJob {
  public:
    PrintJob(const std::wstring& printerName, const JobOptions& options);
    // Draws into a DC of the caller's (a memory DC holding a bitmap of the printable area) with
    // the page geometry and DEVMODE of a printer's job, so that a document draws there as on
    // the paper. The DC stays the caller's; there is no document to start.
    PrintJob(HDC dc, const PrintJob& like);
    ~PrintJob();
    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;

    // False, with error() telling why, when the DEVMODE or the DC could not be had.
    bool isReady() const { return dc_ != nullptr; }
    const std::string& error() const { return error_; }
    HDC dc() const { return dc_; }
    const PageGeometry& page() const { return page_; }
    // The DEVMODE the DC was made with.
    const DEVMODEW* devmode() const;

    bool startDocument(const std::wstring& name);
    bool startPage();
    bool endPage();
    bool endDocument();
    int pagesPrinted() const { return pages_; }
    // The spooler's job of the document; 0 before it started.
    DWORD jobId() const { return jobId_; }

    // Counts a drawing call that failed under its name; answers whether it worked.
    bool check(bool worked, const char* call);
    const std::map<std::string, int>& failedCalls() const { return failed_; }

  private:
    bool fail(const std::string& what);
    bool makeDevmode(HANDLE printer, const JobOptions& options);
    void readGeometry();

    std::vector<BYTE> devmode_;
    HDC dc_ = nullptr;
    bool ownsDc_ = true;
    bool inDocument_ = false;
    DWORD jobId_ = 0;
    int pages_ = 0;
    PageGeometry page_;
    std::string error_;
    std::map<std::string, int> failed_;
};

}  // namespace qivsprint
