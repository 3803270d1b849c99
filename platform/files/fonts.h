// The machine's fonts folder: the face files of Debian's font packages, and the registry's
// substitutes that map the face names documents use onto those faces.
#pragma once

#include <string>

namespace platform {

// Gives the fonts folder (its Linux path) a link per face file that is missing, and the
// registry the FontSubstitutes key when the machine has none.
void provisionFontsFolder(const std::string& hostFolder);

}  // namespace platform
