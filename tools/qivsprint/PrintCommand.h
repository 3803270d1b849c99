// One print command: a document printed on a printer of the stand-in machine through GDI,
// and what the job left: the printer job at its port, or the recording post-processor's stream.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/qivsprint/BenchPages.h"
#include "tools/qivsprint/PrintJob.h"
#include "tools/qivsprint/PrinterPort.h"

namespace qivsprint {

// Where the recording post-processor keeps the bytes of a job.
inline const std::wstring kCapturedStream = L"C:\\spoolcapture.bin";

struct Document {
    enum class Kind { kText, kImage, kTestPage, kBenchPage };
    Kind kind = Kind::kTestPage;
    std::vector<uint8_t> content;  // the text (UTF-8) or the BMP file
    BenchPages::Page benchPage = BenchPages::Page::kVector;
    int repeats = 1;  // pages of a benchmark page in the job
    std::wstring name = L"test page";
};

struct PrintResult {
    bool printed = false;
    std::string error;  // why it did not print
    int pages = 0;
    std::map<std::string, int> failedCalls;
    uint64_t streamBytes = 0;
    std::vector<uint8_t> stream;  // as captured, when asked for
};

// Prints the document as one job and takes what it left in output: the recording
// post-processor's capture, or the file of the printer's port. What an earlier job left there
// is removed first. Without readStream only its size is taken.
PrintResult printDocument(const std::wstring& printerName, const JobOptions& options,
                          const Document& document, bool readStream = true,
                          const std::wstring& output = kCapturedStream);
// The same, the job taken as the printer's port received it.
PrintResult printDocument(const std::wstring& printerName, const JobOptions& options,
                          const Document& document, PortCapture& port);

}  // namespace qivsprint
