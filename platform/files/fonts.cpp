/*
 * Fills a fonts folder with symbolic links to installed face files, and gives the registry
 * substitutes that lead familiar font names to those faces. The links are made first and the
 * registry key second, but neither step depends on the other's result. Both leave what they find
 * in place, so provisioning can be repeated on the same machine. Failures are not reported: a face
 * that is not installed is passed over, and a key that cannot be created leaves the machine
 * without substitutes.
 */
#include "platform/files/fonts.h"

#include <sys/stat.h>
#include <unistd.h>

#include <windows.h>

#include "platform/core/root.h"

namespace platform {

namespace {

// The faces the graphics engine also uses: the metric-compatible Latin faces, the Japanese
// gothic faces and the face of last resort.
struct FaceFile {
    // Must end with a slash, because the name is appended to it directly.
    const char* dir;
    const char* name;
};

constexpr FaceFile kFaceFiles[] = {
    {"/usr/share/fonts/truetype/liberation2/", "LiberationSans-Regular.ttf"},
    {"/usr/share/fonts/truetype/liberation2/", "LiberationSans-Bold.ttf"},
    {"/usr/share/fonts/truetype/liberation2/", "LiberationSans-Italic.ttf"},
    {"/usr/share/fonts/truetype/liberation2/", "LiberationSans-BoldItalic.ttf"},
    {"/usr/share/fonts/truetype/liberation2/", "LiberationSerif-Regular.ttf"},
    {"/usr/share/fonts/truetype/liberation2/", "LiberationSerif-Bold.ttf"},
    {"/usr/share/fonts/truetype/liberation2/", "LiberationSerif-Italic.ttf"},
    {"/usr/share/fonts/truetype/liberation2/", "LiberationSerif-BoldItalic.ttf"},
    {"/usr/share/fonts/truetype/liberation2/", "LiberationMono-Regular.ttf"},
    {"/usr/share/fonts/truetype/liberation2/", "LiberationMono-Bold.ttf"},
    {"/usr/share/fonts/truetype/liberation2/", "LiberationMono-Italic.ttf"},
    {"/usr/share/fonts/truetype/liberation2/", "LiberationMono-BoldItalic.ttf"},
    {"/usr/share/fonts/opentype/ipafont-gothic/", "ipag.ttf"},
    {"/usr/share/fonts/opentype/ipafont-gothic/", "ipagp.ttf"},
    {"/usr/share/fonts/truetype/dejavu/", "DejaVuSans.ttf"},
    {"/usr/share/fonts/truetype/dejavu/", "DejaVuSans-Bold.ttf"},
    {"/usr/share/fonts/truetype/dejavu/", "DejaVuSans-Oblique.ttf"},
    {"/usr/share/fonts/truetype/dejavu/", "DejaVuSans-BoldOblique.ttf"},
};

// Pairs the font name asked for with the family name of the face that stands in for it, not with a
// file name.
struct Substitute {
    const wchar_t* name;
    const wchar_t* face;
};

// Each name becomes a registry value of its own, so every spelling needs its own row. The rows
// with escaped names lead to the same face as the row before them.
constexpr Substitute kSubstitutes[] = {
    {L"Arial", L"Liberation Sans"},
    {L"Helvetica", L"Liberation Sans"},
    {L"Times New Roman", L"Liberation Serif"},
    {L"Times", L"Liberation Serif"},
    {L"Courier New", L"Liberation Mono"},
    {L"Courier", L"Liberation Mono"},
    {L"MS Gothic", L"IPAGothic"},
    {L"\xFF2D\xFF33 \x30B4\x30B7\x30C3\x30AF", L"IPAGothic"},
    {L"MS PGothic", L"IPAPGothic"},
    {L"\xFF2D\xFF33 \xFF30\x30B4\x30B7\x30C3\x30AF", L"IPAPGothic"},
    {L"Symbol", L"DejaVu Sans"},
};

constexpr const wchar_t* kSubstitutesKey =
    L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes";

void linkFaceFiles(const std::string& hostFolder) {
    // The folder has to exist before links can be made in it.
    makeHostDirectories(hostFolder);
    for (const FaceFile& f : kFaceFiles) {
        const std::string target = std::string(f.dir) + f.name;
        const std::string link = hostFolder + "/" + f.name;
        struct stat st;
        // lstat looks at the link itself, so a link whose target has gone still counts as present
        // and is kept. access follows the target, so no link is made to a face that is missing or
        // unreadable.
        if (::lstat(link.c_str(), &st) != 0 && ::access(target.c_str(), R_OK) == 0)
            ::symlink(target.c_str(), link.c_str());
    }
}

// A machine that has the key keeps its own substitutes.
void writeSubstitutes() {
    HKEY key = nullptr;
    // The key's presence alone decides, even if it holds no values. Opening it first matters
    // because RegCreateKeyExW also succeeds on an existing key, and the loop would then overwrite
    // its values.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSubstitutesKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        RegCloseKey(key);
        return;
    }
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSubstitutesKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return;
    for (const Substitute& s : kSubstitutes) {
        const std::wstring face = s.face;
        // REG_SZ data is measured in bytes and includes the terminator: the 15 characters of
        // "Liberation Sans" are stored as 16 times sizeof(wchar_t).
        RegSetValueExW(key, s.name, 0, REG_SZ, reinterpret_cast<const BYTE*>(face.c_str()),
                       static_cast<DWORD>((face.size() + 1) * sizeof(wchar_t)));
    }
    RegCloseKey(key);
}

}  // namespace

void provisionFontsFolder(const std::string& hostFolder) {
    linkFaceFiles(hostFolder);
    writeSubstitutes();
}

}  // namespace platform
