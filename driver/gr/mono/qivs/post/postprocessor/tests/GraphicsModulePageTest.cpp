// A page an application prints through the stand-in engine and the graphics module, recorded as
// the display list the graphics module wrote, is read by the post-processor's page reading into
// its page list: the list holds the objects the records make, kind by kind, on a single sheet
// and in both cells of a 2-up sheet. Printed as a job, with its glyphs MMR-coded, with a dither
// file or with a colour profile the printer matches by, it leaves as QIVS bytes the reference
// decoder reads and draws.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "driver/gr/mono/qivs/displaylist/DisplayListDecoder.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_page.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/ReaderFixture.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/decoder/QivsPageRenderer.h"
#include "driver/gr/mono/qivs/post/postprocessor/zozezo.h"
#include "tools/qivsprint/PrintCommand.h"
#include "tools/sampleprinter/BuiltPackage.h"
#include "tools/sampleprinter/ColourData.h"

namespace {

using reader::Bytes;
using Kinds = std::map<int, size_t>;  // object id -> objects

const std::wstring kPrinter = L"Office 4536";

// The drawing data of the first page of a recorded display-list stream: the bodies of its
// drawing-data items between the page's start and end items.
Bytes firstPageData(const std::vector<uint8_t>& stream) {
    const DisplayList::DecodedStream decoded =
        DisplayList::DisplayListDecoder::decodeStream(stream);
    EXPECT_TRUE(decoded.ok()) << decoded.error;
    Bytes data;
    bool inPage = false;
    for (const DisplayList::DecodedItem& item : decoded.items) {
        if (item.type == 0xF1 && inPage)
            break;
        inPage = inPage || item.type == 0xF0;
        if (item.type == 0xF5 && inPage)
            data.insert(data.end(), stream.begin() + item.offset + 8,
                        stream.begin() + item.offset + 8 + item.length);
    }
    return data;
}

// The ids of the page-list objects the records make, in order: one each, keeping the record's
// id, but for a page start (an unclipping ResetClip), a page end and a comment (none), a
// character (the object of its sub-id), a string (one drawing character a glyph) and a stroke
// under XOR (the colour and raster operation it restores after it).
std::vector<int> objectsOf(const std::vector<DisplayList::DecodedRecord>& records) {
    std::vector<int> out;
    uint8_t rop = 0;
    for (const DisplayList::DecodedRecord& r : records) {
        const auto id = static_cast<uint8_t>(r.id);
        switch (id) {
            case 0x60:
                out.push_back(0x37);
                break;
            case 0x61:
            case 0x70:
                break;
            case 0x53:
                out.push_back(r.as<DisplayList::PutCharBitmapRecord>()->head.subId);
                break;
            case 0x55:
                out.insert(out.end(), r.as<DisplayList::PutStringExRecord>()->glyphs.size(), 0x53);
                break;
            case 0x11:
            case 0x12: {
                out.push_back(id);
                const int kind = r.as<DisplayList::PathRecord>()->head.flags & 7;
                if (rop == 0x66 && (kind == 0 || kind == 3 || kind == 4))
                    out.insert(out.end(), {0x30, 0x31});
                break;
            }
            default:
                if (const auto* set = r.as<DisplayList::IdlSetRop>())
                    rop = set->rop;
                out.push_back(id);
        }
    }
    return out;
}

Kinds kindsOf(const std::vector<int>& ids) {
    Kinds out;
    for (int id : ids)
        ++out[id];
    return out;
}

std::string describe(const Kinds& kinds) {
    std::ostringstream out;
    for (const auto& [id, n] : kinds)
        out << std::hex << id << std::dec << " x" << n << "  ";
    return out.str();
}

class GraphicsModulePageTest : public PostInstance {
  protected:
    void SetUp() override {
        PostInstance::SetUp();
        recordTestPage();
        a4PageSettings();
    }
    void TearDown() override {
        if (ctx_ && driver_is_valid(ctx_) && ctx_->page)
            drv_page_release(ctx_);
        PostInstance::TearDown();
    }

