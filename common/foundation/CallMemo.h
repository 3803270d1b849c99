// Answers of outside reads kept for one driver call on its thread. Building the objects of one
// call asks the same module settings, printer values, extension list and driver archive time
// many times over (each storage, cache and data file finds them again); inside a scope the first
// answer serves the rest of the call. Outside a scope every read asks afresh, and the outermost
// scope's end forgets everything, so the next call (and every other process) sees what is stored
// then. A printer-data write through the foundation forgets what is kept at once.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/foundation/DateTime.h"

class CallMemo {
  public:
    // Scopes nest; only the outermost one's end forgets the kept answers.
    class Scope {
      public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };

    using Names = std::vector<std::wstring>;

    // The answer kept under key in the open scope, else the one read() gives now (kept when a
    // scope is open). read() must answer the same for the same key within a call unless a
    // write came between.
    static std::wstring text(const std::wstring& key, const std::function<std::wstring()>& read);
    static Names names(const std::wstring& key, const std::function<Names()>& read);
    static DateTime time(const std::wstring& key, const std::function<DateTime()>& read);
    // Drops what the open scope keeps; later reads of the call ask again.
    static void forget();
    static bool inScope();
};
