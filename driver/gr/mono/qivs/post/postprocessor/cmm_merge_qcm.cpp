/*
 * Finds one ICC profile inside a big-endian container file by profile kind and paper, and hands
 * its bytes on to be made into a conversion table. MQCM_Open reads the header and the whole
 * directory into memory; MQCM_ReadProfile searches that directory and fetches just the chosen
 * entry's bytes. CMM_OpenMergedProfile and CMM_GetMergedProfilePaperTypeID each open the
 * container, do one lookup and close it again. Offsets and sizes taken from the file are checked
 * against its size before they are used.
 */
#include "driver/gr/mono/qivs/post/postprocessor/cmm_merge_qcm.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/cmm_sub_entry.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"

namespace {

// The zero fill matters: MQCM_Close relies on the unset pointers of a half-built MQCMFILE being
// null. Zero bytes become one, so an empty directory or profile is not mistaken for a failed
// allocation.
void* heapAlloc(DEVSTATE* dev, size_t bytes) {
    return HeapAlloc(dev->heap, HEAP_ZERO_MEMORY, bytes ? bytes : 1);
}

void heapFree(DEVSTATE* dev, void* p) {
    if (p)
        HeapFree(dev->heap, 0, p);
}

DWORD read32(const BYTE* p) {
    return DWORD(p[0]) << 24 | DWORD(p[1]) << 16 | DWORD(p[2]) << 8 | p[3];
}

WORD read16(const BYTE* p) {
    return static_cast<WORD>(p[0] << 8 | p[1]);
}

// A short read counts as a failure, since ReadFile reports success at the end of the file with
// fewer bytes.
bool readExactly(HANDLE file, void* out, DWORD count) {
    DWORD got = 0;
    return ReadFile(file, out, count, &got, nullptr) && got == count;
}

// Larger offsets are refused because SetFilePointer without a high part takes a signed 32-bit
// distance. The bound also keeps its failure value, 0xFFFFFFFF, from equalling the offset.
bool seekTo(HANDLE file, DWORD offset) {
    return offset <= 0x7FFFFFFFu &&
           SetFilePointer(file, static_cast<LONG>(offset), nullptr, FILE_BEGIN) == offset;
}

// True when count bytes at offset lie within the file.
bool within(const MQCMFILE* f, DWORD offset, uint64_t count) {
    return offset <= f->file_size && count <= f->file_size - offset;
}

// A name longer than its extension that ends in ".DAT", in any case.
bool endsWithDat(const char* name) {
    const size_t n = std::strlen(name);
    if (n <= 4)
        return false;
    const char* ext = name + n - 4;
    return ext[0] == '.' && std::toupper(static_cast<unsigned char>(ext[1])) == 'D' &&
           std::toupper(static_cast<unsigned char>(ext[2])) == 'A' &&
           std::toupper(static_cast<unsigned char>(ext[3])) == 'T';
}

// The first entry, in file order, of the profile id's kind whose paper is the page's or any
// paper and whose colour space is "RGB "; null when there is none.
const MQCMENTRY* findEntry(const MQCMFILE* f, BYTE profileId, int16_t mediaType) {
    const WORD kind = MQCM_GetProfileKindCode(profileId);
    const WORD paper = MQCM_GetPaperCode(mediaType);
    // The first match is final: an any-paper entry standing ahead of one for the exact paper is
    // taken, so directory order sets the priority.
    for (DWORD i = 0; i < f->header.entry_count; ++i) {
        const MQCMENTRY& e = f->directory[i];
        if ((e.paper == paper || e.paper == MQCM_ANY_PAPER) && e.kind == kind &&
            std::memcmp(e.color_space, "RGB ", 4) == 0)
            return &e;
    }
    return nullptr;
}

BYTE paperTypeId(int16_t mediaType) {
    switch (mediaType) {
        case 17:  // TRANSPARENCY
            return 2;
        case 19:  // GLOSSY
            return 3;
        case 38:  // COATED
        case 47:
            return 4;
        default:
            return 1;
    }
}

// Header, then the directory; false with the failure reported.
bool readDirectory(DEVSTATE* dev, MQCMFILE* f) {
    BYTE raw[MQCM_HEADER_BYTES];
    if (!readExactly(f->file, raw, sizeof raw)) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return false;
    }
    // The copy fills the parts that are not decoded; the four numbers are then overwritten in host
    // order.
    std::memcpy(&f->header, raw, sizeof raw);
    f->header.number1 = read32(raw + 0);
    f->header.number2 = read32(raw + 4);
    f->header.entry_count = read32(raw + 68);
    f->header.directory_offset = read32(raw + 72);
    // The product needs 64 bits: 0x10000000 entries of 16 bytes make 2^32, which a DWORD would
    // turn into 0 and let through the range check. Once that check has passed, the cast back to
    // DWORD loses nothing.
    const uint64_t bytes = uint64_t(f->header.entry_count) * MQCM_ENTRY_BYTES;
    if (!within(f, f->header.directory_offset, bytes)) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);  // a directory that is not in the file
        return false;
    }
    // From here on the directory belongs to f; later failures leave it, like the file handle, for
    // MQCM_Close to release.
    f->directory =
        static_cast<MQCMENTRY*>(heapAlloc(dev, sizeof(MQCMENTRY) * f->header.entry_count));
    if (!f->directory) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return false;
    }
    if (!seekTo(f->file, f->header.directory_offset)) {
        POSTLOG_EXCEPTION(POSTLOG_TRUE_EXCEPTION);
        return false;
    }
    std::vector<BYTE> entries(static_cast<size_t>(bytes));
    if (!entries.empty() && !readExactly(f->file, entries.data(), static_cast<DWORD>(bytes))) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return false;
    }
    for (DWORD i = 0; i < f->header.entry_count; ++i) {
        const BYTE* e = entries.data() + i * MQCM_ENTRY_BYTES;
        MQCMENTRY& d = f->directory[i];
        d.kind = read16(e);
        d.paper = read16(e + 2);
        std::memcpy(d.color_space, e + 4, 4);
        d.offset = read32(e + 8);
        d.size = read32(e + 12);
    }
    return true;
}

}  // namespace

