// Seeds of the page reader: the drawing data of sample pages in the record layouts both ends of
// the display list share, each behind the reader harness's two bytes (rotation, write size).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace fuzz {

// (name, bytes) of each seed.
std::vector<std::pair<std::string, std::string>> pageReaderSeeds();

}  // namespace fuzz
