/*
 * Prints one document through a PrintJob and gathers what the job left. printPages picks the
 * drawing by the document's kind, and printJob puts it between startDocument and endDocument and
 * copies the job's counts into the result. The public overloads share that path and differ in
 * where the bytes come from: a file cleared beforehand, or a PortCapture.
 */
#include "tools/qivsprint/PrintCommand.h"

#include <string>

#include "common/foundation/StorageFileAccess.h"
#include "tools/qivsprint/DibImage.h"
#include "tools/qivsprint/TestPage.h"
#include "tools/qivsprint/TextDocument.h"

namespace qivsprint {

namespace {

// One page drawn by draw, between StartPage and EndPage.
template <typename Draw>
bool onePage(PrintJob& job, Draw draw) {
    if (!job.startPage())
        return false;
    // The result tells only whether the page started and ended; a failed StretchDIBits shows up in
    // job.failedCalls() instead.
    draw();
    return job.endPage();
}

bool printPages(PrintJob& job, const Document& document, std::string& error) {
    switch (document.kind) {
        case Document::Kind::kText:
            return TextDocument(std::string(document.content.begin(), document.content.end()))
                .print(job);
        case Document::Kind::kImage: {
            DibImage image;
            // Read before the page starts, so a bad file yields a document without pages, not a
            // blank page.
            if (!image.read(document.content)) {
                error = image.error();
                return false;
            }
            return onePage(job, [&] { image.drawScaled(job); });
        }
        case Document::Kind::kTestPage:
            return onePage(job, [&] { TestPage::draw(job); });
        case Document::Kind::kBenchPage: {
            // One object serves all the repeats. The first page that fails ends the loop; with
            // repeats at 0 nothing is drawn and the result is true.
            BenchPages pages;
            for (int i = 0; i < document.repeats; ++i)
                if (!onePage(job, [&] { pages.draw(job, document.benchPage); }))
                    return false;
            return true;
        }
    }
    return false;
}

}  // namespace

namespace {

// The job printed; what it left is the caller's to take.
PrintResult printJob(const std::wstring& printerName, const JobOptions& options,
                     const Document& document) {
    PrintResult result;
    DeleteFileW(L"C:\\spoolcapture.log");
    PrintJob job(printerName, options);
    if (!job.isReady()) {
        result.error = job.error();
        return result;
    }
    if (!job.startDocument(document.name)) {
        result.error = job.error();
        return result;
    }
    std::string error;
    const bool drawn = printPages(job, document, error);
    // Called even when drawing failed, so the document is closed here and not aborted by the
    // destructor.
    const bool ended = job.endDocument();
    result.printed = drawn && ended;
    // error is filled only by an image that could not be read; other failures take the job's own
    // reason.
    result.error = !error.empty() ? error : job.error();
    result.pages = job.pagesPrinted();
    result.failedCalls = job.failedCalls();
    return result;
}

}  // namespace

PrintResult printDocument(const std::wstring& printerName, const JobOptions& options,
                          const Document& document, bool readStream, const std::wstring& output) {
    // Without this, a job that wrote nothing would be reported with an earlier job's size and
    // bytes.
    DeleteFileW(output.c_str());
    // The PrintJob inside is destroyed on return, so its DC is gone before the file is looked at.
    PrintResult result = printJob(printerName, options, document);
    WIN32_FILE_ATTRIBUTE_DATA file{};
    if (GetFileAttributesExW(output.c_str(), GetFileExInfoStandard, &file))
        result.streamBytes = uint64_t{file.nFileSizeHigh} << 32 | file.nFileSizeLow;
    if (readStream)
        StorageFileAccess::readFile(output, result.stream);
    return result;
}

PrintResult printDocument(const std::wstring& printerName, const JobOptions& options,
                          const Document& document, PortCapture& port) {
    PrintResult result = printJob(printerName, options, document);
    port.take(&result.stream);
    result.streamBytes = result.stream.size();
    return result;
}

}  // namespace qivsprint
