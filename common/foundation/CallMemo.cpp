/*
 * Keeps answers per thread in three maps, one for each value type, so the same key may be used in
 * each without a clash. The depth counter, moved by the scopes, decides whether recall uses a map
 * or goes straight to read().
 */
#include "common/foundation/CallMemo.h"

namespace {

// One thread's open call: calls on other threads keep their own answers.
struct Kept {
    int depth = 0;
    std::map<std::wstring, std::wstring> texts;
    std::map<std::wstring, CallMemo::Names> names;
    std::map<std::wstring, DateTime> times;
};

thread_local Kept kept;

template <typename Value, typename Read>
Value recall(std::map<std::wstring, Value>& answers, const std::wstring& key, const Read& read) {
    if (kept.depth == 0)
        return read();
    auto hit = answers.find(key);
    if (hit != answers.end())
        return hit->second;
    // The map is touched again only after read() returns, so read() may itself use the memo or
    // call forget. If it throws, nothing is kept.
    Value value = read();
    answers.emplace(key, value);
    return value;
}

}  // namespace

CallMemo::Scope::Scope() {
    ++kept.depth;
}

CallMemo::Scope::~Scope() {
    if (--kept.depth == 0)
        forget();
}

std::wstring CallMemo::text(const std::wstring& key, const std::function<std::wstring()>& read) {
    return recall(kept.texts, key, read);
}

CallMemo::Names CallMemo::names(const std::wstring& key, const std::function<Names()>& read) {
    return recall(kept.names, key, read);
}

DateTime CallMemo::time(const std::wstring& key, const std::function<DateTime()>& read) {
    return recall(kept.times, key, read);
}

void CallMemo::forget() {
    kept.texts.clear();
    kept.names.clear();
    kept.times.clear();
}

bool CallMemo::inScope() {
    return kept.depth > 0;
}
