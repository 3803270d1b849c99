// The colour files of the sample package, built from their readable sources under
// testdata/sample/colour when the package is built: the dither file (threshold matrices in
// dither.json, written in the first layout, big-endian), a colour profile per object kind
// (profiles.json; B2A0 tables made with LittleCMS) and the merged profile holding them per
// colour-matching choice and paper.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace sampleprinter {

// File name and contents of each colour file; empty when a source cannot be read or a profile
// cannot be made.
std::vector<std::pair<std::wstring, std::string>> buildColourData();

}  // namespace sampleprinter
