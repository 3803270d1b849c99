// Font faces over FreeType. A face file is outside input: every table record, name record and
// string is checked against the mapped file before it is read, and a file that points outside
// itself holds no face.
#include "driver/gr/mono/qivs/post/postprocessor/ftfont.h"

#include <cmath>
#include <cstring>

#include <shlobj.h>

namespace {

// Turns a face name, weight, slant and size into a FreeType face with its rotation, emboldening
// and shear worked out. The request becomes a list of candidates, from the exact face to plainer
// faces whose weight or slant must be synthesised, and the first one that opens wins. For each
// candidate the font folders are searched by mapping the font files and comparing the full names
// in their name tables, which yields a path and a face index. The mapping ends with the search;
// the chosen file is read again into an image owned by the context, and the face depends on that
// image.
constexpr double kPi = 3.141592653589793;
constexpr const wchar_t* kItalicSuffix = L" Italic";
constexpr const wchar_t* kSubstitutesKey =
    L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes";

uint16_t be16(const BYTE* p) {
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

// The bytes are widened before shifting, since a top byte of 0x80 or more shifted by 24 would
// overflow a signed int.
uint32_t be32(const BYTE* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// True when [offset, offset + length) lies within the file.
bool inFile(const FONTFILEMAP* map, uint64_t offset, uint64_t length) {
    // Subtracts instead of adding so that a huge offset or length cannot wrap. With size 100,
    // offset 90 and length 20, the test is 20 <= 10 and fails.
    return offset <= map->size && length <= map->size - offset;
}

std::wstring removeFirst(std::wstring text, const std::wstring& part) {
    if (part.empty())
        return text;
    size_t at = text.find(part);
    if (at != std::wstring::npos)
        text.erase(at, part.size());
    return text;
}

// A weight without a row, 400 among them, gives the empty suffix, which removeFirst later leaves
// alone.
const wchar_t* suffixOf(const std::vector<FTGDISTYLE>& table, int weight) {
    for (const FTGDISTYLE& row : table)
        if (row.weight == weight)
            return row.suffix;
    return L"";
}

// The face names the machine's substitutes give a full name: a substituted family name at the
// start of the full name is replaced by its target ("Arial Bold" -> "Liberation Sans Bold"),
// as the font mapper of the system does.
std::vector<std::wstring> substitutedNames(const std::wstring& fullName) {
    std::vector<std::wstring> names;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSubstitutesKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return names;
    for (DWORD i = 0;; ++i) {
        WCHAR name[256];
        WCHAR target[256];
        // Both lengths are in and out values of RegEnumValueW, so they are set anew for each
        // value. One WCHAR of the target is held back: at most 510 bytes come in, so the
        // terminator lands at index 255 at the latest.
        DWORD nameLength = 256;
        DWORD targetBytes = sizeof(target) - sizeof(WCHAR);
        DWORD type = 0;
        LSTATUS rc = RegEnumValueW(key, i, name, &nameLength, nullptr, &type,
                                   reinterpret_cast<BYTE*>(target), &targetBytes);
        // A value too long for the buffers is passed over; the loop still moves on to the next
        // index.
        if (rc == ERROR_MORE_DATA)
            continue;
        if (rc != ERROR_SUCCESS)
            break;
        if (type != REG_SZ)
            continue;
        target[targetBytes / sizeof(WCHAR)] = 0;
        std::wstring family(name, nameLength);
        std::wstring face(target);
        // "Face,charset": the charset is not part of the name.
        family = family.substr(0, family.find(L','));
        face = face.substr(0, face.find(L','));
        if (family.empty() || face.empty() || fullName.compare(0, family.size(), family) != 0)
            continue;
        // The family must end where the full name ends or at a space, so "Arial" applies to "Arial
        // Bold" but not to "ArialMT".
        if (fullName.size() == family.size() || fullName[family.size()] == L' ')
            names.push_back(face + fullName.substr(family.size()));
    }
    RegCloseKey(key);
    return names;
}

// A found file's name; names here are of the BMP.
std::wstring foundName(const WIN32_FIND_DATAW& found) {
    std::wstring name;
    for (size_t i = 0; i < MAX_PATH && found.cFileName[i]; ++i)
        name.push_back(wchar_t(found.cFileName[i]));
    return name;
}

// Tries the shell's fonts folder first, then the fonts folder under the Windows directory, and in
// each one collections before single-face files. The outputs are set only when 1 is returned.
int findInFolders(const std::wstring& fullName, WCHAR* pathOut, int* faceIndexOut) {
    WCHAR folder[MAX_PATH];
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_FONTS, nullptr, SHGFP_TYPE_CURRENT, folder))) {
        if (FTGDI_SearchFontFolder(folder, L"*.ttc", fullName, pathOut, faceIndexOut) ||
            FTGDI_SearchFontFolder(folder, L"*.ttf", fullName, pathOut, faceIndexOut))
            return 1;
    }
    WCHAR windows[MAX_PATH];
    UINT n = GetSystemWindowsDirectoryW(windows, MAX_PATH);
    // A result of MAX_PATH or more is the size that would have been needed, not a path that was
    // stored.
    if (n == 0 || n >= MAX_PATH)
        return 0;
    const std::wstring fonts = std::wstring(windows) + L"\\fonts";
    return FTGDI_SearchFontFolder(fonts, L"*.ttc", fullName, pathOut, faceIndexOut) ||
           FTGDI_SearchFontFolder(fonts, L"*.ttf", fullName, pathOut, faceIndexOut);
}

