// The value rules the setup options file shares between its key steps and its plug-in step.
#pragma once

#include <afx.h>

namespace setupini {

enum class KeyRead {
    kValue,   // present, trimmed; empty when the empty-value rule let an empty value through
    kAbsent,  // missing, or "NOKEY" in any case
    kFailed,  // present and empty while the thread's last error tells a failed read
};

KeyRead readKey(LPCSTR section, LPCSTR key, CString& value);
void writeStepFailure(const char* method, LPCSTR section, LPCSTR key);

}  // namespace setupini