    // The built-in test page (text, lines, fills, clipping and an image) printed through the
    // graphics module into the recording post-processor.
    void recordTestPage() {
        const sampleprinter::PackageFiles files = sampleprinter::recordingPackageFiles();
        ASSERT_TRUE(sampleprinter::installSamplePackage(files, kPrinter)) << GetLastError();
        const qivsprint::PrintResult printed =
            qivsprint::printDocument(kPrinter, {}, qivsprint::Document{});
        ASSERT_TRUE(printed.printed) << printed.error;
        page_ = firstPageData(printed.stream);
        const DisplayList::DecodedRecords decoded =
            DisplayList::DisplayListDecoder::decodeRecords(page_);
        ASSERT_TRUE(decoded.ok()) << decoded.error;
        records_ = decoded.records;
        ASSERT_FALSE(records_.empty());
        ASSERT_EQ(records_.back().id, DisplayList::RecordId::PageEnd);
    }
    // Reads the page into the sheet's cells, in writes of the graphics module's piece size.
    void readInto(const std::vector<int32_t>& cells) {
        for (size_t n = 0; n < cells.size(); ++n)
            for (size_t at = 0; at < page_.size(); at += 4096) {
                const size_t length = std::min<size_t>(4096, page_.size() - at);
                ASSERT_EQ(ZOZEzoWrite(ctx_, static_cast<int32_t>(n + 1), cells[n], geometry(),
                                      page_.data() + at, length),
                          1)
                    << "page " << n + 1 << " at " << at << "\n"
                    << log();
            }
    }
    // The sheet's page list holds, page after page, the objects of the page's records.
    void expectObjectsOfTheRecords(size_t pages) {
        const std::vector<Bytes> objects = reader::pageObjects(ctx_->sdl_head);
        std::vector<int> read, expected;
        for (const Bytes& o : objects)
            read.push_back(o[0]);
        for (size_t n = 0; n < pages; ++n) {
            const std::vector<int> one = objectsOf(records_);
            expected.insert(expected.end(), one.begin(), one.end());
        }
        EXPECT_EQ(kindsOf(read), kindsOf(expected))
            << "read:     " << describe(kindsOf(read))
            << "\nrecorded: " << describe(kindsOf(expected));
        EXPECT_EQ(read, expected) << "the objects in the order of their records";
        EXPECT_EQ(ctx_->dev->sdl_count, objects.size()) << "the record count of the sheet";
    }

    // The page printed as a job of its own, drawn from the QIVS bytes by the reference decoder;
    // the sub-commands of its character registrations are collected, and duringJob is called
    // once the job has started.
    QivsStream::PagePicture printedPage(std::set<int64_t>& registrations,
                                        const std::function<void()>& duringJob = {},
                                        std::vector<QivsStream::Command>* sent = nullptr) {
        printer_.writes.clear();
        enable();
        EXPECT_TRUE(startJob());
        if (duringJob)
            duringJob();
        EXPECT_TRUE(startPage());
        readInto({0});
        EXPECT_EQ(ZOZEzoPageEnd(ctx_), 1);
        EXPECT_EQ(ZOZEzoJobEnd(ctx_), 1);
        ZOZEzoDisable(ctx_);
        ctx_ = nullptr;
        const QivsStream::DecodedStream stream = QivsStream::decodeStream(printer_.bytes());
        EXPECT_TRUE(stream.ok()) << stream.error << " at " << stream.errorOffset;
        const std::vector<QivsStream::Command> commands = stream.commands();
        if (sent)
            *sent = commands;
        for (const QivsStream::Command& c : commands)
            if (c.opcode == QivsStream::Op::kCharControl && !c.characters.empty())
                registrations.insert(c.args.at(0));
        QivsStream::RenderedJob job = QivsStream::renderPages(commands);
        EXPECT_TRUE(job.ok()) << job.error;
        EXPECT_EQ(job.pages.size(), 1u);
        return job.pages.empty() ? QivsStream::PagePicture() : std::move(job.pages[0]);
    }

