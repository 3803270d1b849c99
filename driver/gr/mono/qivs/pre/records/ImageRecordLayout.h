// The shape of one StretchBlt record: its head, the palette and row sizes, and whether its
// rows travel in pieces. Every size is worked out in 64 bits and checked against what the
// record can carry before anything is allocated.
#pragma once

#include <cstdint>
#include <optional>

#include <windows.h>

#include "driver/gr/mono/qivs/displaylist/DisplayListFormat.h"

// What of the job changes an image record.
struct ImageRecordOptions {
    bool rasterMode = false;
    bool preview = false;
    bool monochrome = false;  // the job prints in monochrome
};

// Where the record puts the image: the normalised destination and the first source pixel.
struct ImagePlacement {
    int64_t left = 0;
    int64_t top = 0;
    int64_t width = 0;
    int64_t height = 0;
    int32_t sourceX = 0;
    int32_t sourceY = 0;
};

class ImageRecordLayout {
  public:
    // Rows of a large 24-bit image travel in pieces of at most this many bytes.
    static constexpr uint64_t kPieceBytes = 0x100000;

    // flags holds flags A in bits 16-23, flags B in bits 8-15 and the format byte in bits 0-7;
    // width and rows are the source's. None when a size does not fit the record.
    static std::optional<ImageRecordLayout> make(ULONG flags, uint32_t width, uint32_t rows,
                                                 bool palette, const ImageRecordOptions& options,
                                                 const ImagePlacement& at);

    // A 24-bit source written as one gray byte a pixel.
    bool gray() const { return gray_; }
    uint32_t bitsWritten() const { return gray_ ? 8 : sourceBits_; }
    uint32_t sourceBits() const { return sourceBits_; }
    uint32_t width() const { return head_.srcWidth; }
    uint32_t rows() const { return head_.rows; }
    uint32_t rowBytes() const { return rowBytes_; }
    uint32_t paletteBytes() const { return paletteBytes_; }
    uint32_t length() const { return head_.length; }
    // Rows in each piece; all of them when the rows go in one allocation with the head.
    uint32_t rowsPerPiece() const { return rowsPerPiece_; }
    bool pieced() const { return pieced_; }

    void setColourMatched() { head_.flagsB |= DisplayList::BltFlagsB::kColourMatched; }
    bool colourMatched() const {
        return (head_.flagsB & DisplayList::BltFlagsB::kColourMatched) != 0;
    }
    const DisplayList::IdlStretchBltHead& head() const { return head_; }

  private:
    DisplayList::IdlStretchBltHead head_{};
    uint32_t sourceBits_ = 0;
    uint32_t rowBytes_ = 0;
    uint32_t paletteBytes_ = 0;
    uint32_t rowsPerPiece_ = 0;
    bool gray_ = false;
    bool pieced_ = false;
};
