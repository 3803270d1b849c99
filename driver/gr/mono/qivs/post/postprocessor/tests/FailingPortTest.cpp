// A job printed through the stand-in spooler onto a port that names a file, whose writes fail in
// the middle of the job: what left stays whole in the file, and the job reports the failure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/FilePortPrinter.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/PostInstance.h"
#include "platform/testing/Faults.h"

namespace {

using PostDoubles::jobLanguage;

const wchar_t* const kPort = FilePortPrinter::kFilePort;

class FailingPortTest : public PostInstance {
  protected:
    void SetUp() override {
        PostInstance::SetUp();
        spooler_ = FilePortPrinter::open();
        ASSERT_NE(spooler_, nullptr);
        options_.write_proc = WritePrinter;
        // Job text longer than a block, so that each sheet's output reaches the port.
        jobLanguage().text = "@PJL COMMENT " + std::string(6000, 'j') + "\r\n";
        jobLanguage().pageText = "@PJL COMMENT " + std::string(5000, 'p') + "\r\n";
    }
    void TearDown() override {
        PostInstance::TearDown();
        ClosePrinter(spooler_);
    }

    struct Run {
        int pages = 0;     // sheets whose page end succeeded
        int jobEnd = 0;    // ZOZEzoJobEnd
        DWORD sent = 0;    // the spooler's count of the job's bytes
        std::string file;  // what the port's file holds
    };
    // Prints three sheets as one job on the spooler's printer.
    Run print() {
        Run r;
        DOC_INFO_1W doc{const_cast<LPWSTR>(L"job"), nullptr, const_cast<LPWSTR>(L"RAW")};
        const DWORD id = StartDocPrinterW(spooler_, 1, reinterpret_cast<LPBYTE>(&doc));
        EXPECT_NE(id, 0u);
        ctx_ = ZOZEzoEnable(spooler_, &options_, &global_);
        EXPECT_TRUE(driver_is_valid(ctx_));
        EXPECT_TRUE(startJob());
        for (int sheet = 1; sheet <= 3; ++sheet)
            r.pages += printPage(sheet) ? 1 : 0;
        r.jobEnd = ZOZEzoJobEnd(ctx_);
        ZOZEzoDisable(ctx_);
        ctx_ = nullptr;
        EndDocPrinter(spooler_);
        DWORD needed = 0;
        GetJobW(spooler_, id, 2, nullptr, 0, &needed);
        std::vector<BYTE> job(needed);
        if (GetJobW(spooler_, id, 2, job.data(), needed, &needed))
            r.sent = reinterpret_cast<JOB_INFO_2W*>(job.data())->Size;
        r.file = platform::testing::readFile(platform::hostPath(kPort));
        return r;
    }

    HANDLE spooler_ = nullptr;
};

TEST_F(FailingPortTest, WhatLeftBeforeThePortFailedIsAWholePrefixOfTheJob) {
    const Run whole = print();
    ASSERT_EQ(whole.pages, 3);
    ASSERT_EQ(whole.jobEnd, 1);
    ASSERT_EQ(whole.file.size(), whole.sent);

    // The port takes the first write, then only 100 bytes of each later one before failing.
    platform::faults::Fault failing;
    failing.skip = 1;
    failing.partialBytes = 100;
    failing.count = 0;
    platform::faults::arm("WritePort", failing);
    const Run cut = print();
    platform::faults::disarm("WritePort");

    EXPECT_LT(cut.pages, 3);
    EXPECT_EQ(cut.jobEnd, 0) << "the job reports that it did not print";
    EXPECT_EQ(cut.file.size(), cut.sent) << "no byte counted that the port did not take";
    ASSERT_LT(cut.file.size(), whole.file.size());
    EXPECT_TRUE(whole.file.compare(0, cut.file.size(), cut.file) == 0)
        << "the file holds the job's first " << cut.file.size() << " bytes, none twice";
    // Every failed call took 100 more bytes: the first write and 21 attempts of the next block.
    EXPECT_EQ(cut.file.size() - 4096, 21u * 100u);
}

}  // namespace
