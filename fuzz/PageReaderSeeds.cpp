/*
 * Prints four built-in documents, keeps their recorded streams and cuts page-reader seeds from
 * them. recordedJobs installs the sample package before it prints, since the printer must exist by
 * then. Its list goes to pageReaderSeeds, which reduces each stream with firstPageData and depends
 * on the order of the jobs. itemBodies decodes a stream separately and works on a stream from any
 * source.
 */
#include "fuzz/PageReaderSeeds.h"

#include <iostream>

#include "driver/gr/mono/qivs/displaylist/DisplayListDecoder.h"
#include "tools/qivsprint/PrintCommand.h"
#include "tools/sampleprinter/BuiltPackage.h"

namespace fuzz {

namespace {

using Bytes = std::vector<uint8_t>;
using qivsprint::BenchPages;

const std::wstring kPrinter = L"Office 4536";

}  // namespace

// Gives nothing when the stream does not decode. Items ahead of the first 0xF0 are skipped, and
// the first 0xF1 after it ends the search, so later pages add nothing.
Bytes firstPageData(const Bytes& stream) {
    const DisplayList::DecodedStream decoded =
        DisplayList::DisplayListDecoder::decodeStream(stream);
    Bytes data;
    if (!decoded.ok())
        return data;
    bool inPage = false;
    for (const DisplayList::DecodedItem& item : decoded.items) {
        if (item.type == 0xF1 && inPage)
            break;
        inPage = inPage || item.type == 0xF0;
        // A body starts 8 bytes past its item's offset: an item at offset 100 with length 20
        // yields bytes 108 to 127.
        if (item.type == 0xF5 && inPage)
            data.insert(data.end(), stream.begin() + item.offset + 8,
                        stream.begin() + item.offset + 8 + item.length);
    }
    return data;
}

namespace {

// The stream the graphics module records for the document; empty when it did not print.
Bytes recordedStream(const qivsprint::Document& document) {
    const qivsprint::PrintResult printed = qivsprint::printDocument(kPrinter, {}, document);
    if (!printed.printed) {
        std::cerr << "make_fuzz_seeds: a page did not print: " << printed.error << "\n";
        return {};
    }
    return printed.stream;
}

qivsprint::Document benchPage(BenchPages::Page page) {
    qivsprint::Document document;
    document.kind = qivsprint::Document::Kind::kBenchPage;
    document.benchPage = page;
    return document;
}

std::string seed(uint8_t rotation, uint8_t writeSize, const Bytes& page) {
    // The reader harness adds one to the second byte, so 6 means writes of 7 bytes and 255 means
    // writes of 256.
    std::string s = {char(rotation), char(writeSize)};
    s.append(page.begin(), page.end());
    return s;
}

}  // namespace

std::vector<RecordedJob> recordedJobs() {
    if (!sampleprinter::installSamplePackage(sampleprinter::recordingPackageFiles(), kPrinter)) {
        std::cerr << "make_fuzz_seeds: the sample package cannot be installed\n";
        return {};
    }
    std::vector<RecordedJob> jobs = {
        {"testpage", recordedStream(qivsprint::Document{})},
        {"text", recordedStream(benchPage(BenchPages::Page::kText))},
        {"vector", recordedStream(benchPage(BenchPages::Page::kVector))},
        {"image", recordedStream(benchPage(BenchPages::Page::kImage))},
    };
    for (const RecordedJob& job : jobs) {
        // One job without drawing data on its first page voids the whole list, so a caller gets
        // four usable jobs or none.
        if (firstPageData(job.stream).empty())
            return {};
    }
    return jobs;
}

// Pages are not tracked here: matching items are returned in stream order, wherever they lie.
std::vector<std::string> itemBodies(const std::vector<uint8_t>& stream, uint8_t type) {
    std::vector<std::string> bodies;
    const DisplayList::DecodedStream decoded =
        DisplayList::DisplayListDecoder::decodeStream(stream);
    for (const DisplayList::DecodedItem& item : decoded.items) {
        if (item.type == type)
            bodies.emplace_back(stream.begin() + item.offset + 8,
                                stream.begin() + item.offset + 8 + item.length);
    }
    return bodies;
}

std::vector<std::pair<std::string, std::string>> pageReaderSeeds(
    const std::vector<RecordedJob>& jobs) {
    std::vector<Bytes> pages;
    for (const RecordedJob& job : jobs)
        pages.push_back(firstPageData(job.stream));
    // Pages are picked by position below, so this order must match the list in recordedJobs. An
    // empty job list ends here.
    if (pages.size() != 4)
        return {};
    const Bytes &test = pages[0], &text = pages[1], &vector = pages[2], &image = pages[3];
    Bytes two = test;
    two.insert(two.end(), vector.begin(), vector.end());
    return {
        {"testpage_whole", seed(0, 255, test)},
        {"testpage_turned90_cut7", seed(1, 6, test)},
        {"text_turned270_cut64", seed(3, 63, text)},
        {"vector_turned180_cut100", seed(2, 99, vector)},
        {"image_whole", seed(0, 255, image)},
        {"testpage_then_vector_cut128", seed(0, 127, two)},
    };
}

}  // namespace fuzz
