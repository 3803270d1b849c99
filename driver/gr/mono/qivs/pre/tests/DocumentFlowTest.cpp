// A job of the sample printer through the stand-in engine, handed over to the recording
// post-processor: the order of its calls, the items of a page, the piece size and a failed
// write.
#include <algorithm>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/foundation/ProcCast.h"
#include "driver/gr/mono/qivs/displaylist/DisplayListDecoder.h"
#include "driver/gr/mono/qivs/pre/Pdev.h"
#include "driver/gr/mono/qivs/pre/tests/GraphicsMachine.h"
#include "platform/testing/Machine.h"
#include "platform/testing/TempRoot.h"

namespace graphics_test {
namespace {

std::string readOrEmpty(const wchar_t* path) {
    return platform::testing::readFile(platform::hostPath(path));
}

// getline drops the line feed and adds no empty entry for one at the end of the text, so the
// result has one entry for each logged call.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

class DocumentFlow : public GraphicsMachine {
  protected:
    void SetUp() override {
        GraphicsMachine::SetUp();
        useCapturingPostProcessor();
    }
    void TearDown() override {
        // A test that deletes the context itself sets dc_ to null, so that it is not deleted a
        // second time here.
        if (dc_)
            DeleteDC(dc_);
        GraphicsMachine::TearDown();
    }
    // The ini file tells the post-processor which write to cut or fail, or how to answer the
    // document's end. The tests write it before they start the document.
    static void writeFaults(const char* ini) {
        platform::testing::writeFile(platform::hostPath(L"C:\\spoolcapture.ini"), ini);
    }
    int startDoc(bool previewMarker = false) {
        std::vector<BYTE> bytes = sampleDevmode(9, DMORIENT_PORTRAIT, 600);
        if (previewMarker) {
            // The marker is put in place into the public part at the front of the buffer; the
            // settings behind it stay as they are.
            auto* dm = reinterpret_cast<DEVMODEW*>(bytes.data());
            dm->dmReserved1 = 0x50726576;
            dm->dmReserved2 = 0x69657732;
        }
        return startDoc(bytes);
    }
    // Returns what StartDocW returns: the job id, which is above zero, or zero or less on failure.
    // The popup tests need that id to store an answer for the job.
    int startDoc(const std::vector<BYTE>& bytes) {
        dc_ = CreateDCW(nullptr, kPrinterName.c_str(), nullptr,
                        reinterpret_cast<const DEVMODEW*>(bytes.data()));
        EXPECT_NE(dc_, nullptr) << GetLastError();
        // The document name comes back in the job text as JOBNAME.
        DOCINFOW info{sizeof(DOCINFOW), L"report", nullptr, nullptr, 0};
        return StartDocW(dc_, &info);
    }
    // The log without the job id of the first line.
    static std::vector<std::string> calls() {
        std::vector<std::string> out = lines(readOrEmpty(L"C:\\spoolcapture.log"));
        // "StartDocEx 31" becomes "StartDocEx", so that expected lists need not know the id. The
        // other lines are kept whole, because a write carries its byte count after the space. A
        // first line without a space is also kept whole, since find then returns npos.
        if (!out.empty())
            out.front() = out.front().substr(0, out.front().find(' '));
        return out;
    }

