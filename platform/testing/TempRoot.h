// Each test runs on a stand-in machine of its own: a fresh temporary root folder.
#pragma once

#include <string>

namespace platform::testing {

// Creates a temporary root, points QIVS_PLATFORM_ROOT at it and resets the platform's
// cached state; the destructor restores the previous root and removes the folder.
class TempRoot {
  public:
    TempRoot();
    ~TempRoot();
    TempRoot(const TempRoot&) = delete;
    TempRoot& operator=(const TempRoot&) = delete;

    const std::string& path() const { return path_; }
    // A Linux path below the root for a Windows-style relative name ("ProgramData/x").
    std::string hostPath(const std::string& relative) const { return path_ + "/" + relative; }

  private:
    std::string path_;
    std::string previous_;
    bool hadPrevious_ = false;
};

// Writes a file below the root (folders created as needed).
void writeFile(const std::string& hostPath, const std::string& bytes);
std::string readFile(const std::string& hostPath);

// The folder the test programs and modules were built into (where *.dll files lie).
std::string buildModulesDirectory();

}  // namespace platform::testing
