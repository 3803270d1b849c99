// A job of the sample printer through the stand-in engine, handed over to the recording
// post-processor: the order of its calls, the items of a page, the piece size and a failed
// write.
#include <algorithm>
#include <cstring>
#include <cwchar>
#include <sstream>
#include <string>
#include <vector>

#include "driver/gr/mono/qivs/displaylist/DisplayListDecoder.h"
#include "driver/gr/mono/qivs/pre/tests/GraphicsMachine.h"
#include "platform/testing/Machine.h"
#include "platform/testing/TempRoot.h"

namespace graphics_test {
namespace {

std::wstring fixture(const std::string& file) {
    std::string linux = std::string(QIVS_GR_FIXTURES) + "/" + file;
    std::replace(linux.begin(), linux.end(), '/', '\\');
    return L"Z:" + std::wstring(linux.begin(), linux.end());
}

std::string readOrEmpty(const wchar_t* path) {
    return platform::testing::readFile(platform::hostPath(path));
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

std::string item(unsigned char type, const std::string& body) {
    const auto n = static_cast<uint32_t>(body.size());
    std::string head{static_cast<char>(type),
                     0,
                     0,
                     0,
                     static_cast<char>(n & 0xFF),
                     static_cast<char>((n >> 8) & 0xFF),
                     static_cast<char>((n >> 16) & 0xFF),
                     static_cast<char>(n >> 24)};
    return head + body;
}

class DocumentFlow : public GraphicsMachine {
  protected:
    void SetUp() override {
        GraphicsMachine::SetUp();
        useModule("spoolcapture.dll");
    }
    void TearDown() override {
        if (dc_)
            DeleteDC(dc_);
        GraphicsMachine::TearDown();
    }
    void useModule(const char* file) {
        const std::wstring name(file, file + std::strlen(file));
        ASSERT_TRUE(CopyFileW(fixture(file).c_str(), (driverFolder() + name).c_str(), FALSE));
        setGraphicsCore(name.c_str());
    }
    static void setGraphicsCore(const wchar_t* name) {
        ASSERT_TRUE(WritePrivateProfileStringW(L"gr_scope", L"GraphicsCore_DllName", name,
                                               (driverFolder() + L"qivscl.ini").c_str()));
    }
    static void writeFaults(const char* ini) {
        platform::testing::writeFile(platform::hostPath(L"C:\\spoolcapture.ini"), ini);
    }
    int startDoc(bool previewMarker = false) {
        std::vector<BYTE> bytes = sampleDevmode(9, DMORIENT_PORTRAIT, 600);
        if (previewMarker) {
            auto* dm = reinterpret_cast<DEVMODEW*>(bytes.data());
            dm->dmReserved1 = 0x50726576;
            dm->dmReserved2 = 0x69657732;
        }
        dc_ = CreateDCW(nullptr, kPrinterName.c_str(), nullptr,
                        reinterpret_cast<const DEVMODEW*>(bytes.data()));
        EXPECT_NE(dc_, nullptr) << GetLastError();
        DOCINFOW info{sizeof(DOCINFOW), L"report", nullptr, nullptr, 0};
        return StartDocW(dc_, &info);
    }
    // The log without the job id of the first line.
    static std::vector<std::string> calls() {
        std::vector<std::string> out = lines(readOrEmpty(L"C:\\spoolcapture.log"));
        if (!out.empty())
            out.front() = out.front().substr(0, out.front().find(' '));
        return out;
    }

    HDC dc_ = nullptr;
};

TEST_F(DocumentFlow, AnEmptyPageReachesThePostProcessorInOrder) {
    ASSERT_GT(startDoc(), 0) << GetLastError();
    ASSERT_GT(StartPage(dc_), 0) << GetLastError();
    ASSERT_GT(EndPage(dc_), 0) << GetLastError();
    ASSERT_GT(EndDoc(dc_), 0) << GetLastError();
    EXPECT_EQ(calls(),
              (std::vector<std::string>{"StartDocEx", "StartPage", "Write 8", "EndPage", "Write 8",
                                        "Write 20", "Write 8", "EndDoc", "Close"}));
    const std::string bin = readOrEmpty(L"C:\\spoolcapture.bin");
    ASSERT_EQ(bin.size(), 44u);
    EXPECT_EQ(bin.substr(0, 8), item(0xF0, ""));
    EXPECT_EQ(bin.substr(8, 8), item(0xF5, std::string(20, '\0')).substr(0, 8));
    EXPECT_EQ(static_cast<unsigned char>(bin[16]), 0x60) << "page start record";
    EXPECT_EQ(static_cast<unsigned char>(bin[32]), 0x61) << "page end record";
    EXPECT_EQ(bin.substr(36), item(0xF1, ""));
}

// The ids of the page's drawing records, in order, with the paint kind of the shape records.
std::vector<std::string> recordsOf(const std::string& bin) {
    using namespace DisplayList;
    const std::vector<uint8_t> bytes(bin.begin(), bin.end());
    const DecodedStream stream = DisplayListDecoder::decodeStream(bytes);
    EXPECT_TRUE(stream.ok()) << stream.error;
    std::vector<std::string> out;
    for (const DecodedItem& item : stream.items) {
        for (const DecodedRecord& record : item.records) {
            std::string name = recordName(static_cast<uint8_t>(record.id));
            if (const auto* path = record.as<PathRecord>())
                name += " " + std::to_string(path->head.flags & kPaintKindMask);
            if (const auto* rect = record.as<RectRecord>())
                name += " " + std::to_string(rect->head.kind & kPaintKindMask);
            out.push_back(name);
        }
    }
    return out;
}

bool inOrder(const std::vector<std::string>& records, const std::vector<std::string>& wanted) {
    auto at = records.begin();
    for (const std::string& name : wanted) {
        at = std::find(at, records.end(), name);
        if (at == records.end())
            return false;
        ++at;
    }
    return true;
}

TEST_F(DocumentFlow, AnApplicationsDrawingReachesTheStreamAsRecordsInOrder) {
    ASSERT_GT(startDoc(), 0) << GetLastError();
    ASSERT_GT(StartPage(dc_), 0);
    MoveToEx(dc_, 100, 100, nullptr);
    LineTo(dc_, 2000, 300);

    const POINT curve[] = {{300, 600}, {900, 400}, {1500, 1400}, {300, 1600}};
    BeginPath(dc_);
    PolyBezier(dc_, curve, 4);
    CloseFigure(dc_);
    EndPath(dc_);
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 0));
    HGDIOBJ oldBrush = SelectObject(dc_, brush);
    ASSERT_TRUE(FillPath(dc_));

