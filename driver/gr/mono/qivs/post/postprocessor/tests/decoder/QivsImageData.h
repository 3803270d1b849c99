// The pixel data of the image commands, decoded from the format: the bilevel run code, the row
// run-length code and the raw layouts of the bit-image ('P') and scaled-image ('Q') commands.
// Every code is checked against the bytes at hand; a cut or overlong code is an error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/tests/decoder/QivsStreamDecoder.h"

namespace QivsStream {

struct ImageData {
    std::vector<uint8_t> bytes;
    std::string error;  // empty when decoded
    bool ok() const { return error.empty(); }
};

// The first bitCount bits coded by the bilevel run code, in bytes (the last one filled with 0).
ImageData decodeBilevel(const uint8_t* data, size_t size, uint64_t bitCount);
// rows rows of rowLength bytes, each coded as its length (32-bit big-endian) and its run-length
// code; a row's trailing 00 bytes are restored.
ImageData decodeRowRuns(const uint8_t* data, size_t size, size_t rows, size_t rowLength,
                        size_t* used = nullptr);
// The decoded data of an image command:
//  'P': planes (four with flag 0x04) of height rows of rowBytes bytes, which the caller gives
//       (BitBlt rows are width x bits / 8 bytes, halftoned rows lie on the device's 32-bit grid);
//  'Q': height rows of ((width x bits + 7) / 8) bytes; 24-bit line-order rows come back in pixel
//       order. Block-coded data is not decoded (an error).
ImageData decodeImageData(const Command& command, size_t rowBytes = 0);

}  // namespace QivsStream
