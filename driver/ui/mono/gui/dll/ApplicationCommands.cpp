/*
 * Carries out layout commands for a screen: one writes a feature to the settings model, one builds
 * and executes a command component, and one runs a Lua script. All three reach their objects
 * through the target's context and quietly do nothing when it is null. A script gets its own
 * LuaEnv, opened, given the module providers, used and closed within one call, while a
 * ThreadWindowEntry ties the calling thread to the page window.
 */
#include "driver/ui/mono/gui/dll/ApplicationCommands.h"

#include <windows.h>

#include "common/foundation/StringUtil.h"
#include "common/script/BuiltinModuleProvider.h"
#include "common/script/DriverModuleProvider.h"
#include "common/script/LayoutRepository.h"
#include "common/script/LuaEnv.h"
#include "common/script/ResourceResolver.h"
#include "driver/ui/mono/gui/dll/Application.h"
#include "driver/ui/mono/gui/dll/ScreenCapsModuleProvider.h"
#include "driver/ui/mono/gui/dll/ScreenEnvironment.h"
#include "driver/ui/mono/gui/dll/WindowModuleProvider.h"
#include "driver/ui/mono/gui/dll/coordinators/Coordinator.h"

namespace {

const UINT kLuaErrorStyle = MB_TOPMOST | MB_ICONWARNING;

// The calling thread's page window while a run lasts; an entry of an outer run stays with it.
class ThreadWindowEntry {
  public:
    explicit ThreadWindowEntry(HWND window)
        : thread_(GetCurrentThreadId()), added_(ThreadWindowMap::add(thread_, window)) {}
    ~ThreadWindowEntry() {
        // When the map refused the entry, it belongs to an outer run on this thread; removing it
        // here would take the window from that run.
        if (added_)
            ThreadWindowMap::remove(thread_);
    }
    // A copy would remove the same thread's entry a second time.
    ThreadWindowEntry(const ThreadWindowEntry&) = delete;
    ThreadWindowEntry& operator=(const ThreadWindowEntry&) = delete;

  private:
    DWORD thread_;
    bool added_;
};

// A provider that cannot be created is left out, and the script runs without its modules.
void addProviders(LuaEnv& environment, const std::shared_ptr<ScreenContext>& context,
                  const std::shared_ptr<ScreenContext>* contextReference) {
    HMODULE module = reinterpret_cast<HMODULE>(GetWindowLongPtrW(context->window, GWLP_HINSTANCE));
    if (auto driver = DriverModuleProvider::create(&environment, module, context->printerHandle,
                                                   context->lock, L""))
        environment.addModuleProvider(driver);
    if (auto builtin = BuiltinModuleProvider::create())
        environment.addModuleProvider(builtin);
    // This provider receives the address of the shared pointer, not a copy, so the pointer must
    // stay in place while the environment is in use.
    if (auto caps = ScreenCapsModuleProvider::create(contextReference))
        environment.addModuleProvider(caps);
    if (auto window = WindowModuleProvider::create())
        environment.addModuleProvider(window);
}

// Only a "local:" locator names a script, and only one inside the storage is run: the folder
// and name become archive and cache paths. Anything else fails as a missing script does.
bool runScript(LuaEnv& environment, const ResourceResolver& resolver, const std::wstring& address) {
    ResourceResolver::Document script = resolver.resolve(address);
    if (!ResourceResolver::isStorageDocument(script.folder, script.name))
        script = ResourceResolver::Document();
    return environment.loadModule(script.folder, script.name);
}

}  // namespace

void setValueHandler(ApplicationCommandTarget& target, const std::wstring& name,
                     const std::wstring& value) {
    std::shared_ptr<Application> model =
        target.context() ? target.context()->getApplication() : nullptr;
    if (model)
        model->setValue(name, value, true);
}

void invokeHandler(ApplicationCommandTarget& target, const std::wstring& typeName) {
    std::shared_ptr<LayoutRepository> layouts =
        target.context() ? target.context()->getLayoutRepository() : nullptr;
    if (!layouts || !StringUtil::regexMatch(typeName, L"Command::.*"))
        return;
    // Sharing the repository's registry lets the type name resolve to the same factories the
    // layouts use.
    DIContainer container(layouts->getRegistry());
    container.beginDocument();
    container.beginItem(L"command", typeName);
    container.endItem();
    container.endRootItem();
    // The instances have to be in the container before startBuild, so that the command can find
    // them while it is created.
    for (const DI::InstanceItem& instance : target.instances())
        container.addInstance(instance);
    container.startBuild();
    // The agents of the command types hand out the coordinator that carries the command out.
    if (auto command = std::static_pointer_cast<Coordinator>(container.findObject(L"command")))
        command->execute();
    container.finishBuild();
}

void doLuaHandler(ApplicationCommandTarget& target, const std::wstring& address) {
    const std::shared_ptr<ScreenContext>& context = target.context();
    if (!context)
        return;
    std::shared_ptr<LocalStorage> storage = context->getLocalStorage();
    LuaEnv environment(storage);
    environment.open();
    addProviders(environment, context, &target.context());
    ResourceResolver resolver(storage);
    // Starts as true so that a text that is no address ends without an error box.
    bool loaded = true;
    {
        // The block ends the entry before the error box opens and before the environment is
        // closed.
        ThreadWindowEntry entry(context->window);
        if (resolver.isAddress(address))
            loaded = runScript(environment, resolver, address);
    }
    if (!loaded)
        MessageBoxW(context->window, environment.takeErrors().c_str(), L"Lua Error",
                    kLuaErrorStyle);
    environment.close();
}
