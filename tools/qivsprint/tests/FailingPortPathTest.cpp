// A document printed through the engine, the graphics module and the post-processor onto a port
// that stops taking bytes in the middle of the job: the application's page and document ends
// report it, the spooler counts only what the port took, and the port holds a whole prefix of
// the job the same document makes on a port that works.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/foundation/StorageFileAccess.h"
#include "platform/testing/Clock.h"
#include "platform/testing/Faults.h"
#include "platform/testing/PrinterSetup.h"
#include "platform/testing/RawListener.h"
#include "tools/qivsprint/PrintJob.h"
#include "tools/qivsprint/TestPage.h"
#include "tools/sampleprinter/BuiltPackage.h"

namespace qivsprint {
namespace {

using platform::testing::RawListener;

const std::wstring kPrinter = L"Office 4536";
const std::wstring kTcpPort = L"IP_127.0.0.1";
const std::string kUel = "\x1b%-12345X";

// What the application saw of one job, and what the spooler and the port kept of it.
struct Outcome {
    std::vector<bool> pageEnds;  // EndPage, page by page
    bool docEnd = false;         // EndDoc
    DWORD status = 0;            // the spooler's job status
    DWORD sent = 0;              // the spooler's count of the job's bytes
    std::string file;            // the port's file
    int failedPage() const {
        for (size_t i = 0; i < pageEnds.size(); ++i)
            if (!pageEnds[i])
                return static_cast<int>(i);
        return -1;
    }
};

class FailingPortPathTest : public ::testing::Test {
  protected:
    void install(const std::wstring& port) {
        sampleprinter::PackageFiles files = sampleprinter::builtPackageFiles();
        files.port = port;
        ASSERT_TRUE(sampleprinter::installSamplePackage(files, kPrinter)) << GetLastError();
    }
    // The output stream's retries move a fixed clock on instead of waiting.
    void SetUp() override { platform::clock::fix(SYSTEMTIME{2026, 3, 0, 5, 14, 7, 0, 0}); }
    void TearDown() override {
        platform::faults::disarmAll();
        platform::clock::release();
    }

