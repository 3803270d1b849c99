/*
 * Counts what a decoded stream holds and prints the counts. StreamSummary::of decodes the bytes
 * once, tallies the items and their records by name, and copies the decoder's error, which
 * readWhole() tests and printSummary reports. printFailedCalls stands apart: it prints a map of
 * refused calls handed in by its caller.
 */
#include "tools/qivsprint/StreamSummary.h"

#include "driver/gr/mono/qivs/displaylist/DisplayListDecoder.h"

namespace qivsprint {

namespace {

constexpr uint8_t kPageStartItem = 0xF0;

// The number keeps kinds without a name apart in the maps: a null name with the value 240 gives
// "unknown 240".
std::string nameOr(const char* name, unsigned value) {
    return name ? name : "unknown " + std::to_string(value);
}

}  // namespace

StreamSummary StreamSummary::of(const std::vector<uint8_t>& stream) {
    using namespace DisplayList;
    StreamSummary summary;
    summary.bytes = stream.size();
    const DecodedStream decoded = DisplayListDecoder::decodeStream(stream);
    // The items the decoder returned are counted even when it also reports an error, so the counts
    // may then cover only part of the stream.
    for (const DecodedItem& item : decoded.items) {
        if (item.type == kPageStartItem)
            ++summary.pages;
        ++summary.items[nameOr(itemName(item.type), item.type)];
        for (const DecodedRecord& record : item.records) {
            const auto id = static_cast<uint8_t>(record.id);
            ++summary.records[nameOr(recordName(id), id)];
            summary.drawingBytes += record.length;
        }
    }
    summary.error = decoded.error;
    return summary;
}

int StreamSummary::recordCount(const std::string& name) const {
    // A name that was not seen counts as 0, and the lookup adds no entry for it.
    const auto found = records.find(name);
    return found == records.end() ? 0 : found->second;
}

void printSummary(std::ostream& out, const StreamSummary& summary) {
    out << "  " << summary.bytes << " bytes, " << summary.pages
        << (summary.pages == 1 ? " page" : " pages") << "\n  items:";
    for (const auto& [name, count] : summary.items)
        out << " " << name << " " << count << ";";
    out << "\n  drawing records (" << summary.drawingBytes << " bytes):";
    for (const auto& [name, count] : summary.records)
        out << " " << name << " " << count << ";";
    out << "\n";
    if (summary.readWhole())
        out << "  the decoder read the whole stream\n";
    else
        out << "  the decoder stopped: " << summary.error << "\n";
}

void printFailedCalls(std::ostream& out, const std::map<std::string, int>& failed) {
    if (failed.empty()) {
        out << "  every drawing call was recorded\n";
        return;
    }
    out << "  drawing calls the driver refused:";
    for (const auto& [call, count] : failed)
        out << " " << call << " " << count << ";";
    out << "\n";
}

}  // namespace qivsprint
