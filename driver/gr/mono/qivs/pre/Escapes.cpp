// DrvEscape: the escapes applications send with ExtEscape. Input and output sizes are checked
// against what each escape reads and writes; a text that does not fit the output is cut (and
// zero-terminated) and the escape answers 0.
#include <cstring>
#include <string>

#include "common/foundation/DrvDevmode.h"
#include "common/foundation/ModuleIni.h"
#include "common/foundation/StringUtil.h"
#include "driver/gr/mono/qivs/displaylist/DisplayListFormat.h"
#include "driver/gr/mono/qivs/pre/DdiFunctions.h"
#include "driver/gr/mono/qivs/pre/Escapes.h"
#include "driver/gr/mono/qivs/pre/GrException.h"
#include "driver/gr/mono/qivs/pre/Pdev.h"
#include "driver/gr/mono/qivs/pre/PdevDrawing.h"

namespace {

bool supportedNow(const PDEV& pdev, ULONG escape) {
    switch (escape) {
        case QUERYESCSUPPORT:
        case SETCOPYCOUNT:
        case GETTECHNOLOGY:
        case GETDEVICEUNITS:
        case kEscapeBarcodeCheck:
        case kEscapeJobId:
            return true;
        case PASSTHROUGH:
            // Only a job that asked for pass-through (the preview marker) takes stream data.
            return pdev.settings.passThrough != FALSE;
        default:
            return false;
    }
}

// Copies the text with its zero, cut to the output; 1 when it fitted.
ULONG copyText(const std::string& text, ULONG outputSize, void* output) {
    if (outputSize == 0)
        return 0;
    const size_t n = text.size() + 1 <= outputSize ? text.size() : outputSize - 1;
    std::memcpy(output, text.data(), n);
    static_cast<char*>(output)[n] = '\0';
    return n == text.size() ? 1 : 0;
}

ULONG queryEscSupport(const PDEV& pdev, ULONG inputSize, const void* input) {
    if (!input || inputSize < sizeof(WORD))
        return 0;
    WORD asked = 0;
    std::memcpy(&asked, input, sizeof(asked));
    if (asked == SETCOPYCOUNT)
        return 999;
    return supportedNow(pdev, asked) ? 1 : 0;
}

ULONG setCopyCount(PDEV& pdev, ULONG inputSize, const void* input, ULONG outputSize, void* output) {
    if (!input || inputSize < sizeof(SHORT) || !pdev.bdevmode)
        return 0xFFFFFFFF;
    SHORT copies = 0;
    std::memcpy(&copies, input, sizeof(copies));
    if (copies < 1)
        copies = 1;
    BYTE* field = pdev.bdevmode + offsetof(DEVMODEW, dmCopies);
    std::memcpy(field, &copies, sizeof(copies));
    // The settings still hold the old count: the next page start validates the DEVMODE again,
    // so a count set after the document started still reaches the job's settings.
    pdev.devmodeValid = FALSE;
    if (output && outputSize >= sizeof(DWORD)) {
        const DWORD reported = static_cast<DWORD>(copies);
        std::memcpy(output, &reported, sizeof(reported));
    }
    return 1;
}

// The application's stream bytes follow a 16-bit word that must be 0. The page's own records
// go first, so the application's items follow them in the stream.
ULONG passThrough(PDEV& pdev, ULONG inputSize, const void* input) {
    if (!input || inputSize < sizeof(WORD) || !pdev.drawing)
        return 0;
    WORD lead = 0;
    std::memcpy(&lead, input, sizeof(lead));
    if (lead != 0)
        return 0;
    RecordBuffer& buffer = pdev.drawing->writer().buffer();
    if (!buffer.flush())
        return 0;
    const auto sink = [&buffer](const BYTE* header, const BYTE* body, DWORD length) {
        return buffer.writePieces(header, sizeof(DisplayList::IobjHeader)) &&
               (length == 0 || buffer.writePieces(body, length));
    };
    const ULONG count = inputSize - sizeof(WORD);
    const auto* bytes = static_cast<const BYTE*>(input) + sizeof(WORD);
    return pdev.drawing->passThrough().feed(bytes, count, sink) ? count : 0;
}

ULONG getDeviceUnits(const PDEV& pdev, ULONG outputSize, void* output) {
    if (!output)
        throw GrException("   Err --> GETDEVICEUNITS送信先のﾎﾟｲﾝﾀがNULLです\n");
    if (outputSize < 4 * sizeof(float))
        return 0;
    const bool open = (pdev.flags & PdevFlags::kPageOpen) != 0;
    const float units[4] = {static_cast<float>(pdev.paper.printableWidthPx),
                            static_cast<float>(pdev.paper.printableHeightPx),
                            open ? static_cast<float>(pdev.paper.offsetX) : 0.0f,
                            open ? static_cast<float>(pdev.paper.offsetY) : 0.0f};
    std::memcpy(output, units, sizeof(units));
    return 1;
}

ULONG barcodeCheck(const PDEV& pdev, ULONG outputSize, void* output) {
    if (!output)
        throw GrException("   Err --> ESC_BARCODECHECK送信先のﾎﾟｲﾝﾀがNULLです\n");
    const std::wstring name = ModuleIni::getString(
        pdev.hModule, ModuleIniKeys::GraphicsCore_DllName, ModuleIniKeys::gr_scope);
    if (name.empty())
        throw GrException("   Err --> 後処理DLL名の取得に失敗しました\n");
    std::string text = StringUtil::wideToAnsi(name);
    text.replace(0, 3, "vlm");
    return copyText(text, outputSize, output);
}

ULONG jobId(const PDEV& pdev, ULONG outputSize, void* output) {
    if (!output || outputSize < sizeof(DWORD))
        return 0;
    std::memcpy(output, &pdev.jobId, sizeof(DWORD));
    return pdev.jobId != 0 ? 1 : 0;
}

ULONG escape(PDEV& pdev, ULONG code, ULONG inputSize, void* input, ULONG outputSize, void* output) {
    if ((pdev.flags & PdevFlags::kJobSuppressed) || !supportedNow(pdev, code))
        return 0;
    switch (code) {
        case QUERYESCSUPPORT:
            return queryEscSupport(pdev, inputSize, input);
        case SETCOPYCOUNT:
            return setCopyCount(pdev, inputSize, input, outputSize, output);
        case PASSTHROUGH:
            return passThrough(pdev, inputSize, input);
        case GETTECHNOLOGY:
            if (!output)
                throw GrException("   Err --> GETTECHNOLOGY送信先のﾎﾟｲﾝﾀがNULLです\n");
            return copyText("QIVS", outputSize, output);
        case GETDEVICEUNITS:
            return getDeviceUnits(pdev, outputSize, output);
        case kEscapeBarcodeCheck:
            return barcodeCheck(pdev, outputSize, output);
        case kEscapeJobId:
            return jobId(pdev, outputSize, output);
        default:
            return 0;
    }
}

}  // namespace

ULONG WINAPI DrvEscape(SURFOBJ* so, ULONG code, ULONG inputSize, PVOID input, ULONG outputSize,
                       PVOID output) {
    try {
        PDEV* pdev = checkedPdev(so ? so->dhpdev : nullptr);
        if (!pdev)
            throw GrException("Invalid parameter.\n");
        return escape(*pdev, code, inputSize, input, outputSize, output);
    } catch (...) {
        return 0;
    }
}
