// The printer stream around the QIVS commands: universal exits, job-language lines and the
// remote-print blocks.
#include "driver/gr/mono/qivs/post/postprocessor/tests/decoder/QivsStreamDecoder.h"

#include <cstring>
#include <string>

#include "driver/gr/mono/qivs/post/postprocessor/tests/decoder/QivsByteReader.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/decoder/QivsCommandReader.h"

namespace QivsStream {

namespace {

// The array's terminating null is not part of the sequence, so kExitLength is 9.
constexpr char kExitText[] = "\x1B%-12345X";
constexpr size_t kExitLength = sizeof kExitText - 1;
constexpr uint32_t kLargestBlock = 4096;

bool startsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// Switches between commands and job-language lines: an exit turns to lines, an ENTER LANGUAGE line
// back to commands. Output and decoder state are borrowed and shared with the inner reader for
// framed blocks, so state carries across; the mode is each reader's own.
class StreamReader {
  public:
    StreamReader(DecodedStream& out, DecoderState& state, bool framed)
        : out_(out), state_(state), framed_(framed) {}

    // Reads all of data; throws DecodeError.
    void read(const uint8_t* data, size_t size) {
        ByteReader in(data, size);
        while (!in.atEnd()) {
            // Tested before the mode, so an exit is recognised among commands and between
            // job-language lines alike.
            if (in.peek() == Op::kExit) {
                exit(in);
            } else if (jobLanguage_) {
                line(in);
            } else {
                // Made before readCommand advances the reader, so the offset is that of the
                // command's first byte. For framed elements it counts within the joined block
                // data.
                Element e = element(Element::Kind::Command, in.position());
                e.command = readCommand(in, state_);
                out_.elements.push_back(e);
            }
        }
    }

  private:
    Element element(Element::Kind kind, size_t offset) const {
        Element e;
        e.kind = kind;
        e.offset = offset;
        e.framed = framed_;
        return e;
    }

    void exit(ByteReader& in) {
        const size_t at = in.position();
        const std::vector<uint8_t> bytes = in.bytes(kExitLength, "universal exit");
        if (std::memcmp(bytes.data(), kExitText, kExitLength) != 0) {
            throw DecodeError("0x1B does not begin a universal exit", at);
        }
        out_.elements.push_back(element(Element::Kind::Exit, at));
        jobLanguage_ = true;
    }

    void line(ByteReader& in) {
        const size_t at = in.position();
        if (in.peek() != '@') {
            throw DecodeError("job-language data that is no \"@\" line", at);
        }
        Element e = element(Element::Kind::JobLanguage, at);
        // The empty test guards back() on the first pass. The line feed stays in the text.
        while (e.text.empty() || e.text.back() != '\n') {
            if (in.atEnd()) {
                throw DecodeError("a job-language line without its line feed", at);
            }
            e.text.push_back(static_cast<char>(in.byte("job-language line")));
        }
        out_.elements.push_back(e);
        // Only the prefix counts, so the rest of the line may vary. Inside framed data a
        // REMOTEPRINTJOB line is just recorded, so blocks do not nest.
        if (startsWith(e.text, "@PJL ENTER LANGUAGE = QIVS")) {
            jobLanguage_ = false;
        } else if (startsWith(e.text, "@PJL REMOTEPRINTJOB") && !framed_) {
            blocks(in);
        }
    }

    // The framed blocks up to the zero-length header; their joined data is a stream of its own.
    void blocks(ByteReader& in) {
        // Joined before decoding because a command may run across a block border. Blocks of 4096
        // and 100 bytes give 4196 joined bytes and block lengths 4096, 100, 0.
        std::vector<uint8_t> joined;
        for (;;) {
            const size_t at = in.position();
            const uint32_t length = static_cast<uint32_t>(in.unsignedBe(4, "block header"));
            if (in.unsignedBe(4, "block header") != 0) {
                throw DecodeError("block header with non-zero bytes 4 to 7", at);
            }
            // Recorded before the checks, so the list also holds the closing 0 and a length that
            // is then refused.
            out_.blockLengths.push_back(length);
            if (length == 0) {
                break;
            }
            if (length > kLargestBlock) {
                throw DecodeError("block of " + std::to_string(length) + " bytes", at);
            }
            const std::vector<uint8_t> block = in.bytes(length, "block data");
            joined.insert(joined.end(), block.begin(), block.end());
        }
        // Starts in command mode, while this reader goes on expecting job-language lines after the
        // blocks.
        StreamReader inner(out_, state_, true);
        try {
            inner.read(joined.data(), joined.size());
        } catch (const DecodeError& e) {
            // The offset is one in the joined data, not in the outer stream; the added text tells
            // the two apart.
            throw DecodeError(std::string("in the remote-print blocks: ") + e.what(), e.offset());
        }
    }

    DecodedStream& out_;
    DecoderState& state_;
    bool framed_;
    bool jobLanguage_ = false;
};

}  // namespace

// Exceptions end here and become error and errorOffset. Elements read before the fault remain,
// since the reader appends straight to out.
DecodedStream decodeStream(const uint8_t* data, size_t size, const DecodeOptions& options) {
    DecodedStream out;
    DecoderState state{options.coordinateWidth};
    try {
        StreamReader(out, state, false).read(data, size);
    } catch (const DecodeError& e) {
        out.error = e.what();
        out.errorOffset = e.offset();
    }
    return out;
}

// Copies framed and unframed commands alike, in stream order.
std::vector<Command> DecodedStream::commands() const {
    std::vector<Command> out;
    for (const Element& e : elements) {
        if (e.kind == Element::Kind::Command) {
            out.push_back(e.command);
        }
    }
    return out;
}

// Each line keeps its line feed; exits are left out.
std::vector<std::string> DecodedStream::jobLanguage() const {
    std::vector<std::string> out;
    for (const Element& e : elements) {
        if (e.kind == Element::Kind::JobLanguage) {
            out.push_back(e.text);
        }
    }
    return out;
}

}  // namespace QivsStream
