/*
 * Builds one-page job streams and feeds byte streams to the edit module. openEditPrinter has to
 * come first, because runEditJob hands the handle it leaves in g_printer to edit_enable for each
 * job. onePageJob needs no printer: it only assembles bytes, which runEditJob can then take whole
 * or in pieces. A failed setup aborts and a broken promise of the edit module traps, so the fuzzer
 * sees both as crashes.
 */
#include "fuzz/EditMachine.h"

#include <cstdlib>

#include <windows.h>

#include "driver/gr/mono/qivs/post/editmodule/editmodule.h"
#include "driver/gr/mono/qivs/post/editmodule/tests/doubles/EditDoubles.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "platform/testing/PrinterSetup.h"

namespace fuzz {

namespace {

HANDLE g_printer = nullptr;

using Bytes = std::vector<uint8_t>;

void appendItem(Bytes& to, BYTE type, const uint8_t* body, size_t length) {
    const auto n = static_cast<uint32_t>(length);
    // An item head is eight bytes: the type, three zeros, then the body length with its low byte
    // first. A body of 300 bytes gives the length bytes 2C 01 00 00.
    const uint8_t head[8] = {type,
                             0,
                             0,
                             0,
                             static_cast<uint8_t>(n),
                             static_cast<uint8_t>(n >> 8),
                             static_cast<uint8_t>(n >> 16),
                             static_cast<uint8_t>(n >> 24)};
    to.insert(to.end(), head, head + 8);
    to.insert(to.end(), body, body + length);
}

void appendItem(Bytes& to, BYTE type, const std::string& body) {
    appendItem(to, type, reinterpret_cast<const uint8_t*>(body.data()), body.size());
}

const char kSelection[] =
    "@PJL SET TRAY = TRAY1\n@PJL SET PAPER = A4\n@PJL SET MEDIATYPE = PLAIN\n"
    "@PJL SET DSTRESOLUTIONW = 600\n@PJL SET DSTRESOLUTIONH = 600\n"
    "@PJL SET DSTPAPERRESOLUTIONW = 600\n@PJL SET DSTPAPERRESOLUTIONH = 600\n"
    "@PJL SET DSTPAPERWIDTHDOT = 4960\n@PJL SET DSTPAPERLENGTHDOT = 7016\n"
    "@PJL SET DSTPAPERPRNWIDTHDOT = 4720\n@PJL SET DSTPAPERPRNLENGTHDOT = 6776\n"
    "@PJL SET DSTPRNXOFFSET = 120\n@PJL SET DSTPRNYOFFSET = 120\n"
    "@PJL SET ICDCVER = \"02.00\"\n@PJL SET IQIJLVER = \"02.00\"\n"
    "@PJL SET DEFAULTPAPERFEED = SEF\n";
const char kSourcePage[] =
    "@PJL SET SRCPAPERWIDTHDOT = 4960\n@PJL SET SRCPAPERLENGTHDOT = 7016\n"
    "@PJL SET SRCPAPERPRNWIDTHDOT = 4720\n@PJL SET SRCPAPERPRNLENGTHDOT = 6776\n"
    "@PJL SET SRCPRNXOFFSET = 120\n@PJL SET SRCPRNYOFFSET = 120\n"
    "@PJL SET SRCRESOLUTIONW = 600\n@PJL SET SRCRESOLUTIONH = 600\n";

}  // namespace

Bytes onePageJob(const std::string& extraLines, const Bytes& drawing) {
    Bytes job;
    // The extra lines share one item with the fixed selection, so the length in its head covers
    // both.
    appendItem(job, 0xF3, kSelection + extraLines);
    appendItem(job, 0xF7, std::string(220, '\x11'));
    appendItem(job, 0xF4, kSourcePage);
    appendItem(job, 0xF0, std::string(8, '\0'));
    appendItem(job, 0xF5, drawing.data(), drawing.size());
    appendItem(job, 0xF1, "");
    return job;
}

void openEditPrinter() {
    POSTLOG_SetFlags(0);
    platform::PrinterSetup setup;
    setup.printerName = L"QIVS Office";
    setup.driverName = L"QIVS Mono";
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    // The printer is opened only if adding it succeeded; without a handle no job could run, so
    // either failure ends the process.
    if (!platform::addPrinter(setup) ||
        !OpenPrinterW(const_cast<LPWSTR>(setup.printerName.c_str()), &g_printer, &defaults))
        std::abort();
}

void runEditJob(const uint8_t* data, size_t size, size_t piece) {
    EditDoubles::resetDoubles();
    EDITMODULE* em = edit_enable(g_printer, EDT_BIND_CLIENT);
    if (!edit_is_valid(em))
        __builtin_trap();
    if (edit_job_start(em, 12)) {
        // piece must not be 0 when there are bytes to write, or at would never advance. With size
        // 250 and piece 100 the writes are 100, 100 and 50 bytes.
        for (size_t at = 0; at < size; at += piece) {
            const size_t n = size - at < piece ? size - at : piece;
            const DWORD taken = edit_write(em, data + at, static_cast<DWORD>(n));
            if (taken > n)
                __builtin_trap();
            // A short count means the module refused the rest; writing stops, but the started job
            // is still ended and the object disabled.
            if (taken != n)
                break;
        }
        edit_job_end(em);
    }
    edit_disable(em);
}

}  // namespace fuzz
