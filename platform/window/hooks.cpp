// Thread hooks: WH_MOUSE before a mouse message reaches its window, WH_CALLWNDPROCRET after a
// window procedure answered a sent message. A hook runs the rest of its chain through
// CallNextHookEx; the newest hook of a type runs first.
#include <algorithm>
#include <map>

#include "platform/core/root.h"
#include "platform/window/Window.h"

namespace platform::window {

namespace {

// Keeps one process-wide list of hook procedures, each tied to a thread. SetWindowsHookExW and
// UnhookWindowsHookEx edit the list; the two run functions start the newest matching hook of the
// calling thread, and CallNextHookEx steps from a hook to the next older one. The list's mutex is
// held while the list is read or changed but not while a hook runs, so a hook may itself set,
// remove or call hooks.
struct Hook {
    HHOOK handle;
    int type;
    HOOKPROC proc;
    DWORD thread;
};

struct Hooks {
    std::mutex mutex;
    std::vector<Hook> chain;  // newest first
    uintptr_t next = 0x20002;
};

Hooks& hooks() {
    static Hooks* h = [] {
        auto* made = new Hooks;
        registerResetHook([made] {
            std::lock_guard<std::mutex> lock(made->mutex);
            // Only the chain is emptied; the handle counter runs on, so a handle from before the
            // reset matches no later hook.
            made->chain.clear();
        });
        return made;
    }();
    return *h;
}

// The first hook of the type on the calling thread after the given one (null: the first).
HOOKPROC nextHook(int type, HHOOK after, HHOOK* found) {
    Hooks& h = hooks();
    std::lock_guard<std::mutex> lock(h.mutex);
    const DWORD thread = GetCurrentThreadId();
    bool passed = after == nullptr;
    for (const Hook& k : h.chain) {
        // Hooks up to and including the given one are skipped. After handles 0x20002 and 0x20004
        // are made, the chain is 0x20004, 0x20002, so asking after 0x20004 gives 0x20002; a handle
        // no longer in the chain gives null.
        if (!passed) {
            passed = k.handle == after;
            continue;
        }
        if (k.type == type && k.thread == thread) {
            *found = k.handle;
            return k.proc;
        }
    }
    return nullptr;
}

int typeOf(HHOOK hook) {
    Hooks& h = hooks();
    std::lock_guard<std::mutex> lock(h.mutex);
    for (const Hook& k : h.chain)
        if (k.handle == hook)
            return k.type;
    // Accepted types run from -1 to 14, so -100 can stand for an unknown handle.
    return -100;
}

thread_local int t_inCallWndProcRet = 0;

}  // namespace

void runCallWndProcRetHooks(HWND h, UINT message, WPARAM wParam, LPARAM lParam, LRESULT result) {
    // A message that a hook sends while it runs can lead back here; the per-thread counter keeps
    // it from starting the hooks again.
    if (t_inCallWndProcRet)
        return;
    HHOOK first = nullptr;
    HOOKPROC proc = nextHook(WH_CALLWNDPROCRET, nullptr, &first);
    if (!proc)
        return;
    CWPRETSTRUCT cwp{result, lParam, wParam, message, h};
    ++t_inCallWndProcRet;
    proc(HC_ACTION, TRUE, reinterpret_cast<LPARAM>(&cwp));
    --t_inCallWndProcRet;
}

bool mouseHooksSwallow(UINT message, HWND target, POINT screen, DWORD mouseData) {
    HHOOK first = nullptr;
    HOOKPROC proc = nextHook(WH_MOUSE, nullptr, &first);
    if (!proc)
        return false;
    MOUSEHOOKSTRUCTEX ms{};
    ms.base.pt = screen;
    ms.base.hwnd = target;
    ms.base.wHitTestCode = UINT(HTCLIENT);
    ms.mouseData = mouseData;
    // Just the newest hook is called here, so an older one has a say only if that hook passes on
    // what CallNextHookEx returned.
    return proc(HC_ACTION, message, reinterpret_cast<LPARAM>(&ms)) != 0;
}

}  // namespace platform::window

using namespace platform::window;

extern "C" HHOOK SetWindowsHookExW(int hookId, HOOKPROC proc, HINSTANCE, DWORD threadId) {
    if (!proc || hookId < -1 || hookId > 14) {
        SetLastError(proc ? ERROR_INVALID_HOOK_FILTER : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Hooks& h = hooks();
    std::lock_guard<std::mutex> lock(h.mutex);
    HHOOK handle = reinterpret_cast<HHOOK>(h.next);
    h.next += 2;
    h.chain.insert(h.chain.begin(),
                   Hook{handle, hookId, proc, threadId ? threadId : GetCurrentThreadId()});
    return handle;
}

extern "C" LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
    const int type = typeOf(hook);
    HHOOK next = nullptr;
    HOOKPROC proc = type == -100 ? nullptr : nextHook(type, hook, &next);
    return proc ? proc(code, wParam, lParam) : 0;
}

extern "C" BOOL UnhookWindowsHookEx(HHOOK hook) {
    Hooks& h = hooks();
    std::lock_guard<std::mutex> lock(h.mutex);
    auto it = std::find_if(h.chain.begin(), h.chain.end(),
                           [hook](const Hook& k) { return k.handle == hook; });
    if (it == h.chain.end()) {
        SetLastError(ERROR_INVALID_HOOK_HANDLE);
        return FALSE;
    }
    h.chain.erase(it);
    return TRUE;
}
