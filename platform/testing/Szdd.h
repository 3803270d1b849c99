// Tests' compressor for the "SZDD" format that lz32.dll expands: the 14-byte header and LZSS
// over a 4096-byte window of spaces written from position 4080, control bits low first (1 a
// literal, 0 a 12-bit window position and a length of 3 to 18).
#pragma once

#include <string>

namespace platform {
namespace testing {

// The compressed file of bytes; missingChar is the name's last character the "_" replaces.
std::string szddCompress(const std::string& bytes, char missingChar);

}  // namespace testing
}  // namespace platform
