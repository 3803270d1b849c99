// The DDI functions the module hooks, reached by the engine through the table of DdiTable.cpp.
#pragma once

#include <winddi.h>
#include <windows.h>

// PDEV lifecycle.
DHPDEV WINAPI DrvEnablePDEV(DEVMODEW* devmode, LPWSTR logicalAddress, ULONG patternCount,
                            HSURF* patterns, ULONG gdiInfoSize, GDIINFO* gdiInfo, ULONG devInfoSize,
                            DEVINFO* devInfo, HDEV engineDevice, LPWSTR deviceName, HANDLE printer);
void WINAPI DrvCompletePDEV(DHPDEV dhpdev, HDEV engineDevice);
BOOL WINAPI DrvResetPDEV(DHPDEV oldPdev, DHPDEV newPdev);
void WINAPI DrvDisablePDEV(DHPDEV dhpdev);

// Surfaces.
HSURF WINAPI DrvEnableSurface(DHPDEV dhpdev);
void WINAPI DrvDisableSurface(DHPDEV dhpdev);

// Document and page flow, escapes, drawing and fonts.
BOOL WINAPI DrvStartDoc(SURFOBJ* so, LPWSTR docName, DWORD jobId);
// Answers FALSE when the post-processor reports a failed end or a write failed during the job. A
// job suppressed by its pop-up answers TRUE, although its post-processor document was closed
// without being ended.
BOOL WINAPI DrvEndDoc(SURFOBJ* so, FLONG flags);
// A repeated call while the page is still open writes no second set of start items. A null surface
// also sets ERROR_INVALID_PARAMETER.
BOOL WINAPI DrvStartPage(SURFOBJ* so);
// Writes the page-end record, flushes the buffer and then writes the closing stream item, in that
// order. After a failed write it adds nothing more and answers FALSE.
BOOL WINAPI DrvSendPage(SURFOBJ* so);
BOOL WINAPI DrvStartBanding(SURFOBJ* so, POINTL* origin);
BOOL WINAPI DrvNextBand(SURFOBJ* so, POINTL* origin);
BOOL WINAPI DrvBitBlt(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*,
                      BRUSHOBJ*, POINTL*, ROP4);
BOOL WINAPI DrvStretchBlt(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*,
                          POINTL*, RECTL*, RECTL*, POINTL*, ULONG);
BOOL WINAPI DrvStretchBltROP(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*,
                             POINTL*, RECTL*, RECTL*, POINTL*, ULONG, BRUSHOBJ*, DWORD);
BOOL WINAPI DrvCopyBits(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*);
BOOL WINAPI DrvTextOut(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*,
                       POINTL*, MIX);
BOOL WINAPI DrvStrokePath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*,
                          MIX);
BOOL WINAPI DrvFillPath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG);
BOOL WINAPI DrvStrokeAndFillPath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*,
                                 BRUSHOBJ*, POINTL*, MIX, FLONG);
// A hatch index below HS_DDI_MAX decides the brush by itself; above that a pattern surface is
// required. One-bit patterns stay one bit and other formats are realized at 24 bits. A suppressed
// job gets TRUE without any brush being allocated.
BOOL WINAPI DrvRealizeBrush(BRUSHOBJ*, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG);
// Answers DCR_HALFTONE whatever the colour, and leaves the caller's output array untouched.
ULONG WINAPI DrvDitherColor(DHPDEV, ULONG, ULONG, ULONG*);
ULONG WINAPI DrvEscape(SURFOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID);
PIFIMETRICS WINAPI DrvQueryFont(DHPDEV, ULONG_PTR, ULONG, ULONG_PTR*);
LONG WINAPI DrvQueryFontData(DHPDEV, FONTOBJ*, ULONG, HGLYPH, GLYPHDATA*, PVOID, ULONG);
PVOID WINAPI DrvQueryFontTree(DHPDEV, ULONG_PTR, ULONG, ULONG, ULONG_PTR*);
BOOL WINAPI DrvQueryAdvanceWidths(DHPDEV, FONTOBJ*, ULONG, HGLYPH*, PVOID, ULONG);
HANDLE WINAPI DrvIcmCreateColorTransform(DHPDEV, LOGCOLORSPACEW*, PVOID, ULONG, PVOID, ULONG, PVOID,
                                         ULONG, DWORD);
// Needs a PDEV that still has its drawing, because the transforms are kept there; otherwise it
// answers FALSE.
BOOL WINAPI DrvIcmDeleteColorTransform(DHPDEV, HANDLE);

// The one function behind the entries the module takes but leaves to the engine: does
// nothing and answers TRUE.
LONG_PTR WINAPI DrvSharedStub();

// The table DrvEnableDriver hands out, in its order.
const DRVFN* ddiTable();
// The number of entries in ddiTable(), which has no end marker of its own.
ULONG ddiTableCount();
