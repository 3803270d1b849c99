// An enabled post-processor on a recording printer, with the records the edit module would
// hand over: the job-global and job settings, the job's job-language storage, a page geometry
// and page text.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/qwmk.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/decoder/QivsStreamDecoder.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/doubles/PostDoubles.h"
#include "driver/gr/mono/qivs/post/postprocessor/vstorage.h"
#include "driver/gr/mono/qivs/post/postprocessor/zozezo.h"
#include "driver/gr/mono/qivs/post/qijllib/qijl_records.h"
#include "platform/testing/Clock.h"
#include "platform/testing/Machine.h"
#include "platform/testing/TempRoot.h"

// Holds one post-processor and the records it is driven with, so that a test can run a job and
// read back what the printer received. A test adjusts the records, then calls enable(), startJob()
// and startPage() or printPage() in that order, since the later steps work on the context that
// enable() stores. What the driver writes goes to the recording printer, from which opcodes()
// decodes it, and what it logs goes to a file that log() reads. SetUp and TearDown create and
// delete the two storages around each test.
class PostInstance : public ::testing::Test {
  public:
    using Bytes = std::vector<uint8_t>;

  protected:
    void SetUp() override {
        // The doubles and the log settings are shared by the tests of the process, so they are put
        // into a known state before the driver can use them.
        PostDoubles::resetDoubles();
        POSTLOG_SetFilePath("C:\\post.log");
        POSTLOG_SetFlags(POSTLOG_FLAG_EXCEPTION | POSTLOG_FLAG_ERROR);
        // The third value of a SYSTEMTIME is the day of the week and the fourth the day of the
        // month, hence the 0 before the 27. A fixed clock keeps time-dependent output the same on
        // each run.
        platform::clock::fix(SYSTEMTIME{2026, 12, 0, 27, 10, 0, 0, 0});
        options_.memory_percentage = 50;
        options_.write_proc = PostDoubles::recordingWrite;
        global_.QIVSMODE = QIVSMODE_MODE1;
        global_.CDCCOORD = CDCCOORD_2BYTE;
        global_.IMGCOMPMODE = IMGCOMPMODE_OFF;
        global_.REMOTEPRINT = QIJL_OFF;
        global_.EMUCHANGEAFTER = EMUCHANGEAFTER_NONE;
        global_.SCANLINERULE = 1;
        global_.DRAWPRIMITIVELINE = global_.DRAWLINEBLACK = global_.DRAWFILLBLACK = QIJL_OFF;
        global_.DRAWBRUSHMETHOD = 1;
        global_.BRUSHMAGNIFICATION = 1;
        global_.bandsize = 256;
        copy(global_.JOBNAME, "report");
        copy(global_.job_command_name, "report");
        storage_ = VSTOR_CreateMemory(0, 1);
        pageText_ = VSTOR_CreateMemory(0, 1);
    }
    void TearDown() override {
        // A test that never enabled the driver leaves ctx_ null and has nothing to disable. The
        // context goes first, because a started job was handed the storages deleted below.
        if (driver_is_valid(ctx_))
            ZOZEzoDisable(ctx_);
        VSTOR_DeleteObj(storage_);
        VSTOR_DeleteObj(pageText_);
        // Turns the flags back on for whatever test follows in the same process.
        POSTLOG_SetFlags(0xFFFF);
    }

    template <size_t N>
    static void copy(char (&field)[N], const std::string& text) {
        // N is taken from the array itself. Text longer than N - 1 characters is cut, and the last
        // byte is then set because strncpy writes no terminator in that case; shorter text is
        // padded with zeros.
        std::strncpy(field, text.c_str(), N - 1);
        field[N - 1] = '\0';
    }