// Reads the whole file through the platform; FreeType reads the face from this image.
bool readFileImage(const char* ansiPath, std::vector<unsigned char>& image) {
    HANDLE file = CreateFileA(ansiPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD size = GetFileSize(file, nullptr);
    bool ok = size != INVALID_FILE_SIZE && size > 0;
    if (ok) {
        image.resize(size);
        DWORD read = 0;
        // A short read counts as failure, so the image is never handed on half filled.
        ok = ReadFile(file, image.data(), size, &read, nullptr) && read == size;
    }
    CloseHandle(file);
    return ok;
}

}  // namespace

// Also takes a half-built context. The order matters: the face goes before its library, and the
// image is freed last, with the context, because the face reads from it.
void FTGDI_DestroyFontContext(FTFONTCTX* context) {
    if (!context)
        return;
    if (context->face)
        FT_Done_Face(context->face);
    if (context->library)
        FT_Done_FreeType(context->library);
    delete context;
}

// A candidate fails when no file carries its name or FreeType cannot set the face up; either way
// the next one is tried. Null means that none opened. The caller owns the result and ends it with
// FTGDI_DestroyFontContext.
FTFONTCTX* FTGDI_InitFont(int size, double angle, int weight, int italic, LPCWSTR faceName) {
    if (!faceName)
        return nullptr;
    for (const FONTCANDIDATE& c : FTGDI_ResolveFaceName(faceName, weight, italic, size)) {
        FTFONTCTX* context = FTGDI_OpenFontByName(size, angle, c.embolden, c.shearAngle, c.name);
        if (context)
            return context;
    }
    return nullptr;
}

// Each suffix starts with a space, so it can be appended to a name or cut out of it as it stands.
// Weight 400 has no row because a regular face carries no suffix.
std::vector<FTGDISTYLE> FTGDI_BuildStyleTable() {
    return {{100, L" Thin"},      {200, L" Extra Light"}, {300, L" Light"},      {500, L" Medium"},
            {600, L" Semi Bold"}, {700, L" Bold"},        {800, L" Extra Bold"}, {900, L" Heavy"}};
}

