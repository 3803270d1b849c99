/*
 * Gives a test its own root by making a uniquely named folder and exporting its path through an
 * environment variable, keeping the earlier value to put back at destruction. The reset hooks run
 * on both sides of a test, so state cached under one root does not carry over to the next. The
 * free functions move whole files by host path.
 */
#include "platform/testing/TempRoot.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <windows.h>

#include "platform/testing/Machine.h"

namespace platform::testing {

TempRoot::TempRoot() {
    const char* prev = std::getenv("QIVS_PLATFORM_ROOT");
    if (prev) {
        hadPrevious_ = true;
        previous_ = prev;
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/qivs-test-XXXXXX";
    // mkdtemp writes the final name over the X's, so it needs a writable, NUL-terminated copy.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = buf.data();
    ::setenv("QIVS_PLATFORM_ROOT", path_.c_str(), 1);
    platform::runResetHooks();
}

TempRoot::~TempRoot() {
    platform::runResetHooks();
    if (hadPrevious_) {
        ::setenv("QIVS_PLATFORM_ROOT", previous_.c_str(), 1);
    } else {
        ::unsetenv("QIVS_PLATFORM_ROOT");
    }
    // The error-code form keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void writeFile(const std::string& hostPath, const std::string& bytes) {
    std::filesystem::path p(hostPath);
    std::error_code ec;
    std::filesystem::create_directories(p.parent_path(), ec);
    std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as an empty string.
std::string readFile(const std::string& hostPath) {
    std::ifstream in(hostPath, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string buildModulesDirectory() {
#ifdef QIVS_MODULES_DIR
    return QIVS_MODULES_DIR;
#else
    const char* env = std::getenv("QIVS_MODULES_DIR");
    return env ? env : "";
#endif
}

}  // namespace platform::testing
