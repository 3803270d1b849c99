// Seeds from what the graphics module records: the display-list streams of the built-in test
// page and the three benchmark pages (text, vector, image), each printed as a job of one page
// through the stand-in engine on the sample printer. The page reader's seeds are their drawing
// data, each behind the reader harness's two bytes (rotation, write size).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fuzz {

struct RecordedJob {
    std::string name;
    std::vector<uint8_t> stream;
};

// The four jobs; none when the sample printer cannot be installed or a page did not print.
std::vector<RecordedJob> recordedJobs();

// The drawing data of a stream's first page: its drawing-data items' bodies, joined.
std::vector<uint8_t> firstPageData(const std::vector<uint8_t>& stream);

// The bodies of a stream's items of one type (0xF3 job text, 0xF4 page text, ...).
std::vector<std::string> itemBodies(const std::vector<uint8_t>& stream, uint8_t type);

// (name, bytes) of each page-reader seed.
std::vector<std::pair<std::string, std::string>> pageReaderSeeds(
    const std::vector<RecordedJob>& jobs);

}  // namespace fuzz