    // The calls, each write named by the item whose header it carries ("F0") or "body".
    static std::vector<std::string> timeline() {
        // Matches the log with the captured bytes: at is the number of bytes written before the
        // current call. A write that begins where a decoded item begins carries that item's header
        // and is named by its type byte; any other write is "body". An item of length 0 therefore
        // shows up as a header without a body after it.
        const std::string bin = readOrEmpty(L"C:\\spoolcapture.bin");
        std::vector<size_t> heads;
        for (const DisplayList::DecodedItem& item : decodedCapture().items)
            heads.push_back(item.offset);
        std::vector<std::string> out;
        size_t at = 0;
        for (const std::string& call : calls()) {
            // Searching backwards from position 0 can match only at the start, so this is a test
            // for the prefix.
            if (call.rfind("Write ", 0) != 0) {
                out.push_back(call);
                continue;
            }
            const bool head = std::find(heads.begin(), heads.end(), at) != heads.end();
            out.push_back(head && at < bin.size() ? hex(bin[at]) : "body");
            // "Write 20" moves at on by 20, to the start of the next write.
            at += std::stoul(call.substr(6));
        }
        return out;
    }
    static std::string hex(char byte) {
        static const char digits[] = "0123456789ABCDEF";
        // A plain char may be signed, and a byte such as 0xF3 would then be negative and index
        // outside the digits. As unsigned it gives 'F' for 15 and '3' for 3.
        const auto b = static_cast<unsigned char>(byte);
        return {digits[b >> 4], digits[b & 0xF]};
    }
    // "F3 F4 F0 ... " for the stream's items.
    static std::string itemTypes(const DisplayList::DecodedStream& stream) {
        // Each type is followed by a space, the last one too, so expected strings end in a space.
        std::string out;
        for (const DisplayList::DecodedItem& item : stream.items)
            out += hex(static_cast<char>(item.type)) + " ";
        return out;
    }
    static std::string textOf(const DisplayList::DecodedItem& item) {
        return std::string(item.body.begin(), item.body.end());
    }

