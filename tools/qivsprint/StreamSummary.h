// What a captured display-list stream holds, as the reference decoder reads it: its pages,
// its items and drawing records by kind, and its bytes; and where the decoder stopped when it
// could not read it whole.
#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace qivsprint {

struct StreamSummary {
    uint64_t bytes = 0;
    int pages = 0;                       // page-start items
    std::map<std::string, int> items;    // by item name
    std::map<std::string, int> records;  // by record name
    uint64_t drawingBytes = 0;           // of the drawing records
    std::string error;                   // the decoder's fault; empty when read whole

    static StreamSummary of(const std::vector<uint8_t>& stream);
    bool readWhole() const { return error.empty(); }
    int recordCount(const std::string& name) const;
};

// The summary as lines of text, and the drawing calls the job saw fail.
void printSummary(std::ostream& out, const StreamSummary& summary);
void printFailedCalls(std::ostream& out, const std::map<std::string, int>& failed);

}  // namespace qivsprint
