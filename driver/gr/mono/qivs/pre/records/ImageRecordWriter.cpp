/*
 * Carries an image from its source rows into the record buffer. The layout is settled first, then
 * the palette is built and colour matched in local memory, and only then is the head allocated and
 * stored. Rows follow either in the same allocation or piece by piece, both through copyRows,
 * which relies on matchRows_ and colour_ as write set them for this image. When a piece cannot be
 * allocated, dropAfter either takes the record back or completes what was already sent.
 */
#include "driver/gr/mono/qivs/pre/records/ImageRecordWriter.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "driver/gr/mono/qivs/displaylist/DisplayListCodec.h"

using namespace DisplayList;

namespace {

constexpr size_t kHeadBytes = sizeof(IdlStretchBltHead);
constexpr uint8_t kWhite = 0xFF;

}  // namespace

ImageWriteResult ImageRecordWriter::write(ULONG flags, const ImagePlacement& at,
                                          const ImageRows& rows, const ImagePalette* palette,
                                          const ImageRecordOptions& options) {
    if (rows.width() == 0)
        return ImageWriteResult::Empty;
    auto layout =
        ImageRecordLayout::make(flags, rows.width(), rows.rows(), palette != nullptr, options, at);
    if (!layout)
        return ImageWriteResult::Dropped;
    std::vector<uint8_t> paletteBytes(layout->paletteBytes());
    if (!paletteBytes.empty())
        palette->store(layout->sourceBits(), paletteBytes.data());
    // The flag outlives a call, so it is cleared here lest the previous image's setting carry
    // over.
    matchRows_ = false;
    if (matchingOn() && !layout->colourMatched()) {
        if (!paletteBytes.empty())
            matchPalette(*layout, paletteBytes.data());
        else if (layout->sourceBits() == 24) {
            // The mark goes into the layout now because the head is stored before the first row is
            // translated.
            matchRows_ = true;
            layout->setColourMatched();
        }
    }
    colour_.assign(layout->gray() ? bltRowBytes(rows.width(), 24) : 0, 0);
    // A pieced record allocates only its head and palette here; its rows get allocations of their
    // own.
    const uint64_t rowsInHead = layout->pieced() ? 0 : uint64_t{layout->rowBytes()} * rows.rows();
    uint8_t* head = buffer_.allocateRecord(kHeadBytes + paletteBytes.size() + rowsInHead);
    if (!head)
        return ImageWriteResult::Dropped;
    // Later allocations may flush the buffer; dropAfter compares this number to learn whether head
    // still points at the record.
    const uint64_t generation = buffer_.generation();
    store(layout->head(), head);
    if (!paletteBytes.empty())
        std::memcpy(head + kHeadBytes, paletteBytes.data(), paletteBytes.size());
    if (!layout->pieced()) {
        copyRows(*layout, rows, 0, rows.rows(), head + kHeadBytes + paletteBytes.size());
        return ImageWriteResult::Written;
    }
    return writePieces(*layout, rows, head, generation);
}

// The palette is translated as an image one row high with an entry for each pixel, and the record
// is marked matched only if that succeeds.
void ImageRecordWriter::matchPalette(ImageRecordLayout& layout, uint8_t* palette) {
    const uint32_t entries = layout.paletteBytes() / 3;
    if (matching_->translate(palette, BM_RGBTRIPLETS, entries, 1, nullptr))
        layout.setColourMatched();
}

void ImageRecordWriter::copyRows(const ImageRecordLayout& layout, const ImageRows& rows,
                                 uint32_t first, uint32_t count, uint8_t* out) {
    const size_t rowBytes = layout.rowBytes();
    // grayRow reads three bytes a pixel, so sources of other depths must take the path below,
    // where copyRow fills a 24-bit row first.
    if (layout.gray() && !matchRows_ && rows.bits() == 24) {
        // Rows that need no colour matching turn gray straight from the caller's bitmap.
        for (uint32_t y = first; y < first + count; ++y, out += rowBytes)
            ImageRows::grayRow(rows.row(y), rows.width(), out, rowBytes);
        return;
    }
    for (uint32_t y = first; y < first + count; ++y, out += rowBytes) {
        uint8_t* target = layout.gray() ? colour_.data() : out;
        rows.copyRow(y, target, layout.gray() ? colour_.size() : rowBytes);
        // Matching works on colour triplets and so has to come before the gray conversion.
        if (matchRows_)
            matching_->translate(target, BM_RGBTRIPLETS, rows.width(), 1, nullptr);
        if (layout.gray())
            ImageRows::grayRow(colour_.data(), rows.width(), out, rowBytes);
    }
}

ImageWriteResult ImageRecordWriter::writePieces(const ImageRecordLayout& layout,
                                                const ImageRows& rows, uint8_t* head,
                                                uint64_t headGeneration) {
    // Starts at 1 for the head, so that a withdrawal takes out the head along with its pieces.
    uint32_t records = 1;
    for (uint32_t done = 0; done < rows.rows();) {
        const uint32_t n = std::min(layout.rowsPerPiece(), rows.rows() - done);
        uint8_t* piece = buffer_.allocateRecord(uint64_t{n} * layout.rowBytes());
        if (!piece)
            return dropAfter(layout, head, headGeneration, records, done);
        ++records;
        copyRows(layout, rows, done, n, piece);
        done += n;
    }
    return ImageWriteResult::Written;
}

ImageWriteResult ImageRecordWriter::dropAfter(const ImageRecordLayout& layout, uint8_t* head,
                                              uint64_t headGeneration, uint32_t records,
                                              uint32_t rowsDone) {
    // An unchanged generation means that the head and all pieces since are still in the buffer.
    if (buffer_.generation() == headGeneration) {
        buffer_.withdrawSince(head, records);
        return ImageWriteResult::Dropped;
    }
    // The head has gone to the post-processor: the record must still be whole there.
    const uint64_t sent =
        kHeadBytes + layout.paletteBytes() + uint64_t{rowsDone} * layout.rowBytes();
    const uint64_t rowBytes = layout.rowBytes();
    const uint64_t pixelBytes = (uint64_t{layout.width()} * layout.bitsWritten() + 7) / 8;
    buffer_.sendRecordRest(static_cast<uint32_t>(layout.length() - sent),
                           [&](uint8_t* out, size_t n, uint64_t offset) {
                               // Only whole rows were written, so the rest begins at a row start
                               // and the remainder is the position within a row. With 15 pixel
                               // bytes in a 16-byte row, bytes 0 to 14 are white and byte 15 is
                               // zero.
                               for (size_t i = 0; i < n; ++i)
                                   out[i] = (offset + i) % rowBytes < pixelBytes ? kWhite : 0;
                           });
    buffer_.failJob();
    return ImageWriteResult::Dropped;
}
