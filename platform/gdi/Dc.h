// Device contexts and GDI objects of the engine.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/gdi/Device.h"
#include "platform/gdi/Font.h"

namespace platform::gdi {

struct GdiObject {
    explicit GdiObject(DWORD t) : type(t) {}
    virtual ~GdiObject() = default;
    DWORD type;
    bool stock = false;
};

struct PenObject : GdiObject {
    PenObject() : GdiObject(OBJ_PEN) {}
    UINT style = PS_SOLID;
    LONG width = 0;
    COLORREF color = 0;
    std::vector<DWORD> userStyle;
};

struct BitmapObject;

struct BrushObject : GdiObject {
    BrushObject() : GdiObject(OBJ_BRUSH) {}
    UINT style = BS_SOLID;
    COLORREF color = 0;
    int hatch = 0;
    std::shared_ptr<BitmapObject> pattern;
};

struct FontObject : GdiObject {
    FontObject() : GdiObject(OBJ_FONT) {}
    LOGFONTW logFont{};
    std::shared_ptr<EngFont> realized;
};

// A bitmap's bytes. Zeroed ones come from calloc, which hands out a large block as fresh pages
// of the system: they stay untouched, and take no memory, until something draws on them.
class PixelBytes {
  public:
    PixelBytes() = default;
    PixelBytes(const PixelBytes&) = delete;
    PixelBytes& operator=(const PixelBytes&) = delete;

    // size bytes of the value, or a copy of [first, last); std::bad_alloc when there is no room
    // (the old bytes are kept then).
    void assign(size_t size, BYTE value);
    void assign(const BYTE* first, const BYTE* last);
    BYTE* data() { return bytes_.get(); }
    const BYTE* data() const { return bytes_.get(); }
    size_t size() const { return size_; }

  private:
    struct Free {
        void operator()(BYTE* bytes) const;
    };
    std::unique_ptr<BYTE, Free> bytes_;
    size_t size_ = 0;
};

struct BitmapObject : GdiObject {
    BitmapObject() : GdiObject(OBJ_BITMAP) {}
    LONG width = 0, height = 0;
    WORD bitCount = 1;
    bool topDown = false;
    PixelBytes bits;
    EngPalette palette;
    std::unique_ptr<EngSurface> surface;  // engine view of the bits
    LONG stride() const { return ((width * bitCount + 31) / 32) * 4; }
};

struct RegionObject : GdiObject {
    RegionObject() : GdiObject(OBJ_REGION) {}
    Region region;
};

struct ColorSpaceObject : GdiObject {
    ColorSpaceObject() : GdiObject(OBJ_COLORSPACE) {}
    LOGCOLORSPACEW lcs{};
};

// Where one drawing call lands: a surface and the offset of device coordinates on it (a band's
// origin when banding).
struct Target {
    SURFOBJ* so = nullptr;
    Device* device = nullptr;
    POINTL offset{0, 0};
};

using DrawOp = std::function<bool(const Target&)>;

// The attributes SaveDC keeps and RestoreDC brings back.
struct DcState {
    std::shared_ptr<PenObject> pen;
    std::shared_ptr<BrushObject> brush;
    std::shared_ptr<FontObject> font;
    std::shared_ptr<BitmapObject> bitmap;
    COLORREF textColor = 0, bkColor = 0xFFFFFF;
    int bkMode = OPAQUE, rop2 = R2_COPYPEN, fillMode = ALTERNATE, mapMode = MM_TEXT;
    int graphicsMode = GM_COMPATIBLE, stretchMode = BLACKONWHITE;
    UINT textAlign = TA_TOP | TA_LEFT;
    POINT brushOrg{0, 0};
    POINT cur{0, 0};
    std::optional<Region> clip;
    ULONG clipUniq = 0;
};

struct Dc : DcState {
    uint32_t magic = 0x20204344;
    bool printer = false;
    // A window's DC: a part of its top-level window's surface. Device point (0, 0) lies at
    // origin on the surface, and every clip stays inside systemClip (device coordinates).
    bool windowDc = false;
    POINTL origin{0, 0};
    std::optional<Region> systemClip;
    // An information context: the device answers questions but prints nothing.
    bool information = false;
    std::unique_ptr<Device> device;
    std::vector<DcState> saved;
    std::unique_ptr<EngPath> path;
    // The path last painted, emptied: the next bracket is built in it (a page fills thousands).
    std::unique_ptr<EngPath> sparePath;
    bool inPath = false;
    int icmMode = ICM_OFF;  // with the driver's transform, outside what SaveDC keeps
    HCOLORSPACE colorSpace = nullptr;
    HANDLE icmTransform = nullptr;  // the driver's, while ICM is on for a device that does it
    // Printing.
    bool inDoc = false, inPage = false, pageFailed = false;
    DWORD jobId = 0;
    std::vector<DrawOp> pageOps;
};

// Bumped whenever a DC goes, so that a thread's memory of its last DC is forgotten.
extern std::atomic<uint64_t> g_dcsRemoved;
// The DC of a handle, looked up in the table of DCs under the engine lock.
Dc* lookupDc(HDC hdc);
// Inline: every GDI call of an application asks for its DC, mostly the one it asked for last.
inline Dc* dcOf(HDC hdc) {
    return rememberedLookup<HDC, Dc>(hdc, g_dcsRemoved, lookupDc);
}
HDC addDc(Dc* dc);
void removeDc(Dc* dc);
// The printer side of DeleteDC: ends a document still open and releases the driver.
void closePrinterDc(Dc& dc);
std::shared_ptr<GdiObject> lookupObject(HGDIOBJ h);
HGDIOBJ addObject(std::shared_ptr<GdiObject> object);

// How colours of the DC's calls were matched: BR_HOST_ICM / XO_HOST_ICM when the engine did
// it, the DEVICE forms when the driver does, 0 with ICM off. In line: every shape asks.
inline FLONG brushIcmFlags(const Dc& dc) {
    if (dc.icmMode != ICM_ON)
        return 0;
    return dc.icmTransform ? BR_DEVICE_ICM : BR_HOST_ICM;
}
inline FLONG xlateIcmFlags(const Dc& dc) {
    if (dc.icmMode != ICM_ON)
        return 0;
    return dc.icmTransform ? XO_DEVICE_ICM : XO_HOST_ICM;
}
// Ends the driver's colour transform of the DC, if it has one.
void endIcm(Dc& dc);

// Runs a drawing call on the DC's surface now, or keeps it for every band of the page.
bool draw(Dc& dc, DrawOp op);
// Where a drawing call goes: drawn now on the target given, kept for the bands of the page, or
// nowhere (the call fails). Lets a frequent call draw at once without packing itself up as a
// DrawOp.
enum class DrawPlace { kNow, kKept, kFailed };
DrawPlace drawPlace(Dc& dc, Target& now);
// Whether draw runs its operation before it returns (no band keeps it for later).
bool drawsAtOnce(Dc& dc);

}  // namespace platform::gdi
