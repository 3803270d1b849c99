/*
 * Sorts paper names by a case-sensitive search for one fixed text, and turns a paper code into a
 * form name by table position. Nothing here keeps state, and the form names returned are static
 * literals, so callers neither free nor change them.
 */
#include "driver/ui/mono/ddi/interface/datalayer/PaperUtil.h"

#include <cwchar>

namespace {

const wchar_t kCustom[] = L"custompapersize";

// The spooler's built-in forms, by the paper code of the first 43 (DMPAPER_LETTER to
// DMPAPER_JAPANESE_POSTCARD).
const wchar_t* const kStandardForms[] = {
    L"Letter",
    L"Letter Small",
    L"Tabloid",
    L"Ledger",
    L"Legal",
    L"Statement",
    L"Executive",
    L"A3",
    L"A4",
    L"A4 Small",
    L"A5",
    L"B4 (JIS)",
    L"B5 (JIS)",
    L"Folio",
    L"Quarto",
    L"10x14",
    L"11x17",
    L"Note",
    L"Envelope #9",
    L"Envelope #10",
    L"Envelope #11",
    L"Envelope #12",
    L"Envelope #14",
    L"C size sheet",
    L"D size sheet",
    L"E size sheet",
    L"Envelope DL",
    L"Envelope C5",
    L"Envelope C3",
    L"Envelope C4",
    L"Envelope C6",
    L"Envelope C65",
    L"Envelope B4",
    L"Envelope B5",
    L"Envelope B6",
    L"Envelope",
    L"Envelope Monarch",
    L"6 3/4 Envelope",
    L"US Std Fanfold",
    L"German Std Fanfold",
    L"German Legal Fanfold",
    L"B4 (ISO)",
    L"Japanese Postcard",
};
// Lies beyond the table's unbroken run of codes, so it is matched on its own.
constexpr int kPaperA6 = 70;

}  // namespace

namespace PaperUtil {

bool isCustomPaperSize(const wchar_t* name) {
    return name && std::wcsstr(name, kCustom) != nullptr;
}

// Everything that holds the text but is not exactly it counts; no digit is looked for.
bool isNumberedCustomPaperSize(const wchar_t* name) {
    return isCustomPaperSize(name) && std::wcscmp(name, kCustom) != 0;
}

const wchar_t* standardFormName(int paperSize) {
    constexpr int count = static_cast<int>(sizeof kStandardForms / sizeof kStandardForms[0]);
    // Codes start at 1 and slots at 0, so code 9 reads slot 8, "A4". Zero, negative codes and 44
    // to 69 give null.
    if (paperSize >= 1 && paperSize <= count)
        return kStandardForms[paperSize - 1];
    return paperSize == kPaperA6 ? L"A6" : nullptr;
}

}  // namespace PaperUtil
