// Where the screen tests write their pictures: pictures/gui of the build folder.
#pragma once

#include <filesystem>
#include <string>

namespace guitest {

// The path of a picture of that file name, its folder made.
inline std::string guiPicturePath(const std::string& name) {
    const std::filesystem::path folder = std::filesystem::path(QIVS_GUI_PICTURES);
    std::filesystem::create_directories(folder);
    return (folder / name).string();
}

}  // namespace guitest
