/*
 * Keeps the armed faults by point name and decides, at each service call, whether that call fails.
 * Arming and disarming change the map under one mutex and then refresh the atomic count that hit
 * reads first. Fire counts live in a second map, so firedCount still answers after a fault has
 * used itself up or been disarmed.
 */
#include "platform/core/faults.h"

#include <atomic>
#include <map>
#include <mutex>

#include "platform/core/root.h"
#include "platform/core/text.h"

namespace platform::faults {

namespace {

struct Armed {
    Fault fault;
    unsigned seen = 0;
    unsigned fired = 0;
};

struct State {
    std::mutex mutex;
    std::map<std::string, Armed> armed;
    std::map<std::string, unsigned> fired;
};

// How many points are armed, kept beside the map (changed under its mutex) so that the
// services' calls, nearly all made with nothing armed, cost one load instead of a lock.
std::atomic<std::size_t> armedPoints{0};

void noteArmed(const State& s) {
    armedPoints.store(s.armed.size(), std::memory_order_relaxed);
}

State& state() {
    static State* s = [] {
        auto* st = new State;
        // Registered on first use of the state, so a machine reset also drops faults and their
        // counts.
        registerResetHook([] { disarmAll(); });
        return st;
    }();
    return *s;
}

}  // namespace

void arm(const std::string& point, const Fault& fault) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.armed[point] = Armed{fault, 0, 0};
    s.fired[point] = 0;
    noteArmed(s);
}

void disarm(const std::string& point) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.armed.erase(point);
    noteArmed(s);
}

void disarmAll() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.armed.clear();
    s.fired.clear();
    noteArmed(s);
}

bool hit(const std::string& point, const std::wstring& subject, Fault* fault) {
    if (armedPoints.load(std::memory_order_relaxed) == 0)
        return false;
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.armed.find(point);
    if (it == s.armed.end())
        return false;
    Armed& a = it->second;
    // A call whose subject does not match leaves seen alone, so it uses up none of the skip.
    if (!a.fault.subject.empty() &&
        foldCase(subject).find(foldCase(a.fault.subject)) == std::wstring::npos) {
        return false;
    }
    // With skip 2 and count 1, the first two matching calls pass, the third fires and the point is
    // then disarmed.
    if (a.seen++ < a.fault.skip)
        return false;
    if (fault)
        *fault = a.fault;
    ++a.fired;
    ++s.fired[point];
    // A count of 0 keeps firing until disarmed. The erase ends the life of a, so nothing may use
    // it afterwards.
    if (a.fault.count != 0 && a.fired >= a.fault.count) {
        s.armed.erase(it);
        noteArmed(s);
    }
    return true;
}

unsigned firedCount(const std::string& point) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.fired.find(point);
    return it == s.fired.end() ? 0 : it->second;
}

}  // namespace platform::faults