std::list<FONTCANDIDATE> FTGDI_ResolveFaceName(const std::wstring& faceName, int weight, int italic,
                                               int size) {
    const std::vector<FTGDISTYLE> table = FTGDI_BuildStyleTable();
    int faceWeight = 400;
    std::wstring styleSuffix;
    for (const FTGDISTYLE& row : table) {
        if (faceName.find(row.suffix) != std::wstring::npos) {
            faceWeight = row.weight;
            styleSuffix = row.suffix;
        }
    }
    const size_t italicAt = faceName.find(kItalicSuffix);
    const bool faceItalic = italicAt != std::wstring::npos;
    std::wstring base = faceName;
    // A weight written in the name beats the requested one. Otherwise the suffix is added, ahead
    // of an existing " Italic": "Arial Italic" at 700 becomes "Arial Bold Italic".
    if (faceWeight == 400 && weight != 400) {
        faceWeight = weight;
        styleSuffix = suffixOf(table, weight);
        if (faceItalic)
            base.insert(italicAt, styleSuffix);
        else
            base += styleSuffix;
    }
    // An italic name turns the flag on even when the caller did not ask, so that the sheared
    // candidates are offered too.
    if (faceItalic) {
        italic = 1;
    } else if (italic != 0) {
        base += kItalicSuffix;
    } else {
        italic = 0;
    }
    return FTGDI_MakeCandidates(base, faceWeight, styleSuffix, italic, kItalicSuffix, size);
}

// Orders the candidates from real to synthesised. "Arial Bold Italic" at 700 gives itself, "Arial
// Italic" emboldened, "Arial Bold" sheared by 19 degrees, and "Arial" with both. Cutting out a
// suffix that the base lacks leaves the name as it is.
std::list<FONTCANDIDATE> FTGDI_MakeCandidates(const std::wstring& base, int weight,
                                              const std::wstring& styleSuffix, int italic,
                                              const std::wstring& italicSuffix, int size) {
    std::list<FONTCANDIDATE> list;
    list.push_back({0, 0, base});
    // Emboldening in pixels, growing with size and with distance from 400: size 100 at 700 gives
    // 1.89393. The double factor comes first, so nothing is lost to integer division. Weights
    // below 400 give a negative value, which thins the outline.
    const double x = size * 0.0189393 * (weight - 400) / 300;
    if (weight != 400)
        list.push_back({x, 0, removeFirst(base, styleSuffix)});
    if (italic != 0)
        list.push_back({0, 19.0, removeFirst(base, italicSuffix)});
    if (weight != 400 && italic != 0)
        list.push_back({x, 19.0, removeFirst(removeFirst(base, styleSuffix), italicSuffix)});
    return list;
}

FTFONTCTX* FTGDI_OpenFontByName(int size, double angle, double embolden, double shearAngle,
                                const std::wstring& fullName) {
    WCHAR path[MAX_PATH];
    int faceIndex = -1;
    if (!FTGDI_FindFontFile(fullName, path, &faceIndex))
        return nullptr;
    char ansiPath[MAX_PATH];
    if (WideCharToMultiByte(GetACP(), 0, path, -1, ansiPath, MAX_PATH, nullptr, nullptr) == 0)
        return nullptr;
    return FTGDI_CreateFontContext(size, angle, embolden, shearAngle, ansiPath, faceIndex);
}

// The name itself is looked for everywhere before any substitute, so an installed face wins over a
// registry replacement.
int FTGDI_FindFontFile(const std::wstring& fullName, WCHAR* pathOut, int* faceIndexOut) {
    if (findInFolders(fullName, pathOut, faceIndexOut))
        return 1;
    for (const std::wstring& name : substitutedNames(fullName))
        if (findInFolders(name, pathOut, faceIndexOut))
            return 1;
    return 0;
}

// pathOut must hold MAX_PATH characters. Stops at the first file that has a face of this name, in
// the order the system lists the files.
int FTGDI_SearchFontFolder(const std::wstring& folder, const wchar_t* pattern,
                           const std::wstring& fullName, WCHAR* pathOut, int* faceIndexOut) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\" + pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    int result = 0;
    do {
        const std::wstring path = folder + L"\\" + foundName(found);
        // Keeps the later copy within pathOut, terminator included. In a do-while loop, continue
        // goes to the condition, so the search still advances.
        if (path.size() >= MAX_PATH)
            continue;
        const int index = FTGDI_FindFaceInFile(path, fullName);
        if (index >= 0) {
            std::wcscpy(pathOut, path.c_str());
            *faceIndexOut = index;
            result = 1;
        }
    } while (!result && FindNextFileW(search, &found));
    FindClose(search);
    return result;
}

