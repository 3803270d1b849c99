// Font faces over FreeType: a face name, weight, italic flag, pixel size and rotation become an
// open face with its size and outline transforms. Faces are found by the full names in the
// name tables of the TrueType files and collections of the system fonts folder.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <windows.h>

// One font of the text layer. The face reads the file image, which lives as long as the face.
struct FTFONTCTX {
    FT_Library library;
    FT_Face face;
    FT_Matrix rotation;
    int32_t strength;  // embolden strength, 26.6; negative thins
    FT_Matrix shear;
    std::vector<unsigned char> image;
};

// Closes the face, then the library, then frees the context.
void FTGDI_DestroyFontContext(FTFONTCTX* context);

struct FONTCANDIDATE {
    double embolden;    // pixels; negative thins
    double shearAngle;  // degrees, 0 or 19.0
    std::wstring name;  // full face name
};

struct FTGDISTYLE {
    int weight;
    const wchar_t* suffix;
};

// A font file mapped read-only, with the name tables of each of its fonts in file order.
struct FONTFILEMAP {
    HANDLE file;
    HANDLE mapping;
    const BYTE* view;
    DWORD size;
    std::list<std::list<const BYTE*>> fonts;
};

FTFONTCTX* FTGDI_InitFont(int size, double angle, int weight, int italic, LPCWSTR faceName);
std::vector<FTGDISTYLE> FTGDI_BuildStyleTable();
std::list<FONTCANDIDATE> FTGDI_ResolveFaceName(const std::wstring& faceName, int weight, int italic,
                                               int size);
std::list<FONTCANDIDATE> FTGDI_MakeCandidates(const std::wstring& base, int weight,
                                              const std::wstring& styleSuffix, int italic,
                                              const std::wstring& italicSuffix, int size);
FTFONTCTX* FTGDI_OpenFontByName(int size, double angle, double embolden, double shearAngle,
                                const std::wstring& fullName);
int FTGDI_FindFontFile(const std::wstring& fullName, WCHAR* pathOut, int* faceIndexOut);
int FTGDI_SearchFontFolder(const std::wstring& folder, const wchar_t* pattern,
                           const std::wstring& fullName, WCHAR* pathOut, int* faceIndexOut);
int FTGDI_FindFaceInFile(const std::wstring& path, const std::wstring& fullName);
FONTFILEMAP* FTGDI_MapFontFile(const std::wstring& path);
void FTGDI_UnmapFontFile(FONTFILEMAP* map);
// The name tables of every font of the file; false when the file's directory cannot be read.
bool FTGDI_ReadFontDirectory(FONTFILEMAP* map);
bool FTGDI_FindNameTables(const FONTFILEMAP* map, DWORD directoryOffset,
                          std::list<const BYTE*>& tables);
int FTGDI_MatchFullName(const FONTFILEMAP* map, const BYTE* nameTable,
                        const std::wstring& fullName);
FTFONTCTX* FTGDI_CreateFontContext(int size, double angle, double embolden, double shearAngle,
                                   const char* ansiPath, int faceIndex);
int FTGDI_SetFontSize(FTFONTCTX* context, int size, double angle, double embolden,
                      double shearAngle);
