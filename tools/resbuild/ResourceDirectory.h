// A module's resources laid out as a PE resource directory: the root (types), per type its
// names, per name its languages, then the data entries, the counted upper-case UTF-16 names
// and the data. Named entries come before id entries, each kind in order. The data entries
// hold their data's offset from the directory's start until patchDataEntries adds the
// directory's own offset from the module's base, which only the link knows.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "tools/resbuild/ResourceSource.h"

namespace resbuild {

struct LayoutError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The directory of resources; a type, name and language given twice is a LayoutError.
std::vector<uint8_t> layOutDirectory(const std::vector<Resource>& resources);

// What patchDataEntries did.
enum class Patch { Done, AlreadyDone };

// Adds base to every data entry of a laid-out directory (a LayoutError when the directory
// runs past its bytes, a data entry points outside them or the sum leaves 32 bits). A
// directory whose entries all hold base + offset already is left as it is.
Patch patchDataEntries(std::vector<uint8_t>& directory, uint64_t base);

}  // namespace resbuild
