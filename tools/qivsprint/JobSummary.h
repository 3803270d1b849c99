// What a printer job holds, as the reference decoder reads it: its bytes, its job-language
// header, its QIVS commands by kind, its pages and their sizes, and each page drawn as a 1-bit
// picture when asked; and where the decoder or the drawing stopped when it could not follow the
// job to its end. The pages' structure is checked whether they are drawn or not.
#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/tests/decoder/QivsPageRenderer.h"

namespace qivsprint {

struct JobSummary {
    uint64_t bytes = 0;
    std::vector<std::string> header;  // the job-language lines, without their line ends
    std::map<std::string, int> commands;
    int bands = 0;
    std::vector<QivsStream::PageSize> pageSizes;  // every page, as its start command gives it
    std::vector<QivsStream::PagePicture> pages;   // when drawn
    std::vector<std::string> notDrawn;
    std::string error;  // the decoder's or the drawing's fault; empty when read whole

    static JobSummary of(const std::vector<uint8_t>& job, bool drawPages = true);
    bool readWhole() const { return error.empty(); }
};

void printJobSummary(std::ostream& out, const JobSummary& summary);
// The job's pages drawn and written as folder/page-N.png, each as it ends, so that one page
// picture is held at a time; the folder (and those above it) made when missing. The files
// written, or false with the reason.
bool writePages(const std::vector<uint8_t>& job, const std::string& folder,
                std::vector<std::string>* written, std::string* error);

}  // namespace qivsprint