// Returns the position of the matching face within the file, 0 for a single-face file, or -1.
// FreeType later gets this number as its face index, so fonts that could not be read must be
// counted as well.
int FTGDI_FindFaceInFile(const std::wstring& path, const std::wstring& fullName) {
    FONTFILEMAP* map = FTGDI_MapFontFile(path);
    if (!map)
        return -1;
    int index = 0;
    int result = -1;
    for (const std::list<const BYTE*>& tables : map->fonts) {
        for (const BYTE* table : tables)
            if (FTGDI_MatchFullName(map, table, fullName)) {
                result = index;
                break;
            }
        if (result >= 0)
            break;
        ++index;
    }
    FTGDI_UnmapFontFile(map);
    return result;
}

FONTFILEMAP* FTGDI_MapFontFile(const std::wstring& path) {
    // Starts with no handle and no view, so FTGDI_UnmapFontFile can clean up from whichever step
    // fails.
    auto* map = new FONTFILEMAP{INVALID_HANDLE_VALUE, nullptr, nullptr, 0, {}};
    map->file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
    if (map->file != INVALID_HANDLE_VALUE) {
        map->size = GetFileSize(map->file, nullptr);
        // An empty file cannot be mapped, so it is dropped here and ends as a null result.
        if (map->size != INVALID_FILE_SIZE && map->size > 0)
            map->mapping = CreateFileMappingW(map->file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    }
    if (map->mapping)
        map->view = static_cast<const BYTE*>(MapViewOfFile(map->mapping, FILE_MAP_READ, 0, 0, 0));
    if (!map->view || !FTGDI_ReadFontDirectory(map)) {
        FTGDI_UnmapFontFile(map);
        return nullptr;
    }
    return map;
}

void FTGDI_UnmapFontFile(FONTFILEMAP* map) {
    if (!map)
        return;
    // The lists point into the view, so they are emptied before it is unmapped.
    map->fonts.clear();
    if (map->view)
        UnmapViewOfFile(map->view);
    if (map->mapping)
        CloseHandle(map->mapping);
    if (map->file != INVALID_HANDLE_VALUE)
        CloseHandle(map->file);
    delete map;
}

bool FTGDI_ReadFontDirectory(FONTFILEMAP* map) {
    if (!inFile(map, 0, 4))
        return false;
    // Without the collection tag the file is taken as one font whose table directory starts at
    // offset 0.
    if (std::memcmp(map->view, "ttcf", 4) != 0) {
        map->fonts.emplace_back();
        return FTGDI_FindNameTables(map, 0, map->fonts.back());
    }
    if (!inFile(map, 8, 4))
        return false;
    const uint32_t numFonts = be32(map->view + 8);
    // Counted in 64 bits: 0x40000001 fonts times 4 would wrap to 4 in 32 bits and pass the check.
    if (!inFile(map, 12, uint64_t(numFonts) * 4))
        return false;
    for (uint32_t i = 0; i < numFonts; ++i) {
        // A font whose directory cannot be read keeps its place in the index.
        map->fonts.emplace_back();
        if (!FTGDI_FindNameTables(map, be32(map->view + 12 + i * 4), map->fonts.back()))
            map->fonts.back().clear();
    }
    return true;
}

// Collects pointers to the font's name tables, valid while the file stays mapped. A font without
// one still gives true with an empty list; false means that the directory itself runs past the
// file.
bool FTGDI_FindNameTables(const FONTFILEMAP* map, DWORD directoryOffset,
                          std::list<const BYTE*>& tables) {
    if (!inFile(map, directoryOffset, 12))
        return false;
    const uint16_t numTables = be16(map->view + directoryOffset + 4);
    if (!inFile(map, uint64_t(directoryOffset) + 12, uint64_t(numTables) * 16))
        return false;
    for (uint16_t i = 0; i < numTables; ++i) {
        const BYTE* record = map->view + directoryOffset + 12 + i * 16;
        if (std::memcmp(record, "name", 4) != 0)
            continue;
        // Table offsets count from the start of the file, in a collection too, not from this
        // font's directory. Only the six-byte table header is checked here; FTGDI_MatchFullName
        // checks the rest.
        const uint32_t offset = be32(record + 8);
        if (inFile(map, offset, 6))
            tables.push_back(map->view + offset);
    }
    return true;
}

int FTGDI_MatchFullName(const FONTFILEMAP* map, const BYTE* nameTable,
                        const std::wstring& fullName) {
    const uint64_t table = uint64_t(nameTable - map->view);
    if (!inFile(map, table, 6))
        return 0;
    const uint16_t count = be16(nameTable + 2);
    const uint16_t stringOffset = be16(nameTable + 4);
    if (!inFile(map, table + 6, uint64_t(count) * 12))
        return 0;
    for (uint16_t i = 0; i < count; ++i) {
        const BYTE* r = nameTable + 6 + i * 12;
        // Takes only Windows platform records (3) in Unicode BMP encoding (1) that hold the full
        // name (4). The language is not looked at, so a localised full name matches too.
        if (be16(r) != 3 || be16(r + 2) != 1 || be16(r + 6) != 4)
            continue;
        const uint16_t length = be16(r + 8);
        // String offsets count from the table's string area: a table at 1000 with string offset 30
        // and record offset 12 puts the text at 1042.
        const uint64_t at = table + stringOffset + be16(r + 10);
        // The record's length is in bytes, two for each character: "Arial" needs 10. Comparing
        // lengths first also keeps the loop below within the checked range.
        if (length / 2 != fullName.size() || !inFile(map, at, length))
            continue;
        const BYTE* s = map->view + at;
        size_t k = 0;
        while (k < fullName.size() && be16(s + 2 * k) == uint32_t(fullName[k]))
            ++k;
        if (k == fullName.size())
            return 1;
    }
    return 0;
}

FTFONTCTX* FTGDI_CreateFontContext(int size, double angle, double embolden, double shearAngle,
                                   const char* ansiPath, int faceIndex) {
    auto* context = new FTFONTCTX{};
    bool ok = ansiPath && readFileImage(ansiPath, context->image) &&
              FT_Init_FreeType(&context->library) == 0;
    if (ok) {
        // FreeType does not copy memory given this way, so the image must stay unchanged for as
        // long as the face lives.
        FT_Open_Args args{};
        args.flags = FT_OPEN_MEMORY;
        args.memory_base = context->image.data();
        args.memory_size = static_cast<FT_Long>(context->image.size());
        ok = FT_Open_Face(context->library, &args, faceIndex, &context->face) == 0;
        // Makes sure that the cleanup below does not release a face that was never opened.
        if (!ok)
            context->face = nullptr;
    }
    // A face without a Unicode character map is refused, and FTGDI_InitFont moves on to its next
    // candidate.
    ok = ok && FT_Select_Charmap(context->face, FT_ENCODING_UNICODE) == 0 &&
         FTGDI_SetFontSize(context, size, angle, embolden, shearAngle);
    if (!ok) {
        FTGDI_DestroyFontContext(context);
        return nullptr;
    }
    return context;
}

int FTGDI_SetFontSize(FTFONTCTX* context, int size, double angle, double embolden,
                      double shearAngle) {
    // The height of 0 tells FreeType to use the width for both.
    if (!context || !context->face || size < 0 ||
        FT_Set_Pixel_Sizes(context->face, static_cast<FT_UInt>(size), 0) != 0)
        return 0;
    const double theta = angle * kPi / 180;
    // The matrix is in 16.16 fixed point, where 65536 is 1. An angle of 90 degrees gives c = 0 and
    // s = 65536, a counterclockwise quarter turn with y pointing up.
    const auto c = static_cast<FT_Fixed>(static_cast<int32_t>(std::cos(theta) * 65536));
    const auto s = static_cast<FT_Fixed>(static_cast<int32_t>(std::sin(theta) * 65536));
    context->rotation = {c, -s, s, c};
    // In 1/64 pixel, cut towards zero: 1.89393 pixels become 121.
    context->strength = static_cast<int32_t>(embolden * 64);
    const double phi = shearAngle * kPi / 180;
    // Moves x by a share of y and leaves y alone. For 19 degrees the sine is about 0.3256, stored
    // as 21336, so a point 100 units up shifts right by about 33.
    context->shear = {0x10000, static_cast<FT_Fixed>(static_cast<int32_t>(std::sin(phi) * 65536)),
                      0, 0x10000};
    return 1;
}