    HDC dc_ = nullptr;
};

// The smallest whole job: it fixes both the order of calls and the contents of the items when
// nothing is drawn.
TEST_F(DocumentFlow, AnEmptyPageReachesThePostProcessorInOrder) {
    ASSERT_GT(startDoc(), 0) << GetLastError();
    ASSERT_GT(StartPage(dc_), 0) << GetLastError();
    ASSERT_GT(EndPage(dc_), 0) << GetLastError();
    ASSERT_GT(EndDoc(dc_), 0) << GetLastError();
    // The page start F0 is written while the page starts, but the drawing data F5 and the page end
    // F1 follow the EndPage call.
    EXPECT_EQ(timeline(),
              (std::vector<std::string>{"StartDocEx", "StartPage", "F3", "body", "F4", "body", "F0",
                                        "EndPage", "F5", "body", "F1", "EndDoc", "Close"}));
    const DisplayList::DecodedStream stream = decodedCapture();
    ASSERT_EQ(stream.items.size(), 5u);
    const DisplayList::DecodedItem& drawing = stream.items[3];
    // Even a page without drawing has a drawing item, with just its two framing records in it.
    EXPECT_EQ(drawing.length, 20u) << "a page start and a page end record";
    ASSERT_EQ(drawing.records.size(), 2u);
    EXPECT_EQ(static_cast<int>(drawing.records[0].id), 0x60);
    EXPECT_EQ(static_cast<int>(drawing.records[1].id), 0x61);
    // Items 2 and 4 are the page start and the page end, which consist of a header alone.
    for (size_t i : {2u, 4u})
        EXPECT_EQ(stream.items[i].length, 0u) << "item " << i;
}

// The render hook of the package writes the job's settings as job text once, before the first
// page, and the page's settings as page text before every page start.
TEST_F(DocumentFlow, TheRenderHookWritesJobTextOnceAndPageTextBeforeEveryPage) {
    ASSERT_GT(startDoc(), 0) << GetLastError();
    for (int page = 0; page < 3; ++page) {
        ASSERT_GT(StartPage(dc_), 0) << "page " << page << ": " << GetLastError();
        ASSERT_GT(EndPage(dc_), 0) << "page " << page;
    }
    ASSERT_GT(EndDoc(dc_), 0);
    const DisplayList::DecodedStream stream = decodedCapture();
    const std::string page = "F4 F0 F5 F1 ";
    // Three pages still give one F3 in front, while each page has its own F4.
    EXPECT_EQ(itemTypes(stream), "F3 " + page + page + page);
    const std::string jobText = textOf(stream.items[0]);
    // With the job selection from the page geometry: A4 at 600 dpi.
    for (const char* line :
         {"@PJL SET PAPER = A4\r\n", "@PJL SET JOBNAME = \"report\"\r\n",
          "@PJL SET DSTPAPERWIDTHDOT = 4961\r\n", "@PJL SET DSTPAPERLENGTHDOT = 7016\r\n",
          "@PJL SET DSTPAPERRESOLUTIONW = 600\r\n", "@PJL SET ICDCVER = \"02.00\"\r\n"})
        EXPECT_NE(jobText.find(line), std::string::npos) << line << " in\n" << jobText;
    const std::string pageText = textOf(stream.items[1]);
    for (const char* line :
         {"@PJL SET APLPAGESIZE = A4\r\n", "@PJL SET APLPAGELAYOUT = PORTRAIT\r\n",
          "@PJL SET SRCPAPERWIDTHDOT = 4961\r\n", "@PJL SET SRCPAPERLENGTHDOT = 7016\r\n",
          "@PJL SET SRCRESOLUTIONH = 600\r\n"})
        EXPECT_NE(pageText.find(line), std::string::npos) << line << " in\n" << pageText;
    EXPECT_EQ(pageText.find("JOBNAME"), std::string::npos) << "job settings stay in the job text";
}

// The ids of the page's drawing records, in order, with the paint kind of the shape records.
std::vector<std::string> recordsOf(const std::string& bin) {
    using namespace DisplayList;
    // The decoder takes unsigned bytes, so the file's chars are copied into a vector of uint8_t
    // first.
    const std::vector<uint8_t> bytes(bin.begin(), bin.end());
    const DecodedStream stream = DisplayListDecoder::decodeStream(bytes);
    EXPECT_TRUE(stream.ok()) << stream.error;
    std::vector<std::string> out;
    for (const DecodedItem& item : stream.items) {
        for (const DecodedRecord& record : item.records) {
            // Path and rectangle records get their paint kind as a suffix, as in "PolyLine 0" or
            // "Rect 5", with the other bits masked off. Other records keep the bare name, such as
            // "SetLineStyle".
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

// True when the wanted names occur in this order, with other records allowed between them. For
// records A, X, B the list A, B is found and the list B, A is not. An empty list is always found.
bool inOrder(const std::vector<std::string>& records, const std::vector<std::string>& wanted) {
    auto at = records.begin();
    for (const std::string& name : wanted) {
        at = std::find(at, records.end(), name);
        if (at == records.end())
            return false;
        // Steps past the match, so a name that is wanted twice needs two records.
        ++at;
    }
    return true;
}

TEST_F(DocumentFlow, AnApplicationsDrawingReachesTheStreamAsRecordsInOrder) {
    ASSERT_GT(startDoc(), 0) << GetLastError();
    ASSERT_GT(StartPage(dc_), 0);
    MoveToEx(dc_, 100, 100, nullptr);
    LineTo(dc_, 2000, 300);

    // Four points are one Bezier segment: a start, two control points and an end. CloseFigure then
    // joins the end to the start.
    const POINT curve[] = {{300, 600}, {900, 400}, {1500, 1400}, {300, 1600}};
    BeginPath(dc_);
    PolyBezier(dc_, curve, 4);
    CloseFigure(dc_);
    EndPath(dc_);
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 0));
    HGDIOBJ oldBrush = SelectObject(dc_, brush);
    // FillPath uses the path up, so the brush has to be selected before this call.
    ASSERT_TRUE(FillPath(dc_));

    HPEN dashed = CreatePen(PS_DASH, 1, RGB(0, 0, 0));
    HGDIOBJ oldPen = SelectObject(dc_, dashed);
    // Without a brush the rectangle has only its dashed outline, which the stream carries as a
    // line style and a polyline.
    SelectObject(dc_, GetStockObject(NULL_BRUSH));
    ASSERT_TRUE(Rectangle(dc_, 200, 2000, 1800, 3000));

    // The line drawn next runs to 3000, 3000 and so leaves the clip at 1000, 1000; the stream has
    // to carry the clip for it.
    IntersectClipRect(dc_, 0, 0, 1000, 1000);
    SelectObject(dc_, GetStockObject(BLACK_PEN));
    MoveToEx(dc_, 0, 0, nullptr);
    LineTo(dc_, 3000, 3000);
    // The context gets its first pen and brush back before the created ones are deleted, since a
    // GDI object must not be deleted while it is selected.
    SelectObject(dc_, oldPen);
    SelectObject(dc_, oldBrush);
    DeleteObject(dashed);
    DeleteObject(brush);
    ASSERT_GT(EndPage(dc_), 0);
    ASSERT_GT(EndDoc(dc_), 0);

    const std::vector<std::string> records = recordsOf(readOrEmpty(L"C:\\spoolcapture.bin"));
    // Joined only for the failure message, to show all records when the order is wrong.
    std::string seen;
    for (const std::string& name : records)
        seen += name + "; ";
    // The line, the filled curve, the dashed rectangle, then the clip before the clipped line.
    EXPECT_TRUE(inOrder(records, {"PageStart", "PolyLine 0", "PolyBezier 1", "SetLineStyle",
                                  "PolyLine 0", "Rect 5", "PolyLine 0", "PageEnd"}))
        << seen;
}

TEST_F(DocumentFlow, WithoutStartDocExThePlainStartIsCalled) {
    // Replaces the module chosen in SetUp before startDoc creates the device context.
    useCapturingPostProcessor("spoolcapture_plain.dll");
    ASSERT_GT(startDoc(), 0) << GetLastError();
    ASSERT_GT(EndDoc(dc_), 0);
    // No page was started, so there are no writes: the job text waits for the first page.
    EXPECT_EQ(calls(), (std::vector<std::string>{"StartDoc", "EndDoc", "Close"}));
}

TEST_F(DocumentFlow, WithoutAPostProcessorTheDocumentCannotStart) {
    const wchar_t* names[] = {L"", L"missing.dll"};
    for (const wchar_t* name : names) {
        setGraphicsCore(name);
        EXPECT_LE(startDoc(), 0) << "GraphicsCore_DllName \""
                                 << std::string(name, name + wcslen(name)) << "\"";
        // The context exists although the document did not start, so each round deletes its own
        // before the next startDoc overwrites dc_.
        DeleteDC(dc_);
        dc_ = nullptr;
    }
}

TEST_F(DocumentFlow, ABigPageTravelsInPiecesOfAtMost4096Bytes) {
    ASSERT_GT(startDoc(), 0) << GetLastError();
    ASSERT_GT(StartPage(dc_), 0);
    // Every line has its own end points: the first runs from 10, 10 to 4000, 6000 and the last
    // from 409, 10 to 3601, 4803.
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
        // The limit is checked on every write, so it covers headers and job and page text as well
        // as drawing data.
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
    // On success ResetDCW returns the handle it was given, so dc_ stays valid and TearDown has one
    // context to delete.
    ASSERT_EQ(ResetDCW(dc_, reinterpret_cast<const DEVMODEW*>(a3.data())), dc_) << GetLastError();
    ASSERT_GT(StartPage(dc_), 0) << GetLastError();
    ASSERT_GT(EndPage(dc_), 0) << GetLastError();
    ASSERT_GT(EndDoc(dc_), 0) << GetLastError();
    const std::vector<std::string> page = {"StartPage", "F4", "body", "F0",
                                           "EndPage",   "F5", "body", "F1"};
    // There is a single StartDocEx at the front and a single EndDoc at the end, although two PDEVs
    // take part.
    std::vector<std::string> expected{"StartDocEx"};
    for (int i = 0; i < 2; ++i) {
        expected.insert(expected.end(), page.begin(), page.end());
        // Puts the job text right behind each StartPage. Index 0 is StartDocEx and 1 the first
        // StartPage, so the first pair goes to 2. A page of 8 entries with its pair takes 10, so
        // the second goes to 12.
        expected.insert(expected.begin() + 2 + i * 10, {"F3", "body"});
    }
    expected.insert(expected.end(), {"EndDoc", "Close"});
    EXPECT_EQ(timeline(), expected) << "the new PDEV writes the job text again";
    const DisplayList::DecodedStream stream = decodedCapture();
    ASSERT_EQ(itemTypes(stream), "F3 F4 F0 F5 F1 F3 F4 F0 F5 F1 ");
    // Items 5 and 6 are the job text and page text written after the reset, and both must name the
    // new paper.
    EXPECT_NE(textOf(stream.items[5]).find("@PJL SET PAPER = A3\r\n"), std::string::npos)
        << textOf(stream.items[5]);
    EXPECT_NE(textOf(stream.items[6]).find("@PJL SET APLPAGESIZE = A3\r\n"), std::string::npos)
        << textOf(stream.items[6]);
}

// With the preview marker the application brings the page items itself (no page text, page
// start or page end), and the first page's own drawing data is dropped.
TEST_F(DocumentFlow, ThePreviewMarkerLeavesThePageItemsToTheApplication) {
    ASSERT_GT(startDoc(true), 0) << GetLastError();
    ASSERT_GT(StartPage(dc_), 0) << GetLastError();
    ASSERT_GT(EndPage(dc_), 0) << GetLastError();
    ASSERT_GT(EndDoc(dc_), 0) << GetLastError();
    // The stream has neither F4, F0 and F1 nor the drawing data F5, although StartPage and EndPage
    // still reach the post-processor.
    EXPECT_EQ(timeline(), (std::vector<std::string>{"StartDocEx", "StartPage", "F3", "body",
                                                    "EndPage", "EndDoc", "Close"}))
        << "only the job text is the driver's";
}

// With the job setting preview on (and no marker) the job's DEVMODE follows the job text.
TEST_F(DocumentFlow, APreviewJobSendsItsDevmodeAfterTheJobText) {
    std::vector<BYTE> devmode = sampleDevmode(9, DMORIENT_PORTRAIT, 600);
    setSettings(devmode, {{L"preview", L"on"}});
    ASSERT_GT(startDoc(devmode), 0) << GetLastError();
    for (int page = 0; page < 2; ++page) {
        ASSERT_GT(StartPage(dc_), 0) << "page " << page;
        ASSERT_GT(EndPage(dc_), 0) << "page " << page;
    }
    ASSERT_GT(EndDoc(dc_), 0);
    const DisplayList::DecodedStream stream = decodedCapture();
    // The DEVMODE item F7 comes once, between the job text and the first page text, and is not
    // repeated for the second page.
    EXPECT_EQ(itemTypes(stream), "F3 F7 F4 F0 F5 F1 F4 F0 F5 F1 ");
    ASSERT_GT(stream.items.size(), 1u);
    EXPECT_EQ(stream.items[1].length, 4840u);
}

// The writes of a first page: job text header and body, page text header and body, page
// start, drawing data header. A cut write fails the call that made it and every later page.
TEST_F(DocumentFlow, AShortWriteFailsItsCallAndTheNextPageStart) {
    // The write number counts from 1, so 2 is the body of the job text, 4 the body of the page
    // text and 6 the header of F5. The sixth write happens in EndPage, which is why StartPage
    // still succeeds in that row.
    struct Case {
        int write;
        bool startPageFails;
        const char* what;
    } cases[] = {
        {2, true, "the job text the render hook wrote"},
        {4, true, "the page text"},
        {6, false, "the header of the drawing data"},
    };
    for (const Case& c : cases) {
        writeFaults(("short=" + std::to_string(c.write) + "\n").c_str());
        ASSERT_GT(startDoc(), 0) << GetLastError();
        const bool started = StartPage(dc_) > 0;
        // EndPage is called even if StartPage failed, to show that it fails too.
        const bool ended = EndPage(dc_) > 0;
        EXPECT_EQ(started, !c.startPageFails) << c.what;
        EXPECT_FALSE(ended) << c.what;
        EXPECT_LE(StartPage(dc_), 0) << "no page after a failed write: " << c.what;
        EXPECT_LE(EndDoc(dc_), 0) << "the document did not print: " << c.what;
        const std::vector<std::string> log = calls();
        // The cut write is itself in the log, so the count equals its number exactly when no
        // further write was tried.
        EXPECT_EQ(
            std::count_if(log.begin(), log.end(),
                          [](const std::string& call) { return call.rfind("Write", 0) == 0; }),
            c.write)
            << "nothing written after " << c.what;
        DeleteDC(dc_);
        dc_ = nullptr;
        // The log and the captured bytes go away so that the next row counts its writes from zero.
        // The ini file is simply written anew.
        for (const wchar_t* file : {L"C:\\spoolcapture.log", L"C:\\spoolcapture.bin"})
            DeleteFileW(file);
    }
}

// A post-processor that reports at the document's end that the job did not print: the
// document is closed all the same, and the application learns of it.
TEST_F(DocumentFlow, APostProcessorRefusingTheDocumentEndFailsEndDoc) {
    writeFaults("enddoc=0\n");
    ASSERT_GT(startDoc(), 0) << GetLastError();
    ASSERT_GT(StartPage(dc_), 0);
    ASSERT_GT(EndPage(dc_), 0);
    EXPECT_LE(EndDoc(dc_), 0);
    const std::vector<std::string> log = calls();
    // The check below steps back two entries from the end, which needs a log of at least that
    // length.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(log.end() - 2, log.end()),
              (std::vector<std::string>{"EndDoc", "Close"}));
}

// The answer of the job's pop-up, as the printer interface module stores it for the job.
void storePopupResult(int jobId, DWORD result) {
    // The answer is stored under a value name made of the job id and the printer name, so job 7
    // has "popupresult_7::" followed by the printer. It can therefore be stored only once StartDoc
    // has returned the id. The tests do so before the first page. A failed ASSERT leaves this
    // function but not the test that called it.
    const std::wstring key = L"SOFTWARE\\VELMO\\JOBCODEv2\\" + kDriverName;
    const std::wstring name = L"popupresult_" + std::to_wstring(jobId) + L"::" + kPrinterName;
    HKEY hkey = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &hkey, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(hkey, name.c_str(), 0, REG_DWORD, reinterpret_cast<BYTE*>(&result),
                             sizeof(result)),
              ERROR_SUCCESS);
    RegCloseKey(hkey);
}

// A job the user cancelled in the pop-up: every call succeeds and the post-processor gets
// nothing after the document start; the document is closed without being ended.
TEST_F(DocumentFlow, APopupAnswerOfFalseSuppressesTheWholeJob) {
    // The document starts before the answer is known, so StartDocEx is already in the log when the
    // job is cancelled.
    const int job = startDoc();
    ASSERT_GT(job, 0) << GetLastError();
    storePopupResult(job, 0);
    for (int page = 0; page < 2; ++page) {
        EXPECT_GT(StartPage(dc_), 0) << "page " << page;
        // Drawing must report success as well, so that the application notices nothing.
        MoveToEx(dc_, 100, 100, nullptr);
        EXPECT_TRUE(LineTo(dc_, 2000, 300)) << "page " << page;
        EXPECT_GT(EndPage(dc_), 0) << "page " << page;
    }
    EXPECT_GT(EndDoc(dc_), 0);
    EXPECT_EQ(calls(), (std::vector<std::string>{"StartDocEx", "Close"}));
    EXPECT_EQ(readOrEmpty(L"C:\\spoolcapture.bin"), "");
}

TEST_F(DocumentFlow, APopupAnswerOfTrueLetsTheJobPrint) {
    const int job = startDoc();
    ASSERT_GT(job, 0) << GetLastError();
    storePopupResult(job, 1);
    ASSERT_GT(StartPage(dc_), 0);
    ASSERT_GT(EndPage(dc_), 0);
    ASSERT_GT(EndDoc(dc_), 0);
    // With an answer of 1 the stream is the same as for a job without any stored answer.
    EXPECT_EQ(itemTypes(decodedCapture()), "F3 F4 F0 F5 F1 ");
}

// The cancel belongs to its job: the next document on the same device context prints.
TEST_F(DocumentFlow, AfterACancelledJobTheNextDocumentPrints) {
    const int cancelled = startDoc();
    ASSERT_GT(cancelled, 0) << GetLastError();
    storePopupResult(cancelled, 0);
    ASSERT_GT(StartPage(dc_), 0);
    ASSERT_GT(EndPage(dc_), 0);
    ASSERT_GT(EndDoc(dc_), 0);
    DOCINFOW info{sizeof(DOCINFOW), L"report", nullptr, nullptr, 0};
    // The new document has an id of its own, and the 0 stored for the cancelled job must not be
    // applied to it.
    const int next = StartDocW(dc_, &info);
    ASSERT_GT(next, 0) << GetLastError();
    storePopupResult(next, 1);
    ASSERT_GT(StartPage(dc_), 0);
    ASSERT_GT(EndPage(dc_), 0);
    ASSERT_GT(EndDoc(dc_), 0);
    // The cancelled job wrote no bytes, so the capture holds the second document alone.
    EXPECT_EQ(itemTypes(decodedCapture()), "F3 F4 F0 F5 F1 ");
}

// A write failure belongs to its job too: the next document on the same device context prints.
TEST_F(DocumentFlow, AfterAFailedWriteTheNextDocumentPrints) {
    // The second write is the body of the job text, which is sent during the first StartPage.
    writeFaults("fail=2\n");
    ASSERT_GT(startDoc(), 0) << GetLastError();
    EXPECT_LE(StartPage(dc_), 0) << "the job text could not be written";
    // The results are ignored: these calls only bring the failed document to its end so that
    // another can start on the same context.
    EndPage(dc_);
    EndDoc(dc_);
    // Without the ini file the next writes are no longer made to fail, and with the log and bytes
    // gone the capture holds only the next document.
    for (const wchar_t* file :
         {L"C:\\spoolcapture.ini", L"C:\\spoolcapture.log", L"C:\\spoolcapture.bin"})
        DeleteFileW(file);
    DOCINFOW info{sizeof(DOCINFOW), L"report", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc_, &info), 0) << GetLastError();
    ASSERT_GT(StartPage(dc_), 0) << "the failure of the last job is forgotten";
    MoveToEx(dc_, 100, 100, nullptr);
    EXPECT_TRUE(LineTo(dc_, 2000, 300));
    ASSERT_GT(EndPage(dc_), 0);
    ASSERT_GT(EndDoc(dc_), 0);
    EXPECT_EQ(itemTypes(decodedCapture()), "F3 F4 F0 F5 F1 ");
}

