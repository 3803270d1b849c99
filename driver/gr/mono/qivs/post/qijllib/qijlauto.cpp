/*
 * Times a fixed memory loop and turns the elapsed milliseconds into a choice between rendering
 * modes 1 and 3. The decision goes through shortcuts first: the time limit, then a ratio of zero
 * or less, then a QRPIVALUE of 0. Only after these is the host's speed figure compared with the
 * model's weight, scaled by a percentage for resolution, depth and colour. A ratio of -1 is
 * replaced in the parser's options by the computed one, so later decisions with the same parser
 * reuse it.
 */
#include "driver/gr/mono/qivs/post/qijllib/qijlauto.h"

#include <cstring>

#include "driver/gr/mono/qivs/post/qijllib/readqijl.h"

namespace {

// The weight of a printer controller: the product of its two factors.
struct QrpiRow {
    const char* machineId;
    WORD factor1;
    WORD factor2;
};

const QrpiRow kQrpiTable[] = {
    {"ZOL-P", 1690, 6},  {"ZOL-P2", 1690, 5},    {"MIRVANE", 1690, 10},
    {"BELTAR-C2", 1690, 9}, {"BELTAR-C3", 1690, 7}, {"QIVS4536", 1690, 8},
};
constexpr LONG kDefaultWeight = 1690 * 8;

LONG ratioFor(LONG resolution, LONG bitsPerDot, bool colour) {
    if (resolution == 1200 && bitsPerDot == 1)
        return colour ? 70 : 90;
    if (resolution == 600 && bitsPerDot == 2)
        return colour ? 80 : 95;
    if (resolution == 600 && bitsPerDot == 4)
        return colour ? 70 : 90;
    return 100;
}

// The weight of the job's model; 0 asks for MODE1 at once.
double weightFor(PJLPARSER* parser, const GLOBALQIJL* global) {
    if (global->QRPIVALUE >= 0)
        return global->QRPIVALUE;
    for (const QrpiRow& row : kQrpiTable) {
        if (std::strcmp(row.machineId, global->MACHINEID) == 0)
            return static_cast<double>(row.factor1) * row.factor2;
    }
    PjlDebugPrint(parser, PJL_LOG_WARNING,
                  "Can't find QRPI Table for \"%s\", Use default value.\r\n", global->MACHINEID);
    return kDefaultWeight;
}

}  // namespace

DWORD PJL_MeasureHostSpeed() {
    HANDLE thread = GetCurrentThread();
    const int previous = GetThreadPriority(thread);
    SetThreadPriority(thread, THREAD_PRIORITY_TIME_CRITICAL);
    const DWORD start = GetTickCount();
    // volatile keeps the compiler from dropping the loop, whose results are never used.
    volatile BYTE buffer[256] = {};
    for (int round = 0; round < 100000; ++round) {
        for (int i = 0; i < 256; i += 2) {
            buffer[i] = buffer[255 - i];
            buffer[i + 1] = buffer[254 - i];
        }
    }
    const DWORD elapsed = GetTickCount() - start;
    SetThreadPriority(thread, previous);
    return elapsed;
}

int PJL_DecideRenderingMode(PJLPARSER* parser, DWORD elapsed, const GLOBALQIJL* global) {
    const OPTIONQIJL& option = parser->option;
    if (static_cast<LONG>(elapsed) <= option.MODE1LIMIT)
        return 1;
    if (parser->option.QRPIRATIO == -1)
        parser->option.QRPIRATIO = ratioFor(parser->selection.DSTRESOLUTIONW,
                                            parser->selection.BITSPERDOT,
                                            parser->data.COLORSELECT == 1);
    // The ratio is tested before QRPIVALUE, so a ratio of 0 gives mode 3 even when QRPIVALUE is 0.
    const double ratio = parser->option.QRPIRATIO / 100.0;
    if (ratio <= 0)
        return 3;
    if (global->QRPIVALUE == 0)
        return 1;
    const double weight = weightFor(parser, global);
    // The left side is 6524000 / elapsed. For BELTAR-C3 in colour at 600 with 2 bits the right
    // side is 11830 * 0.8 = 9464, so 689 ms still gives 1 and 690 ms gives 3.
    return 93200.0 / elapsed * 0.7 * 100 > weight * ratio ? 1 : 3;
}
