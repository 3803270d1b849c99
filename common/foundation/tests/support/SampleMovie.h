// An uncompressed AVI movie made from movie text, so that the sample package's movies stay
// readable sources: "#" comment lines, "size <width> <height>", "rate <frames a second>", a
// palette line as in pixel text, then each frame as a line "frame" followed by one line a pixel
// row, top first.
#pragma once

#include <string>

namespace testsupport {

// The AVI file image (one 24-bit DIB video stream with its index); empty for text that is no
// such movie.
std::string aviFromMovieText(const std::string& text);

}  // namespace testsupport