// The DDI as the engine calls it, on a PDEV of the installed module.
class DirectPdev : public DocumentFlow {
  protected:
    // Does the engine's part by hand: asks the module for its function table, then enables a PDEV
    // for the sample printer. A failed ASSERT ends SetUp early, and TearDown still runs and
    // releases what was made up to then.
    void SetUp() override {
        DocumentFlow::SetUp();
        ASSERT_NE(loadModule(), nullptr) << GetLastError();
        DRVENABLEDATA data{};
        ASSERT_TRUE(entry<PFN_DrvEnableDriver>("DrvEnableDriver")(DDI_DRIVER_VERSION_NT5_01_SP1,
                                                                  sizeof(data), &data));
        // The table lists its functions in any order, each with its index, so they are sorted into
        // a map by that index.
        for (ULONG i = 0; i < data.c; ++i)
            functions_[data.pdrvfn[i].iFunc] = data.pdrvfn[i].pfn;
        // OpenPrinterW takes a pointer to writable text, so the name is copied out of the
        // constant.
        std::wstring name = kPrinterName;
        ASSERT_TRUE(OpenPrinterW(name.data(), &printer_, nullptr));
        devmode_ = sampleDevmode(9, DMORIENT_PORTRAIT, 600);
        GDIINFO gdiInfo{};
        DEVINFO devInfo{};
        // The handle is kept in the SURFOBJ, because the document and page functions get only a
        // surface and find their PDEV through its dhpdev. No real surface is created; the other
        // fields stay zero.
        so_.dhpdev = ddi<PFN_DrvEnablePDEV>(INDEX_DrvEnablePDEV)(
            reinterpret_cast<DEVMODEW*>(devmode_.data()), nullptr, 0, nullptr, sizeof(gdiInfo),
            &gdiInfo, sizeof(devInfo), &devInfo, nullptr, nullptr, printer_);
        ASSERT_NE(so_.dhpdev, nullptr);
    }
    void TearDown() override {
        // The PDEV was enabled with the printer handle, so it is disabled before that handle is
        // closed.
        if (so_.dhpdev)
            ddi<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)(so_.dhpdev);
        if (printer_)
            ClosePrinter(printer_);
        DocumentFlow::TearDown();
    }
    template <typename Fn>
    Fn ddi(ULONG index) {
        // An index the driver did not report would add an empty entry here, so callers must ask
        // only for functions that are in the table.
        return procCast<Fn>(functions_[index]);
    }
    BOOL startDoc(const wchar_t* name, DWORD jobId) {
        // DrvStartDoc takes writable text as well; the copy lives until the call has returned.
        std::wstring text = name;
        return ddi<PFN_DrvStartDoc>(INDEX_DrvStartDoc)(&so_, text.data(), jobId);
    }
    // Flags of 0 mean a normal end, not an aborted document.
    BOOL endDoc() { return ddi<PFN_DrvEndDoc>(INDEX_DrvEndDoc)(&so_, 0); }

    std::map<ULONG, PFN> functions_;
    HANDLE printer_ = nullptr;
    std::vector<BYTE> devmode_;
    SURFOBJ so_{};
};

