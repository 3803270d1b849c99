// The decoder's reading of QIVS commands (internal to the decoder library).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/tests/decoder/QivsByteReader.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/decoder/QivsStreamDecoder.h"

namespace QivsStream {

// What earlier commands set for the later ones.
struct DecoderState {
    int coordinateWidth = 2;  // set by the job-start command
    int formDepth = 0;        // forms around the data being read
};

// One command at the reader's position; throws DecodeError.
Command readCommand(ByteReader& in, DecoderState& state);
// Commands to the end of the data; throws DecodeError with an offset into the data.
std::vector<Command> readCommands(const uint8_t* data, size_t size, DecoderState& state);

}  // namespace QivsStream
