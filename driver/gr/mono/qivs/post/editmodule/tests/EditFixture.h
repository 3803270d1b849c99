// A printer of the stand-in machine with the post-processor and the later services replaced by
// their doubles, and the display-list stream items the graphics module writes: a job text, the
// application's DEVMODE, and per page its page text, page start, drawing data and page end.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <windows.h>

#include "driver/gr/mono/qivs/post/editmodule/editmodule.h"
#include "driver/gr/mono/qivs/post/editmodule/iobj.h"
#include "driver/gr/mono/qivs/post/editmodule/tests/doubles/EditDoubles.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "platform/testing/Clock.h"
#include "platform/testing/Machine.h"
#include "platform/testing/PrinterSetup.h"
#include "platform/testing/TempRoot.h"

class EditFixture : public ::testing::Test {
  public:
    using Bytes = std::vector<uint8_t>;

  protected:
    void SetUp() override {
        EditDoubles::resetDoubles();
        POSTLOG_SetFilePath("C:\\edit.log");
        POSTLOG_SetFlags(POSTLOG_FLAG_EXCEPTION | POSTLOG_FLAG_ERROR);
        // 5 March, 14:07.
        platform::clock::fix(SYSTEMTIME{2026, 3, 4, 5, 14, 7, 0, 0});
        platform::PrinterSetup setup;
        setup.printerName = kPrinterName;
        setup.driverName = L"QIVS Mono";
        ASSERT_TRUE(platform::addPrinter(setup)) << GetLastError();
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinterName), &printer, &defaults));
    }
    void TearDown() override {
        ClosePrinter(printer);
        POSTLOG_SetFlags(0xFFFF);
        platform::clock::release();
    }

    void setPrinterDword(const wchar_t* name, DWORD value) {
        ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(name), REG_DWORD,
                                  reinterpret_cast<LPBYTE>(&value), sizeof value),
                  static_cast<DWORD>(ERROR_SUCCESS));
    }

    static Bytes item(BYTE type, const Bytes& body) {
        const auto n = static_cast<uint32_t>(body.size());
        Bytes bytes = {type,
                       0,
                       0,
                       0,
                       static_cast<uint8_t>(n),
                       static_cast<uint8_t>(n >> 8),
                       static_cast<uint8_t>(n >> 16),
                       static_cast<uint8_t>(n >> 24)};
        bytes.insert(bytes.end(), body.begin(), body.end());
        return bytes;
    }
    static Bytes item(BYTE type, const std::string& body) {
        return item(type, Bytes(body.begin(), body.end()));
    }
    static void append(Bytes& to, const Bytes& bytes) {
        to.insert(to.end(), bytes.begin(), bytes.end());
    }

    // A page's drawing data: one display-list record of recognisable bytes, which the image
    // optimiser passes on whole. From 24 bytes a Rect record of an ordinary kind (its length at
    // 4), below that (from 4 bytes) a SetColor record (its length at 1).
    static Bytes drawing(size_t size, uint8_t seed) {
        Bytes bytes(size);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<uint8_t>(seed + i * 7);
        if (size >= 24) {
            bytes[0] = 0x11;
            bytes[2] = 1;
            for (int k = 0; k < 4; ++k)
                bytes[4 + k] = static_cast<uint8_t>(size >> (8 * k));
        } else if (size >= 4) {
            bytes[0] = 0x30;
            bytes[1] = static_cast<uint8_t>(size);
        }
        return bytes;
    }
    static Bytes jobText(const std::string& extra = "") {
        return item(IOBJ_JOB_TEXT, kSelection + extra);
    }
    static Bytes pageText(const std::string& extra = "") {
        return item(IOBJ_PAGE_TEXT, kSourcePage + extra);
    }
    // Page text, page start, drawing data and page end of one page.
    static Bytes page(const Bytes& data) {
        Bytes bytes = pageText();
        append(bytes, item(IOBJ_PAGE_START, Bytes(8, 0)));
        append(bytes, item(IOBJ_DRAWING_DATA, data));
        append(bytes, item(IOBJ_PAGE_END, Bytes()));
        return bytes;
    }
    // A document of job text, DEVMODE and pages.
    static Bytes document(const std::vector<Bytes>& pages, const std::string& extra = "") {
        Bytes bytes = jobText(extra);
        append(bytes, item(IOBJ_DEVMODE, Bytes(220, 0x11)));
        for (const Bytes& data : pages)
            append(bytes, page(data));
        return bytes;
    }

    std::vector<std::string> postCalls() const { return EditDoubles::callsStartingWith("ZOZEzo"); }
    std::string log() const {
        return platform::testing::readFile(platform::hostPath(L"C:\\edit.log"));
    }

    static inline const wchar_t* const kPrinterName = L"QIVS Office";
    // The job selection the graphics module writes into every job text: A4 from tray 1.
    static inline const std::string kSelection =
        "@PJL SET TRAY = TRAY1\n@PJL SET PAPER = A4\n@PJL SET MEDIATYPE = PLAIN\n"
        "@PJL SET DSTRESOLUTIONW = 600\n@PJL SET DSTRESOLUTIONH = 600\n"
        "@PJL SET DSTPAPERRESOLUTIONW = 600\n@PJL SET DSTPAPERRESOLUTIONH = 600\n"
        "@PJL SET DSTPAPERWIDTHDOT = 4960\n@PJL SET DSTPAPERLENGTHDOT = 7016\n"
        "@PJL SET DSTPAPERPRNWIDTHDOT = 4720\n@PJL SET DSTPAPERPRNLENGTHDOT = 6776\n"
        "@PJL SET DSTPRNXOFFSET = 120\n@PJL SET DSTPRNYOFFSET = 120\n"
        "@PJL SET ICDCVER = \"02.00\"\n@PJL SET IQIJLVER = \"02.00\"\n"
        "@PJL SET DEFAULTPAPERFEED = SEF\n@PJL SET JOBNAME = \"report\"\n";
    // The source page of every page text: A4 portrait at 600 dpi.
    static inline const std::string kSourcePage =
        "@PJL SET SRCPAPERWIDTHDOT = 4960\n@PJL SET SRCPAPERLENGTHDOT = 7016\n"
        "@PJL SET SRCPAPERPRNWIDTHDOT = 4720\n@PJL SET SRCPAPERPRNLENGTHDOT = 6776\n"
        "@PJL SET SRCPRNXOFFSET = 120\n@PJL SET SRCPRNYOFFSET = 120\n"
        "@PJL SET SRCRESOLUTIONW = 600\n@PJL SET SRCRESOLUTIONH = 600\n";

    HANDLE printer = nullptr;
};
