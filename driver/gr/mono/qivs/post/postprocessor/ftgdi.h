// A small drawing interface over FreeType in the shape of the GDI calls of the same names: a
// drawing context holding a 1-bit bitmap and a font, a path bracket, text output into the
// bitmap and into glyph outlines, metrics, and bitmaps with their bits. Callers read the
// fields of the drawing context and of paths directly. Positions are device pixels, y down,
// carried in 26.6 inside.
#pragma once

#include <cstdint>
#include <vector>

#include <windows.h>

#include "driver/gr/mono/qivs/post/postprocessor/ftfont.h"

constexpr int32_t FTGDI_OBJ_PATH = 1;
constexpr int32_t FTGDI_OBJ_BITMAP = 2;
constexpr int32_t FTGDI_OBJ_FONT = 3;

class FTGDIOBJ {
  public:
    explicit FTGDIOBJ(int32_t k) : kind(k) {}
    virtual ~FTGDIOBJ() = default;
    FTGDIOBJ(const FTGDIOBJ&) = delete;
    FTGDIOBJ& operator=(const FTGDIOBJ&) = delete;
    int32_t kind;
};

class FTGDIFONT : public FTGDIOBJ {
  public:
    FTGDIFONT() : FTGDIOBJ(FTGDI_OBJ_FONT) {}
    ~FTGDIFONT() override { FTGDI_DestroyFontContext(context); }
    FTFONTCTX* context = nullptr;  // owned; null for a drawing context's default font
};

// The header is a BITMAPINFO with one colour entry; rows of the bits are 1 bit per pixel,
// top-down, padded to 32 bits, the leftmost pixel in the high bit, a set bit drawn.
class FTGDIBITMAP : public FTGDIOBJ {
  public:
    FTGDIBITMAP() : FTGDIOBJ(FTGDI_OBJ_BITMAP) {}
    ~FTGDIBITMAP() override {
        delete header;
        delete[] bits;
    }
    BITMAPINFO* header = nullptr;
    BYTE* bits = nullptr;
};

struct FTGDIPOINTD {
    double x, y;
};

class FTGDIPATH : public FTGDIOBJ {
  public:
    FTGDIPATH() : FTGDIOBJ(FTGDI_OBJ_PATH) {}
    std::vector<FTGDIPOINTD> points;
    std::vector<BYTE> types;  // PT_MOVETO, PT_LINETO, PT_BEZIERTO; never PT_CLOSEFIGURE
};

// Owns its four objects and destroys them in field order.
class FTGDIDC {
  public:
    FTGDIDC() = default;
    virtual ~FTGDIDC() {
        delete currentPath;
        delete bitmap;
        delete font;
        delete openPath;
    }
    FTGDIDC(const FTGDIDC&) = delete;
    FTGDIDC& operator=(const FTGDIDC&) = delete;
    FTGDIPATH* currentPath = nullptr;  // closed by the last FTGDI_EndPath
    FTGDIBITMAP* bitmap = nullptr;
    FTGDIFONT* font = nullptr;
    FTGDIPATH* openPath = nullptr;
};

struct FTGDISIZE {
    int32_t cx, cy;
};

struct FTGDIABC {
    double a, b, c;
};

// Per-character metrics, 26.6.
struct FTGDICHARMETRICS {
    int32_t blackBoxWidth;
    int32_t leftBearing;
    int32_t advance;
};

FTGDIDC* FTGDI_CreateCompatibleDC(void* ignored);
FTGDIFONT* FTGDI_CreateFontW(int height, int width, int escapement, int orientation, int weight,
                             DWORD italic, DWORD underline, DWORD strikeOut, DWORD charSet,
                             DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                             DWORD pitchAndFamily, LPCWSTR faceName);
FTGDIFONT* FTGDI_CreateFont(int height, int width, int escapement, int orientation, int weight,
                            DWORD italic, DWORD underline, DWORD strikeOut, DWORD charSet,
                            DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                            DWORD pitchAndFamily, LPCWSTR faceName);
FTGDIOBJ* FTGDI_SelectObject(FTGDIDC* dc, FTGDIOBJ* object);
int FTGDI_BeginPath(FTGDIDC* dc);
int FTGDI_EndPath(FTGDIDC* dc);
int FTGDI_TextOutW(FTGDIDC* dc, int x, int y, LPCWSTR string, int count);
int FTGDI_FontTextOutToBitmap(FTGDIFONT* font, int x, int y, LPCWSTR string, int count,
                              FTGDIBITMAP* bitmap);
int FTGDI_FontTextOutToPath(FTGDIFONT* font, int x, int y, LPCWSTR string, int count,
                            FTGDIPATH* path);
int FTGDI_GetPath(const FTGDIPATH* path, POINT* points, BYTE* types, int capacity);
int FTGDI_GetPathDouble(const FTGDIPATH* path, FTGDIPOINTD* points, BYTE* types, int capacity);
int FTGDI_GetCharABCWidthsFloat(FTGDIFONT* font, uint32_t first, uint32_t last, FTGDIABC* abc);
int FTGDI_GetTextExtentPoint32W(FTGDIFONT* font, LPCWSTR string, int count, FTGDISIZE* size);
FTGDIBITMAP* FTGDI_CreateDIBSection(const BITMAPINFOHEADER* header, void** bitsOut, void* ignored1,
                                    DWORD ignored2);

// Steps of the operations above.
int FTGDI_LoadChar(FTFONTCTX* context, uint32_t character);
int FTGDI_DrawStringToBitmap(FTFONTCTX* context, int32_t penX, int32_t penY, BYTE* bits, int width,
                             int rows, LPCWSTR string);
int FTGDI_DrawGlyphToBitmap(FTFONTCTX* context, int32_t penX, int32_t penY, BYTE* bits, int width,
                            int rows);
int FTGDI_OrGlyphBits(int left, int top, BYTE* bits, int width, int rows, const BYTE* glyphBits,
                      int glyphWidth, int glyphRows);
int FTGDI_OutlineString(FTFONTCTX* context, int32_t penX, int32_t penY, POINT* points, BYTE* types,
                        int capacity, LPCWSTR string);
int FTGDI_OutlineGlyph(FTFONTCTX* context, int32_t penX, int32_t penY, POINT* points, BYTE* types,
                       int capacity);
int FTGDI_AppendOutline(FTGDIPATH* path, const POINT* points, const BYTE* types, int count);
void FTGDI_PathAddPoint(FTGDIPATH* path, double x, double y, BYTE type);
int FTGDI_GetCharMetrics(FTFONTCTX* context, uint32_t character, FTGDICHARMETRICS* metrics);
int FTGDI_GetStringExtent(FTFONTCTX* context, LPCWSTR string, int32_t* width, int32_t* height);
BITMAPINFO* FTGDI_SetBitmapHeader(FTGDIBITMAP* bitmap, const BITMAPINFOHEADER* header);
