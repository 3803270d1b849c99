// Process, user, session and system context of a driver module.
//
// The members are grouped by the source file that implements them; each group lives in its own
// .cpp (SystemUtil.cpp holds the module paths), so new groups are added as new sections here.
#pragma once

#include <string>

#include "platform/core/types.h"

class SystemUtil {
  public:
    SystemUtil() = delete;

    // ---- Module paths (SystemUtil.cpp) ---------------------------------------------------
    // Each takes the module whose file is meant (a module passes its own instance handle) and
    // answers empty on any failure; none throws.

    // The module's full file name in Windows form; empty when it cannot be had whole within
    // MAX_PATH characters.
    static std::wstring getModuleFileName(HMODULE module);
    // The full name up to and including its last backslash; empty without a backslash.
    static std::wstring getModuleDirectory(HMODULE module);
    // The part after the last backslash (the whole name without one).
    static std::wstring getModuleFileNameOnly(HMODULE module);
    // The file name without its extension (from the last "." on); a name without "." whole.
    static std::wstring getModuleBaseName(HMODULE module);
};
