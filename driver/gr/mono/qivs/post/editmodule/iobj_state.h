// What the stream parser's handlers share: the item being handled, the order check, and the
// mode tests of the current job part.
#pragma once

#include <cstring>
#include <initializer_list>

#include <windows.h>

#include "driver/gr/mono/qivs/post/editmodule/editmodule.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_conf.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_job.h"
#include "driver/gr/mono/qivs/post/postprocessor/qwmk.h"
#include "driver/gr/mono/qivs/post/qijllib/qijl_records.h"

// Job-language values the parser tests.
constexpr BYTE SAVEFORMPAGE_PAGE = 1;
constexpr BYTE SAVEFORMPAGE_ALL = 2;
constexpr BYTE BOOKLET_OFF = 1;
constexpr BYTE NUP_OFF = 1;
constexpr BYTE NUP_SPEEDP1 = 23;
constexpr BYTE NUP_SPEEDP2 = 24;
constexpr BYTE NUPLAYOUT_NEWPAGE = 1;
constexpr BYTE ORDER_REVERSE = 2;
constexpr BYTE WMKTEXT_NUMSORT = 2;
constexpr BYTE COLORSELECT_MONO = 2;
constexpr BYTE IMGACCENTPHOTO_MODE1 = 2;
constexpr BYTE IMGACCENTPHOTO_MODE3 = 4;
constexpr BYTE CHAPTERPAGE_COPYPAGES = 4;
// Index of the force-shrink flag among the OTHER option flags (byte 2, bit 7).
constexpr int OTHER_FLAG_FORCE_SHRINK = 8;

namespace iobj {

inline DWORD headerLength(const BYTE* header) {
    return static_cast<DWORD>(header[4]) | static_cast<DWORD>(header[5]) << 8 |
           static_cast<DWORD>(header[6]) << 16 | static_cast<DWORD>(header[7]) << 24;
}

inline BYTE lastType(const EDITMODULE* em) {
    return em->acc->lastHeader[0];
}

inline bool follows(const EDITMODULE* em, std::initializer_list<BYTE> allowed) {
    const BYTE last = lastType(em);
    for (BYTE type : allowed) {
        if (type == last) {
            return true;
        }
    }
    return false;
}

// The item's header becomes the last accepted one.
inline void accept(EDITMODULE* em) {
    memcpy(em->acc->lastHeader, em->acc->header, sizeof em->acc->lastHeader);
}

inline const BYTE* body(const EDITMODULE* em) {
    return em->acc->body;
}

inline DWORD bodyLength(const EDITMODULE* em) {
    return em->acc->bodyCount;
}

inline bool on(BYTE value) {
    return value == QIJL_ON;
}

inline bool passThrough(const EDITMODULE* em) {
    return on(em->options->option.PASSTHROUGH);
}

inline bool saveIcdc(const EDITMODULE* em) {
    return on(em->options->option.SAVEICDC);
}

inline bool keepsDataFiles(const EDITMODULE* em) {
    return saveIcdc(em) || em->conf->QDFSave != 0;
}

inline bool jobPreview(const EDTJOB* job) {
    return job != nullptr && job->settings != nullptr && on(job->settings->PREVIEWPRINT);
}

// Items go to the merge file: file merge, preview or API capture, not passing through.
inline bool mergeCase(const EDITMODULE* em) {
    return (on(em->global->FILEMERGEPRINT) || jobPreview(em->currJob) ||
            on(em->global->APICAPTUREPRINT)) &&
           !passThrough(em);
}

// Items of this page go to the form file.
inline bool formCase(const EDITMODULE* em, LONG pageNumber) {
    return on(em->global->SAVEFORMDATA) && !passThrough(em) &&
           (em->global->SAVEFORMPAGE == SAVEFORMPAGE_ALL || pageNumber == 1);
}

inline bool timeLog(const EDITMODULE* em) {
    return em->options->option.logSwitch != 0;
}

}  // namespace iobj
