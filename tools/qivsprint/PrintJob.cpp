/*
 * Builds a DEVMODE with the printer's driver, makes a DC from it and runs a document through GDI.
 * The constructor does the setup and leaves dc_ null on failure, so isReady is asked first; then
 * come startDocument, pairs of startPage and endPage, and endDocument. The destructor uses
 * inDocument_ and ownsDc_ to tell what is left to undo.
 */
#include "tools/qivsprint/PrintJob.h"

namespace qivsprint {

POINT PageGeometry::fromBottomLeft(double x, double y, double pageHeight) const {
    // Device y runs down from the top of the printable area, so y is flipped and the margin taken
    // off. At 600 dpi with offsets of 100, the point (72, 770) on a page 842 high becomes (500,
    // 500); a point in the margin comes out negative.
    return POINT{pixels(x) - offsetX, pixels(pageHeight - y) - offsetY};
}

PrintJob::PrintJob(const std::wstring& printerName, const JobOptions& options) {
    std::wstring name = printerName;
    HANDLE printer = nullptr;
    if (!OpenPrinterW(name.data(), &printer, nullptr)) {
        fail("cannot open the printer");
        return;
    }
    const bool made = makeDevmode(printer, options);
    // Closed before made is tested, so both outcomes release the handle; makeDevmode has already
    // put any error code in its message.
    ClosePrinter(printer);
    if (!made)
        return;
    dc_ = CreateDCW(nullptr, printerName.c_str(), nullptr, devmode());
    if (!dc_) {
        fail("cannot make a printer DC");
        return;
    }
    readGeometry();
}

// The geometry is copied, not asked of dc, so the resolution and margins stay the printer's.
PrintJob::PrintJob(HDC dc, const PrintJob& like)
    : devmode_(like.devmode_), dc_(dc), ownsDc_(false), page_(like.page_) {}

PrintJob::~PrintJob() {
    if (inDocument_)
        AbortDoc(dc_);
    if (dc_ && ownsDc_)
        DeleteDC(dc_);
}

const DEVMODEW* PrintJob::devmode() const {
    return reinterpret_cast<const DEVMODEW*>(devmode_.data());
}

bool PrintJob::fail(const std::string& what) {
    // Reads the last error now, so it has to follow the failed call directly; another call between
    // them could change the code.
    error_ = what + " (error " + std::to_string(GetLastError()) + ")";
    return false;
}

// The driver's default, the application's choices in its public fields, and the driver's
// own form of the result, as an application asks DocumentProperties for it.
bool PrintJob::makeDevmode(HANDLE printer, const JobOptions& options) {
    const LONG size = DocumentPropertiesW(nullptr, printer, nullptr, nullptr, nullptr, 0);
    // The comparison is signed, so the negative size of a failed call is refused too.
    if (size < static_cast<LONG>(sizeof(DEVMODEW)))
        return fail("the driver tells no DEVMODE size");
    std::vector<BYTE> defaults(static_cast<size_t>(size));
    auto* dm = reinterpret_cast<DEVMODEW*>(defaults.data());
    if (!options.keptDevmode.empty()) {
        const auto* kept = reinterpret_cast<const DEVMODEW*>(options.keptDevmode.data());
        // The first test must come first, since the second reads fields of the header. A dmSize of
        // 220 with 1000 driver bytes needs 1220 bytes.
        if (options.keptDevmode.size() < sizeof(DEVMODEW) ||
            options.keptDevmode.size() < size_t{kept->dmSize} + kept->dmDriverExtra)
            return fail("the kept DEVMODE is shorter than it says");
        defaults = options.keptDevmode;
        // The assignment may move the buffer, so dm is taken again.
        dm = reinterpret_cast<DEVMODEW*>(defaults.data());
    } else {
        if (DocumentPropertiesW(nullptr, printer, nullptr, dm, nullptr, DM_OUT_BUFFER) != IDOK)
            return fail("the driver gives no default DEVMODE");
        // The driver heeds a public field only when its bit is set here.
        dm->dmFields |= DM_COPIES | DM_DUPLEX | DM_PAPERSIZE | DM_ORIENTATION;
        dm->dmCopies = options.copies;
        dm->dmDuplex = options.duplex;
        dm->dmPaperSize = options.paperSize;
        dm->dmOrientation = options.orientation;
    }
    devmode_.assign(static_cast<size_t>(size), 0);
    auto* merged = reinterpret_cast<DEVMODEW*>(devmode_.data());
    if (DocumentPropertiesW(nullptr, printer, nullptr, merged, dm, DM_IN_BUFFER | DM_OUT_BUFFER) !=
        IDOK)
        return fail("the driver does not take the DEVMODE");
    std::string error;
    // Comes last, since the features go over the driver's merged DEVMODE. It may replace devmode_,
    // so merged is not to be used after it.
    if (!setDeviceFeatures(printer, options.deviceFeatures, options.namedFeatures, devmode_,
                           error)) {
        error_ = error;
        return false;
    }
    return true;
}

void PrintJob::readGeometry() {
    page_.dpi = GetDeviceCaps(dc_, LOGPIXELSY);
    page_.printableWidth = GetDeviceCaps(dc_, HORZRES);
    page_.printableHeight = GetDeviceCaps(dc_, VERTRES);
    page_.physicalWidth = GetDeviceCaps(dc_, PHYSICALWIDTH);
    page_.physicalHeight = GetDeviceCaps(dc_, PHYSICALHEIGHT);
    page_.offsetX = GetDeviceCaps(dc_, PHYSICALOFFSETX);
    page_.offsetY = GetDeviceCaps(dc_, PHYSICALOFFSETY);
}

bool PrintJob::startDocument(const std::wstring& name) {
    DOCINFOW info{sizeof(DOCINFOW), name.c_str(), nullptr, nullptr, 0};
    const int job = StartDocW(dc_, &info);
    if (job <= 0)
        return fail("StartDocW failed");
    jobId_ = static_cast<DWORD>(job);
    // From here until endDocument, destroying the job aborts the document.
    inDocument_ = true;
    return true;
}

bool PrintJob::startPage() {
    return StartPage(dc_) > 0 || fail("StartPage failed");
}

bool PrintJob::endPage() {
    if (EndPage(dc_) <= 0)
        return fail("EndPage failed");
    ++pages_;
    return true;
}

bool PrintJob::endDocument() {
    // Cleared before the call, so a failed EndDoc is not followed by AbortDoc in the destructor.
    inDocument_ = false;
    return EndDoc(dc_) > 0 || fail("EndDoc failed");
}

bool PrintJob::check(bool worked, const char* call) {
    // An entry is made only on failure, so a call that always worked is absent from the map.
    if (!worked)
        ++failed_[call];
    return worked;
}

}  // namespace qivsprint
