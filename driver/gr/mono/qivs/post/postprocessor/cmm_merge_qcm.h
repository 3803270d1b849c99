// Merged profiles: one ".DAT" file holding an ICC profile per profile kind and paper, from
// which each colour-matching control takes its table, and from which the page start learns
// the paper-type id when the printer matches the colours itself. Nothing stays open between
// calls. All numbers of the file are big-endian.
#pragma once

#include <cstdint>

#include <windows.h>

struct DRIVERCTX;
struct DEVSTATE;
struct CMMCTRL;

constexpr DWORD MQCM_HEADER_BYTES = 92;
constexpr DWORD MQCM_ENTRY_BYTES = 16;
// The paper code of entries that serve every paper: "99".
constexpr WORD MQCM_ANY_PAPER = 0x3939;

// One directory entry, numbers in host order.
struct MQCMENTRY {
    WORD kind;            // profile kind code
    WORD paper;           // paper code
    char color_space[4];  // "RGB " for a usable entry
    DWORD offset;         // of the profile, from the start of the file
    DWORD size;
};

struct MQCMHEADER {
    DWORD number1, number2;
    BYTE unused1[60];
    DWORD entry_count;
    DWORD directory_offset;
    BYTE unused2[16];
};
static_assert(sizeof(MQCMHEADER) == MQCM_HEADER_BYTES, "MQCMHEADER");

struct MQCMFILE {
    DWORD owns_directory;  // 1: the directory is freed with the object
    MQCMHEADER header;
    MQCMENTRY* directory;
    HANDLE file;
    DWORD file_size;
};

// Whether the page's first profile name (image, text, fill, line) names a ".DAT" file.
int CMM_IsMergedProfile(DEVSTATE* dev);
MQCMFILE* MQCM_Open(DRIVERCTX* ctx, DEVSTATE* dev, const char* path);
void MQCM_Close(DRIVERCTX* ctx, DEVSTATE* dev, MQCMFILE* file);
// The profile of the first entry for the profile id and the page's media type, in a heap
// buffer the caller frees, with its size; null when there is none or it cannot be read.
BYTE* MQCM_ReadProfile(DRIVERCTX* ctx, DEVSTATE* dev, MQCMFILE* file, BYTE profileId,
                       int16_t mediaType, DWORD* size);
WORD MQCM_GetProfileKindCode(BYTE profileId);
// The paper code that entries for a media type carry.
WORD MQCM_GetPaperCode(int16_t mediaType);
// The paper-type id (1 to 4) of the media type when an entry matches; 0 otherwise.
BYTE MQCM_GetPaperTypeIDFromProfile(DRIVERCTX* ctx, DEVSTATE* dev, MQCMFILE* file, BYTE profileId,
                                    int16_t mediaType);
// Opens the control's table from the page's merged profile; 1 or 0.
int CMM_OpenMergedProfile(DRIVERCTX* ctx, DEVSTATE* dev, CMMCTRL* control);
// The paper-type id of the profile id on the page's media type (0 without a matching entry);
// 0 when the merged profile cannot be opened.
int CMM_GetMergedProfilePaperTypeID(DRIVERCTX* ctx, DEVSTATE* dev, BYTE profileId,
                                    BYTE* paperTypeId);
