// Writes an image as one StretchBlt record into the record buffer: the head, the palette and
// the rows, top row first, with gray conversion and the driver's colour matching done during
// the copy. A large 24-bit image goes in pieces of at most 1 MiB of rows, so that earlier
// pieces can reach the post-processor before later ones are copied.
#pragma once

#include <cstdint>
#include <vector>

#include <windows.h>

#include "driver/gr/mono/qivs/pre/records/ColourMatching.h"
#include "driver/gr/mono/qivs/pre/records/ImagePalette.h"
#include "driver/gr/mono/qivs/pre/records/ImageRecordLayout.h"
#include "driver/gr/mono/qivs/pre/records/ImageRows.h"
#include "driver/gr/mono/qivs/pre/records/RecordBuffer.h"

enum class ImageWriteResult {
    Written,
    Empty,    // zero width: nothing to write
    Dropped,  // too large for a record, or the buffer had no room
};

class ImageRecordWriter {
  public:
    // matching is the driver's colour matching, or null when the driver does not match.
    ImageRecordWriter(RecordBuffer& buffer, const ColourMatching* matching)
        : buffer_(buffer), matching_(matching) {}

    // flags: flags A in bits 16-23, flags B in bits 8-15, the format byte in bits 0-7. palette
    // is null when the record carries none. A dropped image leaves no record in the stream:
    // one the buffer still holds is taken out again; one whose head a flush has already sent
    // is completed with white rows, and the job fails as after a failed write.
    ImageWriteResult write(ULONG flags, const ImagePlacement& at, const ImageRows& rows,
                           const ImagePalette* palette, const ImageRecordOptions& options);

  private:
    bool matchingOn() const { return matching_ && matching_->hasDriverTransform(); }
    void matchPalette(ImageRecordLayout& layout, uint8_t* palette);
    void copyRows(const ImageRecordLayout& layout, const ImageRows& rows, uint32_t first,
                  uint32_t count, uint8_t* out);
    ImageWriteResult writePieces(const ImageRecordLayout& layout, const ImageRows& rows,
                                 uint8_t* head, uint64_t headGeneration);
    ImageWriteResult dropAfter(const ImageRecordLayout& layout, uint8_t* head,
                               uint64_t headGeneration, uint32_t records, uint32_t rowsDone);

    RecordBuffer& buffer_;
    const ColourMatching* matching_;
    bool matchRows_ = false;
    std::vector<uint8_t> colour_;  // a 24-bit row on its way to gray
};
