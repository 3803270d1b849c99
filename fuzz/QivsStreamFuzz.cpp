// The printer stream's reference decoder on any bytes, as a whole stream and as QIVS commands
// alone: a fault is reported, never read past.
#include <cstdint>

#include "driver/gr/mono/qivs/post/postprocessor/tests/decoder/QivsStreamDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QivsStream::DecodedStream stream = QivsStream::decodeStream(data, size);
    if (!stream.ok() && stream.errorOffset > size)
        __builtin_trap();
    for (int width : {2, 4}) {
        const QivsStream::DecodedCommands commands =
            QivsStream::decodeCommands(data, size, {width});
        size_t end = 0;
        for (const QivsStream::Command& c : commands.commands) {
            // Commands lie back to back inside the data.
            if (c.offset != end || c.length > size - c.offset)
                __builtin_trap();
            end = c.offset + c.length;
            QivsStream::toString(c);
        }
        if (commands.ok() && end != size)
            __builtin_trap();
    }
    return 0;
}
