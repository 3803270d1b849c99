// Stream data an application sends with the pass-through escape, through the stand-in engine
// to the recording post-processor: only a job with the preview marker takes it, items arrive
// whole whatever the pieces, and lengths an application gets wrong fail the call alone.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "driver/gr/mono/qivs/pre/tests/CapturedJob.h"
#include "platform/testing/Machine.h"
#include "platform/testing/TempRoot.h"

namespace graphics_test {
namespace {

std::string readOrEmpty(const wchar_t* path) {
    return platform::testing::readFile(platform::hostPath(path));
}

std::string header(unsigned char type, uint32_t length) {
    return std::string{static_cast<char>(type),
                       0,
                       0,
                       0,
                       static_cast<char>(length & 0xFF),
                       static_cast<char>((length >> 8) & 0xFF),
                       static_cast<char>((length >> 16) & 0xFF),
                       static_cast<char>(length >> 24)};
}

std::string item(unsigned char type, const std::string& body) {
    return header(type, static_cast<uint32_t>(body.size())) + body;
}

// The escape's input: the leading zero word, then the stream bytes.
std::string input(const std::string& stream) {
    return std::string(2, '\0') + stream;
}

class PassThroughJob : public CapturedJob {
  protected:
    // A document with its first page open, with or without the preview marker.
    void openPage(bool previewMarker) {
        std::vector<BYTE> bytes = sampleDevmode(9, DMORIENT_PORTRAIT, 600);
        if (previewMarker) {
            auto* dm = reinterpret_cast<DEVMODEW*>(bytes.data());
            dm->dmReserved1 = 0x50726576;
            dm->dmReserved2 = 0x69657732;
        }
        dc_ = CreateDCW(nullptr, kPrinterName.c_str(), nullptr,
                        reinterpret_cast<const DEVMODEW*>(bytes.data()));
        ASSERT_NE(dc_, nullptr) << GetLastError();
        DOCINFOW info{sizeof(DOCINFOW), L"preview", nullptr, nullptr, 0};
        ASSERT_GT(StartDocW(dc_, &info), 0) << GetLastError();
        ASSERT_GT(StartPage(dc_), 0) << GetLastError();
        jobText_ = written();  // the render hook's job text, written at every job's first page
    }
    int passThrough(const std::string& bytes) {
        return ExtEscape(dc_, PASSTHROUGH, static_cast<int>(bytes.size()), bytes.data(), 0,
                         nullptr);
    }
    int supported(WORD escape) {
        return ExtEscape(dc_, QUERYESCSUPPORT, sizeof(escape), reinterpret_cast<LPCSTR>(&escape), 0,
                         nullptr);
    }
    // What reached the post-processor since the last call.
    std::string written() {
        const std::string all = readOrEmpty(L"C:\\spoolcapture.bin");
        const std::string fresh = all.substr(std::min(seen_, all.size()));
        seen_ = all.size();
        return fresh;
    }