int CMM_IsMergedProfile(DEVSTATE* dev) {
    for (const CMMCTRL& control : dev->cmm) {
        if (control.profile_name)
            return endsWithDat(control.profile_name) ? 1 : 0;
    }
    return 0;
}

// Codes are single characters: ids 1 to 8 give '1' to '8', ids 49 to 55 give 'L' to 'R' (51 gives
// 'N'), and other ids fall back to '0'.
WORD MQCM_GetProfileKindCode(BYTE profileId) {
    if (profileId >= 1 && profileId <= 8)
        return static_cast<WORD>('0' + profileId);
    if (profileId >= 49 && profileId <= 55)
        return static_cast<WORD>('L' + (profileId - 49));
    return '0';
}

// A media type below 10 leaves the high byte zero, a two-digit one puts its tens character there:
// 5 becomes 0x0035 and 17 becomes 0x3137.
WORD MQCM_GetPaperCode(int16_t mediaType) {
    if (mediaType < 10)
        return static_cast<WORD>('0' + mediaType);
    return static_cast<WORD>(('0' + mediaType / 10 % 10) << 8 | ('0' + mediaType % 10));
}

MQCMFILE* MQCM_Open(DRIVERCTX* ctx, DEVSTATE* dev, const char* path) {
    auto* f = static_cast<MQCMFILE*>(heapAlloc(dev, sizeof(MQCMFILE)));
    if (!f) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return nullptr;
    }
    // Set before any path that ends in MQCM_Close, which frees the directory just when this is
    // non-zero.
    f->owns_directory = 1;
    f->file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f->file == INVALID_HANDLE_VALUE) {
        POSTLOG_EXCEPTION(POSTLOG_TRUE_EXCEPTION);
        heapFree(dev, f);
        return nullptr;
    }
    f->file_size = GetFileSize(f->file, nullptr);
    if (f->file_size == INVALID_FILE_SIZE || !readDirectory(dev, f)) {
        MQCM_Close(ctx, dev, f);
        return nullptr;
    }
    return f;
}

void MQCM_Close(DRIVERCTX*, DEVSTATE* dev, MQCMFILE* f) {
    if (!f)
        return;
    if (f->file && f->file != INVALID_HANDLE_VALUE)
        CloseHandle(f->file);
    if (f->owns_directory)
        heapFree(dev, f->directory);
    heapFree(dev, f);
}

BYTE* MQCM_ReadProfile(DRIVERCTX*, DEVSTATE* dev, MQCMFILE* f, BYTE profileId, int16_t mediaType,
                       DWORD* size) {
    *size = 0;
    if (!f) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return nullptr;
    }
    const MQCMENTRY* e = findEntry(f, profileId, mediaType);
    // An entry's range is checked when it is used, so a bad entry does not stop the others from
    // being read.
    if (!e || !within(f, e->offset, e->size)) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);  // none, or one that is not in the file
        return nullptr;
    }
    BYTE* image = static_cast<BYTE*>(heapAlloc(dev, e->size));
    if (!image) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return nullptr;
    }
    if (!seekTo(f->file, e->offset)) {
        POSTLOG_EXCEPTION(POSTLOG_TRUE_EXCEPTION);
        heapFree(dev, image);
        return nullptr;
    }
    if (!readExactly(f->file, image, e->size)) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        heapFree(dev, image);
        return nullptr;
    }
    *size = e->size;
    return image;
}

BYTE MQCM_GetPaperTypeIDFromProfile(DRIVERCTX*, DEVSTATE*, MQCMFILE* f, BYTE profileId,
                                    int16_t mediaType) {
    if (!f) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    // The entry only proves that the kind and paper are present; the id itself comes from the
    // media type, not from the file.
    if (!findEntry(f, profileId, mediaType)) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    return paperTypeId(mediaType);
}

int CMM_OpenMergedProfile(DRIVERCTX* ctx, DEVSTATE* dev, CMMCTRL* control) {
    MQCMFILE* f = MQCM_Open(ctx, dev, dev->merged_profile);
    if (!f) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    DWORD size = 0;
    BYTE* image = MQCM_ReadProfile(ctx, dev, f, control->profile_id,
                                   static_cast<int16_t>(dev->media_type), &size);
    MQCM_Close(ctx, dev, f);
    if (!image) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    control->profile = CMM_OpenProfile(control->method, image, size, nullptr, dev);
    // CMM_OpenProfile copies what it keeps, so the image is released whether or not that call
    // succeeded.
    heapFree(dev, image);
    if (!control->profile) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    // Both fields now point to one table, which must be freed just once.
    control->table = control->profile;
    return 1;
}

// A missing entry still returns 1, with the id set to 0. When the container cannot be opened, the
// id is left untouched.
int CMM_GetMergedProfilePaperTypeID(DRIVERCTX* ctx, DEVSTATE* dev, BYTE profileId,
                                    BYTE* paperTypeId) {
    MQCMFILE* f = MQCM_Open(ctx, dev, dev->merged_profile);
    if (!f) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    *paperTypeId = MQCM_GetPaperTypeIDFromProfile(ctx, dev, f, profileId,
                                                  static_cast<int16_t>(dev->media_type));
    MQCM_Close(ctx, dev, f);
    return 1;
}