    void enable() {
        ctx_ = ZOZEzoEnable(printer_.handle(), &options_, &global_);
        // Ends this helper only: the calling test goes on after a failure here, with a context
        // that is not valid.
        ASSERT_TRUE(driver_is_valid(ctx_));
    }
    PAGEQIJL* geometry() { return &geometry_; }
    // An A4 page at 600 dpi on an A4 sheet, placed as it is: the settings page reading starts
    // from.
    void a4PageSettings() {
        PAGEQIJL& g = geometry_;
        g.pageWidth = g.SRCPAPERWIDTHDOT = 4960;
        // 210 x 297 mm at 600 dots an inch is 4960 x 7016 dots. The source paper has the same
        // sizes and resolution as the page, so nothing is scaled; the printable area is 200 dots
        // smaller each way.
        g.pageLength = g.SRCPAPERLENGTHDOT = 7016;
        g.printableWidth = g.SRCPAPERPRNWIDTHDOT = 4760;
        g.printableLength = g.SRCPAPERPRNLENGTHDOT = 6816;
        g.deviceResolutionV = g.deviceResolutionH = g.SRCRESOLUTIONH = g.SRCRESOLUTIONW = 600;
        g.APLPAGELAYOUT = 1;
        global_.BOOKLET = 1;
        global_.NUPLAYOUT = 2;
        global_.firstPageLayout = 1;
        settings_.SCALETYPE = 1;
        settings_.PAPERSCALEMODE = 1;
        for (ICM& o : settings_.ICMPARAM.objects)
            o.CMMOBJ = 1;
    }
    // A plain text watermark the watermark library can draw: "SAMPLE", 72 points, centred.
    static void plainTextWatermark(WMKINFO& w, BYTE order) {
        // Works on the record it is given, so a test can fill another WMKINFO than the one in the
        // job settings; the overload below fills that one.
        w.WATERMARK = QIJL_ON;
        w.WMKORDER = order;
        w.WMKALG = WMKALG_STAMP;
        w.WMKKIND = WMKKIND_TEXT;
        w.WMKTHICKNESS = 100;
        w.WMKFONTPOINT = 72;
        w.WMKFONTSTYLE = WMKFONTSTYLE_NORMAL;
        w.WMKFONTPATTERN = w.WMKBACKGROUND = WMKPATTERN_NONE;
        w.WMKEFFECT = WMKEFFECT_NONE;
        w.WMKPOSITION = WMKPOSITION_CENTER;
        w.WMKTILEROTATE = WMKTILEROTATE_NONE;
        w.WMKPAGE = WMKPAGE_ALL;
        copy(w.WMKFONTNAME, "Arial");
        copy(w.WMKCHAR, "SAMPLE");
    }
    void plainTextWatermark(BYTE order) { plainTextWatermark(settings_.WMKINFO, order); }
    // Caption fonts the watermark library can draw with: 12-point Arial.
    void captionFonts() {
        // Each style gets a font, so a caption can be drawn whichever style it uses.
        for (CAPSTYLE& s : settings_.CAPINFO.styles) {
            copy(s.CAPFONTNAME, "Arial");
            s.CAPFONTPOINT = 12;
            s.CAPFONTSTYLE = 1;
            s.CAPFONTTHICKNESS = 255;
        }
    }
    bool startJob(int32_t number = 1) {
        // Needs enable() first. The driver's result is compared with 1, so another value counts as
        // a failed start.
        return ZOZEzoJobStart(ctx_, number, &settings_, storage_) == 1;
    }
    bool startPage(int32_t sheet = 1) {
        // Needs a started job. The geometry is passed by address, so changes to it must be made
        // before this call.
        return ZOZEzoPageStart(ctx_, sheet, geometry(), pageText_) == 1;
    }
    // One printed sheet.
    bool printPage(int32_t sheet = 1) { return startPage(sheet) && ZOZEzoPageEnd(ctx_) == 1; }

    std::string log() const {
        // The path must stay the same as the one SetUp gives the log.
        return platform::testing::readFile(platform::hostPath(L"C:\\post.log"));
    }
    // The QIVS opcodes the printer received, in order; empty when the stream does not decode.
    std::vector<uint8_t> opcodes() const {
        const QivsStream::DecodedStream stream = QivsStream::decodeStream(printer_.bytes());
        // A stream that does not decode fails the test here, with the offset of the fault, but the
        // function still returns its list.
        EXPECT_TRUE(stream.ok()) << stream.error << " at " << stream.errorOffset;
        std::vector<uint8_t> codes;
        for (const QivsStream::Command& c : stream.commands())
            codes.push_back(c.opcode);
        return codes;
    }
    static size_t countOf(const std::vector<uint8_t>& codes, uint8_t opcode) {
        return static_cast<size_t>(std::count(codes.begin(), codes.end(), opcode));
    }
    static Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }
    static Bytes comment(const std::string& s) {
        // Two bytes more than the text: F0 before it and FF after it, so "ab" becomes F0 61 62 FF.
        Bytes b(s.size() + 2);
        b.front() = 0xF0;
        std::copy(s.begin(), s.end(), b.begin() + 1);
        b.back() = 0xFF;
        return b;
    }
    static std::string hex(const Bytes& b) {
        std::string s;
        // Room for two digits, a space and the terminator. The result ends with a space: the bytes
        // 1 and AB give "01 AB ".
        char part[4];
        for (uint8_t v : b) {
            std::snprintf(part, sizeof part, "%02X ", v);
            s += part;
        }
        return s;
    }

    PostDoubles::RecordingPrinter printer_;
    OPTIONDATA options_ = {};
    GLOBALQIJL global_ = {};
    QIJLDATA settings_ = {};
    VSTOR* storage_ = nullptr;
    VSTOR* pageText_ = nullptr;
    PAGEQIJL geometry_ = {};
    // Null until enable() has run; the calls for jobs and pages depend on it.
    DRIVERCTX* ctx_ = nullptr;
};

// Joins byte strings so that an expected stream can be written as a sum. The left side is taken by
// value and extended, so the caller's vector is unchanged.
inline std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