    HPEN dashed = CreatePen(PS_DASH, 1, RGB(0, 0, 0));
    HGDIOBJ oldPen = SelectObject(dc_, dashed);
    SelectObject(dc_, GetStockObject(NULL_BRUSH));
    ASSERT_TRUE(Rectangle(dc_, 200, 2000, 1800, 3000));

    IntersectClipRect(dc_, 0, 0, 1000, 1000);
    SelectObject(dc_, GetStockObject(BLACK_PEN));
    MoveToEx(dc_, 0, 0, nullptr);
    LineTo(dc_, 3000, 3000);
    SelectObject(dc_, oldPen);
    SelectObject(dc_, oldBrush);
    DeleteObject(dashed);
    DeleteObject(brush);
    ASSERT_GT(EndPage(dc_), 0);
    ASSERT_GT(EndDoc(dc_), 0);

    const std::vector<std::string> records = recordsOf(readOrEmpty(L"C:\\spoolcapture.bin"));
    std::string seen;
    for (const std::string& name : records)
        seen += name + "; ";
    // The line, the filled curve, the dashed rectangle, then the clip before the clipped line.
    EXPECT_TRUE(inOrder(records, {"PageStart", "PolyLine 0", "PolyBezier 1", "SetLineStyle",
                                  "PolyLine 0", "Rect 5", "PolyLine 0", "PageEnd"}))
        << seen;
}

TEST_F(DocumentFlow, WithoutStartDocExThePlainStartIsCalled) {
    useModule("spoolcapture_plain.dll");
    ASSERT_GT(startDoc(), 0) << GetLastError();
    ASSERT_GT(EndDoc(dc_), 0);
    EXPECT_EQ(calls(), (std::vector<std::string>{"StartDoc", "EndDoc", "Close"}));
}

TEST_F(DocumentFlow, WithoutAPostProcessorTheDocumentCannotStart) {
    const wchar_t* names[] = {L"", L"missing.dll"};
    for (const wchar_t* name : names) {
        setGraphicsCore(name);
        EXPECT_LE(startDoc(), 0) << "GraphicsCore_DllName \""
                                 << std::string(name, name + wcslen(name)) << "\"";
        DeleteDC(dc_);
        dc_ = nullptr;
    }
}

TEST_F(DocumentFlow, ABigPageTravelsInPiecesOfAtMost4096Bytes) {
    ASSERT_GT(startDoc(), 0) << GetLastError();
    ASSERT_GT(StartPage(dc_), 0);
    for (int i = 0; i < 400; ++i) {
        MoveToEx(dc_, 10 + i, 10, nullptr);
        LineTo(dc_, 4000 - i, 6000 - 3 * i);
    }
    ASSERT_GT(EndPage(dc_), 0);
    ASSERT_GT(EndDoc(dc_), 0);
    size_t total = 0;
    for (const std::string& call : calls()) {
        if (call.rfind("Write ", 0) != 0)
            continue;
        const size_t n = std::stoul(call.substr(6));
        EXPECT_LE(n, 4096u) << call;
        total += n;
    }
    EXPECT_GT(total, 4096u) << "the drawing data reached the post-processor";
}

// After a reset between pages the new PDEV goes on with the same post-processor document and
// ends it.
TEST_F(DocumentFlow, AResetInsideTheDocumentKeepsThePostProcessor) {
    ASSERT_GT(startDoc(), 0) << GetLastError();
    ASSERT_GT(StartPage(dc_), 0);
    ASSERT_GT(EndPage(dc_), 0);
    const std::vector<BYTE> a3 = sampleDevmode(8, DMORIENT_LANDSCAPE, 600);
    ASSERT_EQ(ResetDCW(dc_, reinterpret_cast<const DEVMODEW*>(a3.data())), dc_) << GetLastError();
    ASSERT_GT(StartPage(dc_), 0) << GetLastError();
    ASSERT_GT(EndPage(dc_), 0) << GetLastError();
    ASSERT_GT(EndDoc(dc_), 0) << GetLastError();
    const std::vector<std::string> page = {"StartPage", "Write 8",  "EndPage",
                                           "Write 8",   "Write 20", "Write 8"};
    std::vector<std::string> expected{"StartDocEx"};
    expected.insert(expected.end(), page.begin(), page.end());
    expected.insert(expected.end(), page.begin(), page.end());
    expected.insert(expected.end(), {"EndDoc", "Close"});
    EXPECT_EQ(calls(), expected);
}

// With the preview marker the application brings the page items itself, and the first page's
// own drawing data is dropped.
TEST_F(DocumentFlow, ThePreviewMarkerLeavesThePageItemsToTheApplication) {
    ASSERT_GT(startDoc(true), 0) << GetLastError();
    ASSERT_GT(StartPage(dc_), 0) << GetLastError();
    ASSERT_GT(EndPage(dc_), 0) << GetLastError();
    ASSERT_GT(EndDoc(dc_), 0) << GetLastError();
    EXPECT_EQ(calls(),
              (std::vector<std::string>{"StartDocEx", "StartPage", "EndPage", "EndDoc", "Close"}));
    EXPECT_EQ(readOrEmpty(L"C:\\spoolcapture.bin"), "");
}

// The second write of a page is the header of its drawing data.
TEST_F(DocumentFlow, AShortWriteFailsThePageAndTheNextPageStart) {
    writeFaults("short=2\n");
    ASSERT_GT(startDoc(), 0) << GetLastError();
    ASSERT_GT(StartPage(dc_), 0);
    EXPECT_LE(EndPage(dc_), 0) << "the drawing data was cut";
    EXPECT_LE(StartPage(dc_), 0) << "no page after a failed write";
    EndDoc(dc_);
    const std::vector<std::string> log = calls();
    EXPECT_EQ(std::count(log.begin(), log.end(), "Write 8"), 2)
        << "nothing written after the fault";
}

}  // namespace
}  // namespace graphics_test