    Bytes page_;
    std::vector<DisplayList::DecodedRecord> records_;
};

TEST_F(GraphicsModulePageTest, APrintedPageIsReadIntoTheObjectsOfItsRecords) {
    enable();
    ASSERT_TRUE(startJob());
    ASSERT_TRUE(startPage());
    readInto({0});
    EXPECT_EQ(ctx_->cells_placed, 1);
    expectObjectsOfTheRecords(1);
    EXPECT_EQ(ZOZEzoPageEnd(ctx_), 1);
}

TEST_F(GraphicsModulePageTest, BothPagesOfATwoUpSheetAreReadIntoTheObjectsOfTheirRecords) {
    settings_.NUPPARAM.NUP = 2;
    // A portrait page on a 2-up portrait sheet is turned into its cell, as the edit module's
    // layout of the sheet says.
    geometry_.rotation = global_.sheetRotation = 90;
    enable();
    ASSERT_TRUE(startJob());
    ASSERT_TRUE(startPage());
    ASSERT_EQ(ctx_->cell_count, 2);
    readInto({0, 1});
    EXPECT_EQ(ctx_->cells_placed, 2);
    EXPECT_EQ(ctx_->dispatch->rotation, 90);
    expectObjectsOfTheRecords(2);
    EXPECT_EQ(ZOZEzoPageEnd(ctx_), 1);
}

// The job's glyphs registered MMR-coded (sub-command 0x08) draw the same page as the glyphs in
// plain rows.
TEST_F(GraphicsModulePageTest, GlyphsRegisteredMmrCodedDrawThePageTheirPlainRowsDraw) {
    std::set<int64_t> plainRows, coded;
    const QivsStream::PagePicture plain = printedPage(plainRows);
    settings_.CHARCOMPRESSION = 1;  // AUTO
    global_.CHARCOMPRESSIONENABLE = QIJL_ON;
    const QivsStream::PagePicture mmr = printedPage(coded);
    ASSERT_FALSE(plainRows.empty()) << "the page registers glyphs";
    EXPECT_EQ(plainRows.count(0x08), 0u);
    EXPECT_EQ(coded.count(0x08), 1u);
    ASSERT_GT(plain.width, 0);
    EXPECT_EQ(mmr.width, plain.width);
    EXPECT_EQ(mmr.height, plain.height);
    EXPECT_TRUE(mmr.bits == plain.bits) << "the pages differ";
    EXPECT_GT(plain.markedIn(0, 0, plain.width, plain.height), 0u);
}

// The sample package's colour files at C:\, by name.
std::map<std::wstring, std::string> writeColourFiles() {
    std::map<std::wstring, std::string> files;
    for (const auto& f : sampleprinter::buildColourData()) {
        platform::testing::writeFile(platform::hostPath(L"C:\\" + f.first), f.second);
        files[f.first] = f.second;
    }
    return files;
}

// A job naming the sample package's dither file loads its tables and prints the page whole.
TEST_F(GraphicsModulePageTest, AJobWithTheSampleDitherFilePrintsWithItsTables) {
    writeColourFiles();
    copy(settings_.DITHERFILE, "C:\\qivsdither.dat");
    std::set<int64_t> registrations;
    int16_t tables = 0;
    const QivsStream::PagePicture page =
        printedPage(registrations, [&] { tables = ctx_->dev->dither_count; });
    EXPECT_EQ(tables, 6);
    EXPECT_GT(page.markedIn(0, 0, page.width, page.height), 0u);
}

// A colour job whose printer matches the image colours with the sample image profile sends the
// profile before its first page, and the page prints whole.
TEST_F(GraphicsModulePageTest, AJobWithTheSampleImageProfileSendsItBeforeThePage) {
    const std::map<std::wstring, std::string> files = writeColourFiles();
    settings_.COLORSELECT = 1;
    settings_.CMMEMULATE = 2;      // the printer matches
    settings_.ICMPARAM.ICM20 = 1;  // not the system
    ICM& image = settings_.ICMPARAM.objects[kQijlImage];
    image.CMMOBJ = 11;  // the job's own profile, number 33
    copy(image.COLORPROFILE, "C:\\qivsimage.icc");
    std::set<int64_t> registrations;
    std::vector<QivsStream::Command> sent;
    const QivsStream::PagePicture page = printedPage(registrations, {}, &sent);
    const std::string& file = files.at(L"qivsimage.icc");
    const Bytes profile(file.begin(), file.end());
    size_t defined = 0, firstPage = sent.size();
    for (size_t i = 0; i < sent.size(); ++i) {
        const QivsStream::Command& c = sent[i];
        if (c.opcode == QivsStream::Op::kPageStart && firstPage == sent.size())
            firstPage = i;
        if (c.opcode != QivsStream::Op::kDefineProfile)
            continue;
        ++defined;
        EXPECT_LT(i, firstPage) << "before the first page";
        EXPECT_EQ(c.args.at(0), 33);
        ASSERT_EQ(c.data.size(), profile.size());
        EXPECT_TRUE(std::equal(c.data.begin() + 4, c.data.end(), profile.begin() + 4))
            << "the profile's bytes after its size";
    }
    EXPECT_EQ(defined, 1u);
    EXPECT_GT(page.markedIn(0, 0, page.width, page.height), 0u);
}

}  // namespace