    // Prints the test page `pages` times as one document; the application goes on after a
    // failed page as most do, and ends the document.
    static Outcome print(int pages) {
        Outcome out;
        DeleteFileW(sampleprinter::kSamplePortFile.c_str());
        PrintJob job(kPrinter, {});
        EXPECT_TRUE(job.isReady()) << job.error();
        if (!job.isReady() || !job.startDocument(L"report"))
            return out;
        for (int page = 0; page < pages; ++page) {
            bool ok = job.startPage();
            if (ok)
                TestPage::draw(job);
            out.pageEnds.push_back(job.endPage() && ok);
        }
        out.docEnd = job.endDocument();
        readJob(job.jobId(), out);
        std::vector<uint8_t> bytes;
        if (StorageFileAccess::readFile(sampleprinter::kSamplePortFile, bytes))
            out.file.assign(bytes.begin(), bytes.end());
        return out;
    }
    static void readJob(DWORD id, Outcome& out) {
        std::wstring name = kPrinter;
        HANDLE printer = nullptr;
        ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
        DWORD needed = 0;
        GetJobW(printer, id, 2, nullptr, 0, &needed);
        std::vector<BYTE> info(needed);
        if (needed >= sizeof(JOB_INFO_2W) &&
            GetJobW(printer, id, 2, info.data(), needed, &needed)) {
            out.status = reinterpret_cast<JOB_INFO_2W*>(info.data())->Status;
            out.sent = reinterpret_cast<JOB_INFO_2W*>(info.data())->Size;
        }
        ClosePrinter(printer);
    }
    // Points the printer's TCP/IP port at the listener.
    static bool listenOn(const RawListener& printer) {
        platform::TcpIpPortSetup port;
        port.portName = kTcpPort;
        port.ipAddress = L"127.0.0.1";
        port.portNumber = printer.port();
        return platform::addTcpIpPort(port);
    }
    // The port takes `blocks` writes, then refuses `refusals` (0: every one from then on).
    static void failPortAfter(unsigned blocks, unsigned refusals = 0) {
        platform::faults::Fault fault;
        fault.error = ERROR_DISK_FULL;
        fault.skip = blocks;
        fault.count = refusals;
        platform::faults::arm("WritePort", fault);
    }
};

// The bytes of a job up to its trailer: the job-end byte before the last universal exit.
std::string beforeTrailer(const std::string& job) {
    const size_t uel = job.rfind(kUel);
    return uel == std::string::npos || uel == 0 ? std::string() : job.substr(0, uel - 1);
}

TEST_F(FailingPortPathTest, AFilePortThatFailsAfterTheFirstPageFailsThePageAndTheDocument) {
    install(sampleprinter::kSamplePortFile);
    const Outcome one = print(1);
    ASSERT_TRUE(one.docEnd);
    const Outcome whole = print(4);
    ASSERT_EQ(whole.failedPage(), -1);
    ASSERT_TRUE(whole.docEnd);
    ASSERT_EQ(whole.status, DWORD(JOB_STATUS_PRINTED));
    ASSERT_EQ(whole.sent, whole.file.size());
    const std::string firstPage = beforeTrailer(one.file);
    ASSERT_FALSE(firstPage.empty());
    ASSERT_EQ(whole.file.compare(0, firstPage.size(), firstPage), 0);

    // The port fails in the block after the one that ends the first page.
    failPortAfter(static_cast<unsigned>(firstPage.size() / 4096 + 1));
    const Outcome cut = print(4);
    platform::faults::disarmAll();

    EXPECT_GE(cut.failedPage(), 1) << "the first page went out whole";
    EXPECT_FALSE(cut.docEnd) << "EndDoc reports the job that did not print";
    EXPECT_EQ(cut.status, DWORD(JOB_STATUS_ERROR));
    EXPECT_EQ(cut.sent, cut.file.size()) << "no byte counted that the port did not take";
    ASSERT_GT(cut.file.size(), firstPage.size());
    ASSERT_LT(cut.file.size(), whole.file.size());
    EXPECT_EQ(cut.file.compare(0, cut.file.size(), whole.file, 0, cut.file.size()), 0)
        << "the port holds the job's first " << cut.file.size() << " bytes, none twice";
    for (size_t page = cut.failedPage() + 1; page < cut.pageEnds.size(); ++page)
        EXPECT_FALSE(cut.pageEnds[page]) << "page " << page + 1 << " after the failure";

    // The next document on the same printer prints whole again.
    const Outcome again = print(1);
    EXPECT_TRUE(again.docEnd);
    EXPECT_EQ(again.file, one.file);
}

// A port that refuses a whole block's retries and then takes bytes again: the block is lost,
// so the job fails, but the printer gets the abort trailer right after what it took.
TEST_F(FailingPortPathTest, AFilePortThatRecoversGetsTheAbortTrailerAfterWhatItTook) {
    install(sampleprinter::kSamplePortFile);
    const Outcome whole = print(3);
    ASSERT_TRUE(whole.docEnd);
    const unsigned blocks = static_cast<unsigned>(whole.file.size() / 4096 / 2);
    failPortAfter(blocks, 21);
    const Outcome cut = print(3);

    EXPECT_GE(cut.failedPage(), 0);
    EXPECT_FALSE(cut.docEnd) << "a job that lost a block did not print";
    EXPECT_EQ(cut.status, DWORD(JOB_STATUS_ERROR));
    EXPECT_EQ(cut.sent, cut.file.size());
    const std::string taken = whole.file.substr(0, blocks * 4096u);
    EXPECT_EQ(cut.file, taken + "\x26" + kUel + "@PJL EOJ\n");
}

TEST_F(FailingPortPathTest, ATcpPortWhoseListenerClosesMidJobFailsTheDocument) {
    RawListener working;
    ASSERT_TRUE(listenOn(working));
    install(kTcpPort);
    // Enough pages that the half after the reset cannot all wait in the connection's buffers.
    const Outcome whole = print(12);
    RawListener::Connection reference;
    ASSERT_TRUE(working.waitClosed(0, reference));
    ASSERT_TRUE(whole.docEnd);
    ASSERT_EQ(whole.sent, reference.bytes.size());

    // The printer goes away half-way through the same job.
    RawListener leaving(reference.bytes.size() / 2);
    ASSERT_TRUE(listenOn(leaving));
    const Outcome cut = print(12);
    RawListener::Connection received;
    ASSERT_TRUE(leaving.waitClosed(0, received));

    // The lost connection shows at the first write after the reset: a page end, or the
    // document's end when the rest of the job was already in the connection's buffers.
    EXPECT_FALSE(cut.docEnd);
    EXPECT_EQ(cut.status, DWORD(JOB_STATUS_ERROR));
    EXPECT_EQ(received.bytes, reference.bytes.substr(0, reference.bytes.size() / 2));
    EXPECT_EQ(leaving.connectionCount(), 1u) << "the job is not sent again in part";
    // What the spooler counts went into the connection before it was reset.
    EXPECT_GE(cut.sent, received.bytes.size());
    EXPECT_LT(cut.sent, reference.bytes.size());
}

}  // namespace
}  // namespace qivsprint
