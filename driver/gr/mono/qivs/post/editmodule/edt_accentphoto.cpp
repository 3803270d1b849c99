// Photo enhancement.
#include "driver/gr/mono/qivs/post/editmodule/edt_accentphoto.h"

#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"

int accentphoto2(EDITMODULE*, const BYTE*, const BYTE*, DWORD, BYTE*, int) {
    POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
    return 0;
}
