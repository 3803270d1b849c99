// The graphics module's record of one device context and its job. The engine holds it as the
// DHPDEV; it and what hangs on it (the DEVMODE copy, the job name) live on the PDEV's own heap.
#pragma once

#include <memory>

#include <winddi.h>
#include <windows.h>

#include "driver/gr/mono/qivs/pre/DevmodeRecord.h"

class DriverContext;
class Encrypt;
class JobController;
class MetaDataIF;
class PrinterHandle;
class PdevDrawing;
class PrivateInformationGRInterface;

constexpr DWORD kPdevTag = 0x19651013;

namespace PdevFlags {
constexpr DWORD kDocumentStarted = 0x4;
constexpr DWORD kWriteFailure = 0x8;
constexpr DWORD kPageOpen = 0x8000;
constexpr DWORD kContinuedAfterReset = 0x100000;
constexpr DWORD kJobSuppressed = 0x800000;
}  // namespace PdevFlags

// The page geometry, in the order the per-thread cache keeps it.
struct PaperGeometry {
    LONG paperWidthMm10;  // 0.1 mm
    LONG paperHeightMm10;
    LONG paperWidthPx;  // device pixels
    LONG paperHeightPx;
    LONG printableWidthPx;
    LONG printableHeightPx;
    LONG printableWidthMm10;
    LONG printableHeightMm10;
    LONG paperSize;  // dmPaperSize
    LONG offsetX;    // print offset, device pixels
    LONG offsetY;
};
static_assert(sizeof(PaperGeometry) == 44, "PaperGeometry");

// The settings derived from the job's DEVMODE that steer drawing (and that the per-thread
// cache keeps).
struct JobSettings {
    SHORT copies;
    BOOL rasterMode;
    SHORT dataProcessingMode;  // 1 or 2
    WORD resolution;           // dots per inch
    BOOL emfSpooling;
    DWORD colorMode;  // dmColor: 1 monochrome, 2 colour
    SHORT maxPrintableArea;
    BOOL layoutProcessing;
    BOOL zoomProcessing;
    BYTE useIcmProfile;
    BYTE icmByDriver;
    DWORD renderingIntent;
    SHORT dmScale;
    BOOL applicationZoom;
    BOOL preview;
    BOOL passThrough;
    BOOL onePagePerSheet;
};

struct PDEV {
    DWORD headTag;
    HANDLE heap;
    HANDLE printer;
    HDEV engineDevice;
    HSURF surface;
    HPALETTE defaultPalette;
    DWORD flags;
    PaperGeometry paper;
    LONG pageCount;
    HMODULE hModule;
    JobSettings settings;
    BOOL colorDevice;
    BOOL settingsRead;
    char* jobName;  // ANSI, with its zero, on the PDEV's heap
    SHORT jobNameLength;
    LONG bandLeft;
    LONG bandTop;
    LONG bandCount;
    LONG surfaceWidth;
    LONG surfaceHeight;
    BOOL capsValuesRead;
    BYTE* bdevmode;  // kDrvDevmodeSize bytes on the PDEV's heap
    DWORD jobId;
    BOOL pageStartedForBanding;
    BOOL keepPrintConditions;
    BOOL devmodeValid;
    PrinterHandle* printerHandle;
    DriverContext* context;
    MetaDataIF* metaData;
    PrivateInformationGRInterface* personalData;
    Encrypt* encrypt;
    PdevDrawing* drawing;          // the display-list writer of the PDEV's pages
    JobController* jobController;  // made at the first page of the PDEV's first job
    // The DEVMODE's record as last read (devmodeRecordOf); let go with the PDEV's objects, or
    // with a PDEV that is destroyed (the tests' own).
    std::unique_ptr<DevmodeRecord> devmodeRecord;
    DWORD tailTag;
};

// The PDEV when it is one (not null, both tags hold); otherwise sets ERROR_INVALID_PARAMETER
// and answers null.
PDEV* checkedPdev(DHPDEV dhpdev);
// The same without touching the last error.
PDEV* pdevIfValid(DHPDEV dhpdev);
// The PDEV of a drawing call's surface when the call is to draw. Otherwise null, and answer is
// what the call answers: badPdev for a bad PDEV (or one without its drawing object), TRUE for a
// suppressed job, FALSE once a write to the post-processor has failed.
PDEV* drawingPdev(SURFOBJ* so, BOOL badPdev, BOOL& answer);
// The two capability values of the job: keep print conditions on reset (off when it cannot be
// read) and colour device (colour unless the model is "monochrome").
void readCapabilityValues(PDEV& pdev);
