// The script module "Mogu.Window": the window of the page whose "doLua" run is running on the
// calling thread, as a Native pointer (get), and message boxes owned by it (alert). The page
// window of each thread comes from the ThreadWindowMap, which "doLua" keeps.
#pragma once

#include <memory>
#include <string>

#include <windows.h>

#include "common/script/ModuleProvider.h"

// One map for the process: thread id to the page window of the script that thread runs. Each
// operation holds the map's lock for itself alone.
namespace ThreadWindowMap {
// False, the map unchanged, when the thread has an entry already.
bool add(DWORD thread, HWND window);
void remove(DWORD thread);
// Null when the thread has no entry.
HWND find(DWORD thread);
}  // namespace ThreadWindowMap

class WindowModuleProvider : public ModuleProvider {
  public:
    static std::shared_ptr<WindowModuleProvider> create();

    void attach(lua_State* state) override { (void)state; }
    bool load(lua_State* state, const std::string& name) override;
    void detach() override {}

  private:
    WindowModuleProvider();
};