    size_t seen_ = 0;
    std::string jobText_;
};

TEST_F(PassThroughJob, APreviewJobHandsTheApplicationsPageStartOn) {
    openPage(true);
    EXPECT_EQ(supported(PASSTHROUGH), 1);
    ASSERT_FALSE(jobText_.empty());
    EXPECT_EQ(static_cast<unsigned char>(jobText_[0]), 0xF3) << "only the job text";
    EXPECT_EQ(written(), "") << "the driver writes no page items of its own";
    EXPECT_EQ(passThrough(std::string("\0\0\xF0\0\0\0\0\0\0\0", 10)), 8);
    EXPECT_EQ(written(), item(0xF0, ""));
    const std::string log = readOrEmpty(L"C:\\spoolcapture.log");
    EXPECT_NE(log.find("StartPage\nWrite 8\n"), std::string::npos) << log;
}

TEST_F(PassThroughJob, AnOrdinaryJobRefusesStreamData) {
    openPage(false);
    written();
    EXPECT_EQ(supported(PASSTHROUGH), 0);
    EXPECT_EQ(passThrough(input(item(0xF0, ""))), 0);
    EXPECT_EQ(written(), "");
}

// Every cut of a page's items into two calls gives the same stream; each call answers the
// stream bytes it carried.
TEST_F(PassThroughJob, ItemsArriveWholeWhereverTheCallsCutThem) {
    openPage(true);
    const std::string stream = item(0xF4, "@PJL SET COPIES = 2\r\n") + item(0xF3, "job text") +
                               item(0xF5, std::string(20, 'd')) + item(0xF1, "");
    const std::string expected =
        item(0xF4, "@PJL SET COPIES = 2\r\n") + item(0xF5, std::string(20, 'd')) + item(0xF1, "");
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        const std::string first = stream.substr(0, cut), rest = stream.substr(cut);
        EXPECT_EQ(passThrough(input(first)), static_cast<int>(first.size())) << "cut " << cut;
        EXPECT_EQ(passThrough(input(rest)), static_cast<int>(rest.size())) << "cut " << cut;
        EXPECT_EQ(written(), expected) << "cut " << cut;
    }
}

TEST_F(PassThroughJob, WrongLengthsFailTheCallAndTheNextItemStartsAfresh) {
    openPage(true);
    const std::string pageEnd = item(0xF1, "");
    struct Case {
        const char* what;
        std::string bytes;  // the escape's whole input
        int answer;
        std::string stream;  // what this call writes
    } cases[] = {
        {"no lead word", "", 0, ""},
        {"half a lead word", std::string(1, '\0'), 0, ""},
        {"lead word only", input(""), 0, ""},
        {"non-zero lead word", "\x01" + std::string(1, '\0') + pageEnd, 0, ""},
        {"body beyond the limit", input(header(0xF5, 16u * 1024 * 1024 + 1) + "x"), 0, ""},
        {"body of 4 GiB", input(header(0xF5, 0xFFFFFFFF)), 0, ""},
        // The bytes past a short length are read as the next item (job text: dropped).
        {"length shorter than the body", input(header(0xF4, 2) + "ab" + item(0xF3, "z")), 19,
         item(0xF4, "ab")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExtEscape(dc_, PASSTHROUGH, static_cast<int>(c.bytes.size()), c.bytes.data(), 0,
                            nullptr),
                  c.answer)
            << c.what;
        EXPECT_EQ(written(), c.stream) << c.what;
        EXPECT_EQ(passThrough(input(pageEnd)), 8) << c.what;
        EXPECT_EQ(written(), pageEnd) << c.what;
    }
}

// A body announced longer than sent waits for the rest; a page end cannot cut it short.
TEST_F(PassThroughJob, ABodyLongerThanSentWaitsForItsBytes) {
    openPage(true);
    EXPECT_EQ(passThrough(input(header(0xF5, 16) + "abcd")), 12);
    EXPECT_EQ(passThrough(input(item(0xF1, ""))), 8);
    EXPECT_EQ(written(), "") << "the page end's bytes are body bytes";
    EXPECT_EQ(passThrough(input("wxyz")), 4);
    EXPECT_EQ(written(), header(0xF5, 16) + "abcd" + item(0xF1, "") + "wxyz");
}

TEST_F(PassThroughJob, AFailedWriteFailsTheEscapeAndTheNextPage) {
    openPage(true);
    // The job text took the first two writes.
    platform::testing::writeFile(platform::hostPath(L"C:\\spoolcapture.ini"), "short=3\n");
    EXPECT_EQ(passThrough(input(item(0xF4, "text"))), 0);
    EXPECT_LE(EndPage(dc_), 0) << "nothing is sent after a failed write";
    EXPECT_LE(StartPage(dc_), 0) << "the write failure stays with the job";
}

// After the first page the page's own records go first: the application's items follow them.
TEST_F(PassThroughJob, LaterPagesFlushTheirRecordsBeforeTheApplicationsItems) {
    openPage(true);
    ASSERT_EQ(passThrough(input(item(0xF0, ""))), 8);
    ASSERT_EQ(passThrough(input(item(0xF1, ""))), 8);
    ASSERT_GT(EndPage(dc_), 0);
    written();
    ASSERT_GT(StartPage(dc_), 0);
    EXPECT_EQ(written(), "") << "records wait in the buffer";
    ASSERT_EQ(passThrough(input(item(0xF0, ""))), 8);
    const std::string got = written();
    ASSERT_GT(got.size(), 16u);
    EXPECT_EQ(static_cast<unsigned char>(got[0]), 0xF5);
    EXPECT_EQ(static_cast<unsigned char>(got[8]), 0x60) << "the page start record";
    EXPECT_EQ(got.substr(got.size() - 8), item(0xF0, ""));
}

}  // namespace
}  // namespace graphics_test
