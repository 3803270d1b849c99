/*
 * Gives the process a temporary folder as the platform's root, puts files below it, and turns
 * input bytes into wide text. useFreshMachine sets g_root, from which machinePath and
 * writeMachineFile build their paths, so it must run before them. wideText depends on none of
 * this.
 */
#include "fuzz/FuzzMachine.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

// The sanitizer runtime is a shared library here (the modules need it so); it need not be the
// first library the program loads.
extern "C" const char* __asan_default_options() {
    return "verify_asan_link_order=0";
}

namespace fuzz {

namespace {

std::string g_root;

void removeRoot() {
    // Taking the error code keeps remove_all from throwing on a file system error while the
    // process exits.
    std::error_code ec;
    if (!g_root.empty())
        std::filesystem::remove_all(g_root, ec);
}

}  // namespace

void useFreshMachine() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qivs-fuzz-XXXXXX";
    // mkdtemp writes the chosen name over the six X's, so it needs a writable buffer with its own
    // terminator.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data()))
        std::abort();
    g_root = buf.data();
    ::setenv("QIVS_PLATFORM_ROOT", g_root.c_str(), 1);
    std::atexit(removeRoot);
}

std::string machinePath(const std::string& relative) {
    return g_root + "/" + relative;
}

void writeMachineFile(const std::string& relative, const uint8_t* data, size_t size) {
    std::filesystem::path p(machinePath(relative));
    std::error_code ec;
    std::filesystem::create_directories(p.parent_path(), ec);
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

std::wstring wideText(const uint8_t* data, size_t size) {
    std::wstring out;
    for (size_t i = 0; i < size;) {
        unsigned char c = data[i];
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        uint32_t cp = 0;
        bool ok = n > 0 && i + n <= size;
        if (ok) {
            // The mask keeps the payload bits of the lead byte. For E2 82 AC, n is 3 and the mask
            // 0x0F, so cp goes 0x2, 0x82, 0x20AC.
            cp = n == 1 ? c : c & (0x7F >> n);
            for (size_t k = 1; k < n && ok; ++k) {
                ok = (data[i + k] & 0xC0) == 0x80;
                cp = (cp << 6) | (data[i + k] & 0x3F);
            }
        }
        // A bad or cut-off sequence yields only its first byte as a character; the bytes after it
        // are then tried afresh, so none is skipped.
        if (!ok || cp > 0x10FFFF) {
            out.push_back(static_cast<wchar_t>(c));
            ++i;
        } else {
            out.push_back(static_cast<wchar_t>(cp));
            i += n;
        }
    }
    return out;
}

}  // namespace fuzz