// Three documents on one PDEV: the second passes 0 and must be reported under 31, and the third
// shows that a new id still replaces the old one.
TEST_F(DirectPdev, AJobIdOf0KeepsTheIdOfTheDocumentBefore) {
    ASSERT_TRUE(startDoc(L"first", 31));
    ASSERT_TRUE(endDoc());
    ASSERT_TRUE(startDoc(L"second", 0));
    ASSERT_TRUE(endDoc());
    ASSERT_TRUE(startDoc(L"third", 32));
    ASSERT_TRUE(endDoc());
    // The log is read directly, because calls() would cut the id off the first line.
    const std::vector<std::string> log = lines(readOrEmpty(L"C:\\spoolcapture.log"));
    std::vector<std::string> starts;
    std::copy_if(log.begin(), log.end(), std::back_inserter(starts),
                 [](const std::string& line) { return line.rfind("StartDocEx", 0) == 0; });
    EXPECT_EQ(starts,
              (std::vector<std::string>{"StartDocEx 31", "StartDocEx 31", "StartDocEx 32"}));
}

// The sample model is monochrome: its jobs learn it at their first page.
TEST_F(DirectPdev, TheFirstPageReadsTheModelsCapabilityValues) {
    // The handle is the PDEV's address, so this reference shows the fields as the calls below
    // change them.
    const PDEV& pdev = *reinterpret_cast<const PDEV*>(so_.dhpdev);
    ASSERT_TRUE(startDoc(L"doc", 40));
    // Still unread after the document start, which shows that the page start does the reading.
    EXPECT_FALSE(pdev.capsValuesRead);
    ASSERT_TRUE(ddi<PFN_DrvStartPage>(INDEX_DrvStartPage)(&so_));
    EXPECT_TRUE(pdev.capsValuesRead);
    EXPECT_FALSE(pdev.colorDevice);
    EXPECT_FALSE(pdev.keepPrintConditions) << "the model does not ask for it";
    ASSERT_TRUE(ddi<PFN_DrvSendPage>(INDEX_DrvSendPage)(&so_));
    ASSERT_TRUE(endDoc());
}

}  // namespace
}  // namespace graphics_test
