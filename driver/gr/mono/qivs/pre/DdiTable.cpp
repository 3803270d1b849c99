/*
 * Holds the constant table that pairs each DDI index with the function the engine is to call for
 * it. Functions of differing signatures are reduced to one pointer type by entry(), and six of the
 * indices share DrvSharedStub. ddiTable and ddiTableCount give out the table and its length, which
 * belong together.
 */
#include "driver/gr/mono/qivs/pre/DdiFunctions.h"

namespace {

// The cast drops the signature, so the compiler cannot notice a function paired with the wrong
// index; each row has to be checked by eye.
template <typename F>
PFN entry(F function) {
    return reinterpret_cast<PFN>(reinterpret_cast<void*>(function));
}

const DRVFN kTable[] = {
    {INDEX_DrvEnablePDEV, entry(DrvEnablePDEV)},
    {INDEX_DrvDisablePDEV, entry(DrvDisablePDEV)},
    {INDEX_DrvCompletePDEV, entry(DrvCompletePDEV)},
    {INDEX_DrvResetPDEV, entry(DrvResetPDEV)},
    {INDEX_DrvEnableSurface, entry(DrvEnableSurface)},
    {INDEX_DrvDisableSurface, entry(DrvDisableSurface)},
    {INDEX_DrvStartDoc, entry(DrvStartDoc)},
    {INDEX_DrvEndDoc, entry(DrvEndDoc)},
    {INDEX_DrvStartPage, entry(DrvStartPage)},
    {INDEX_DrvSendPage, entry(DrvSendPage)},
    {INDEX_DrvStartBanding, entry(DrvStartBanding)},
    {INDEX_DrvNextBand, entry(DrvNextBand)},
    {INDEX_DrvBitBlt, entry(DrvBitBlt)},
    {INDEX_DrvStretchBlt, entry(DrvStretchBlt)},
    {INDEX_DrvStretchBltROP, entry(DrvStretchBltROP)},
    {INDEX_DrvCopyBits, entry(DrvCopyBits)},
    {INDEX_DrvTextOut, entry(DrvTextOut)},
    {INDEX_DrvStrokePath, entry(DrvStrokePath)},
    {INDEX_DrvFillPath, entry(DrvFillPath)},
    {INDEX_DrvStrokeAndFillPath, entry(DrvStrokeAndFillPath)},
    {INDEX_DrvRealizeBrush, entry(DrvRealizeBrush)},
    {INDEX_DrvDitherColor, entry(DrvDitherColor)},
    {INDEX_DrvEscape, entry(DrvEscape)},
    {INDEX_DrvGetGlyphMode, entry(DrvSharedStub)},
    {INDEX_DrvQueryFont, entry(DrvQueryFont)},
    {INDEX_DrvQueryFontData, entry(DrvQueryFontData)},
    {INDEX_DrvQueryFontTree, entry(DrvQueryFontTree)},
    {INDEX_DrvQueryAdvanceWidths, entry(DrvQueryAdvanceWidths)},
    {INDEX_DrvIcmCreateColorTransform, entry(DrvIcmCreateColorTransform)},
    {INDEX_DrvIcmDeleteColorTransform, entry(DrvIcmDeleteColorTransform)},
    {INDEX_DrvPlgBlt, entry(DrvSharedStub)},
    {INDEX_DrvAlphaBlend, entry(DrvSharedStub)},
    {INDEX_DrvGradientFill, entry(DrvSharedStub)},
    {INDEX_DrvTransparentBlt, entry(DrvSharedStub)},
    {INDEX_DrvQueryDeviceSupport, entry(DrvSharedStub)},
};
// Adding or removing a row breaks the build until this number is changed too.
static_assert(sizeof(kTable) / sizeof(kTable[0]) == 35, "the DDI table has 35 entries");

}  // namespace

// The pointer-wide result lets one function stand behind entries whose own return types differ. It
// reads none of the arguments the engine passes.
LONG_PTR WINAPI DrvSharedStub() {
    return TRUE;
}

const DRVFN* ddiTable() {
    return kTable;
}

ULONG ddiTableCount() {
    return static_cast<ULONG>(sizeof(kTable) / sizeof(kTable[0]));
}
