#include "driver/gr/mono/qivs/pre/ImageRecording.h"

BOOL recordImage(PDEV&, const ImageCall&) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
}
