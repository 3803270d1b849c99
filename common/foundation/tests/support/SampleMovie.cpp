/*
 * Turns movie text into the bytes of an AVI file, all in memory. The text is parsed into one
 * Movie, which the later steps only read. Each frame then becomes pixel data, appended to the
 * movie data together with an index entry that points at it, and the headers are put in front at
 * the end. Chunks are built from the inside out as strings, so a chunk's size is known when its
 * header is written. Text that does not parse as a movie, or a pixel without a colour, ends in an
 * empty string.
 */
#include "common/foundation/tests/support/SampleMovie.h"

#include <cstdint>
#include <map>
#include <sstream>
#include <vector>

namespace testsupport {

namespace {

// The zeros mean "not given yet": parseMovie refuses a movie that still has one at the end.
struct Movie {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t rate = 0;
    // Pixel character to colour as 0xRRGGBB.
    std::map<char, uint32_t> colours;
    // Rows stay in text order, top first; frameBits turns them round.
    std::vector<std::vector<std::string>> frames;
};

// Lowest byte first, as RIFF numbers are stored: 0x10 becomes 10 00 00 00.
void putDword(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void putWord(std::string& out, uint32_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

// A chunk: its code, its size and its data, padded to an even length.
std::string chunk(const char* code, const std::string& data) {
    std::string out(code, 4);
    // The size leaves out the pad byte: 5 bytes of data give a size field of 5 but a chunk of 14
    // bytes.
    putDword(out, static_cast<uint32_t>(data.size()));
    out += data;
    if (data.size() % 2)
        out.push_back('\0');
    return out;
}

// The kind is part of the list's data, so 100 bytes of content give a size of 104.
std::string list(const char* kind, const std::string& data) {
    return chunk("LIST", std::string(kind, 4) + data);
}

// Each word is one character, "=" and six hex digits: "r=FF0000" gives 'r' the value 0xFF0000. A
// character named twice keeps its last colour.
bool readPaletteWords(std::istringstream& words, std::map<char, uint32_t>& colours) {
    std::string word;
    while (words >> word) {
        if (word.size() != 8 || word[1] != '=')
            return false;
        colours[word[0]] = static_cast<uint32_t>(std::stoul(word.substr(2), nullptr, 16));
    }
    return !colours.empty();
}

// False for an unknown key or missing numbers, which makes parseMovie reject the whole text.
bool readHeaderLine(const std::string& line, Movie& movie) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (key == "size")
        return static_cast<bool>(words >> movie.width >> movie.height);
    if (key == "rate")
        return static_cast<bool>(words >> movie.rate);
    if (key == "palette")
        return readPaletteWords(words, movie.colours);
    return false;
}

bool parseMovie(const std::string& text, Movie& movie) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // Only skipped before the first frame; after it, '#' may be a pixel character, so the line
        // counts as a row.
        if (movie.frames.empty() && (line.empty() || line[0] == '#'))
            continue;
        if (line == "frame") {
            movie.frames.emplace_back();
        } else if (!movie.frames.empty()) {
            // Rows are checked against the size at once, so the "size" line must come before the
            // first frame. This also stops a frame with too many rows.
            if (line.size() != movie.width || movie.frames.back().size() == movie.height)
                return false;
            movie.frames.back().push_back(line);
        } else if (!readHeaderLine(line, movie)) {
            return false;
        }
    }
    // A zero rate must not get past here, as mainHeader divides by it.
    if (movie.width == 0 || movie.height == 0 || movie.rate == 0 || movie.frames.empty())
        return false;
    // Frames with too few rows only show up once all the text is read.
    for (const auto& frame : movie.frames) {
        if (frame.size() != movie.height)
            return false;
    }
    return true;
}

// DIB rows fill whole groups of four bytes: 5 pixels take 15 bytes, and (15 + 3) & ~3 gives 16.
uint32_t strideOf(const Movie& movie) {
    return (movie.width * 3 + 3) & ~3u;
}

// One frame as a bottom-up 24-bit DIB; empty when a pixel is not in the palette.
std::string frameBits(const Movie& movie, const std::vector<std::string>& rows) {
    std::string bits;
    // A DIB with a positive height stores its bottom row first, hence the reverse walk.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        for (char pixel : *row) {
            const auto colour = movie.colours.find(pixel);
            // Empty can only mean failure, since parseMovie lets no movie without width or height
            // through.
            if (colour == movie.colours.end())
                return {};
            bits.push_back(static_cast<char>(colour->second & 0xFF));  // blue, green, red
            bits.push_back(static_cast<char>((colour->second >> 8) & 0xFF));
            bits.push_back(static_cast<char>((colour->second >> 16) & 0xFF));
        }
        bits.append(strideOf(movie) - movie.width * 3, '\0');
    }
    return bits;
}

std::string mainHeader(const Movie& movie, uint32_t frameSize) {
    std::string avih;
    // The first field is microseconds a frame, rounded down: a rate of 15 gives 66666. The order
    // of the 14 values is the layout of the header.
    const uint32_t fields[14] = {1000000 / movie.rate,
                                 frameSize * movie.rate,
                                 0,
                                 0x10,  // AVIF_HASINDEX
                                 static_cast<uint32_t>(movie.frames.size()),
                                 0,
                                 1,
                                 frameSize,
                                 movie.width,
                                 movie.height,
                                 0,
                                 0,
                                 0,
                                 0};
    for (uint32_t value : fields)
        putDword(avih, value);
    return chunk("avih", avih);
}

std::string streamList(const Movie& movie, uint32_t frameSize) {
    std::string strh = "vidsDIB ";
    // Scale 1 with the rate after it means that many frames a second.
    for (uint32_t value : {0u, 0u, 0u, 1u, movie.rate, 0u,
                           static_cast<uint32_t>(movie.frames.size()), frameSize, 0xFFFFFFFFu, 0u})
        putDword(strh, value);
    for (uint32_t value : {0u, 0u, movie.width, movie.height})
        putWord(strh, value);
    std::string strf;
    // A 40-byte BITMAPINFOHEADER: 12 bytes here, 4 for planes and bit count, 24 in the last loop.
    for (uint32_t value : {40u, movie.width, movie.height})
        putDword(strf, value);
    putWord(strf, 1);
    putWord(strf, 24);
    for (uint32_t value : {0u, frameSize, 0u, 0u, 0u, 0u})
        putDword(strf, value);
    return list("strl", chunk("strh", strh) + chunk("strf", strf));
}

}  // namespace

std::string aviFromMovieText(const std::string& text) {
    Movie movie;
    if (!parseMovie(text, movie))
        return {};
    // Uncompressed frames all have the same size, so one value serves the headers and the index.
    const uint32_t frameSize = strideOf(movie) * movie.height;
    std::string frames;
    std::string index;
    for (const auto& rows : movie.frames) {
        const std::string bits = frameBits(movie, rows);
        if (bits.empty())
            return {};
        index += "00db";
        putDword(index, 0x10);                                      // AVIIF_KEYFRAME
        // Must be taken before the chunk is appended, so that it points at the chunk's start: 4
        // for the first frame, then 8 + frameSize more for each further one.
        putDword(index, static_cast<uint32_t>(frames.size() + 4));  // from the "movi" code
        putDword(index, frameSize);
        frames += chunk("00db", bits);
    }
    const std::string body =
        list("hdrl", mainHeader(movie, frameSize) + streamList(movie, frameSize)) +
        list("movi", frames) + chunk("idx1", index);
    return chunk("RIFF", "AVI " + body);
}

}  // namespace testsupport
