/*
 * Runs one function of the print-ticket Lua script for a conversion and returns its text. For each
 * call a TicketCall builds the settings model, loads it from the working DEVMODE, opens a fresh
 * Lua environment whose modules reach the request, the metadata and the public DEVMODE fields,
 * calls the function and then stores the settings. Only the Encrypt object outlives the call, kept
 * by the provider for the next one. Failures surface as false, with exceptions stopped in the
 * runner.
 */
#include "driver/ui/mono/ddi/interface/TicketConversionRunner.h"

#include <lua.hpp>

#include <memory>
#include <vector>

#include "common/foundation/DriverContext.h"
#include "common/foundation/LocalStorage.h"
#include "common/foundation/PrinterHandle.h"
#include "common/script/BuiltinModuleProvider.h"
#include "common/script/CapsModuleProvider.h"
#include "common/script/DriverModuleProvider.h"
#include "common/script/LuaEnv.h"
#include "driver/ui/mono/ddi/interface/BadAllocation.h"
#include "driver/ui/mono/ddi/interface/DevmodeModuleProvider.h"
#include "driver/ui/mono/ddi/interface/PrintTicketModuleProvider.h"
#include "driver/ui/mono/ddi/interface/PrintTicketProviderCore.h"
#include "driver/ui/mono/ddi/interface/PublicDevmodeFields.h"
#include "driver/ui/mono/ddi/interface/datalayer/DeviceDBIF.h"
#include "driver/ui/mono/ddi/interface/datalayer/DriverStorage.h"
#include "driver/ui/mono/ddi/interface/datalayer/MetaData.h"
#include "driver/ui/mono/ddi/interface/datalayer/Validation.h"
#include "driver/ui/mono/ddi/interface/services/Encrypt.h"

namespace {

// The call context flags the property sheets use too.
constexpr DWORD kTicketContextFlags = 46;
const wchar_t kScriptFolder[] = L"script/lua/printticket";
const wchar_t kScriptName[] = L"printticket.lua";
const char kDriverKind[] = "monolithic";

// Everything one conversion builds, released in reverse order of making when it ends.
class TicketCall {
  public:
    // The request and both DEVMODEs stay the caller's and must outlive this object; either DEVMODE
    // may be null.
    TicketCall(PrintTicketProviderCore& provider, TicketRequest* request, PDEVMODEW devModeIn,
               PDEVMODEW devModeOut)
        : provider_(provider), request_(request), devModeIn_(devModeIn), devModeOut_(devModeOut) {}
    // Covers the paths where an exception skips the close in run(). After a normal run close() is
    // called a second time here.
    ~TicketCall() {
        if (environment_)
            environment_->close();
    }
    TicketCall(const TicketCall&) = delete;
    TicketCall& operator=(const TicketCall&) = delete;

    bool run(const std::string& entryFunction, std::string& resultText);

  private:
    void makeSettings();
    void readWorkingDevmode();
    bool loadSettings();
    void makeEnvironment();
    bool callEntry(const std::string& entryFunction, std::string& resultText);
    void storeSettings();

    PrintTicketProviderCore& provider_;
    TicketRequest* request_;
    PDEVMODEW devModeIn_;
    PDEVMODEW devModeOut_;
    // Points at the caller's input or into printerDevmode_, and stays null when there is neither
    // an input nor a device database.
    const DEVMODEW* working_ = nullptr;

    // The order of these members matters: the last is destroyed first, so the environment goes
    // before the fields and metadata its modules point to, and the context goes last.
    std::unique_ptr<DriverContext> context_;
    std::unique_ptr<MetaDataIF> metadata_;
    std::unique_ptr<ValidationIF> validation_;
    std::vector<BYTE> printerDevmode_;
    std::unique_ptr<PublicDevmodeFields> fields_;
    std::shared_ptr<LocalStorage> storage_;
    std::unique_ptr<LuaEnv> environment_;
};

bool TicketCall::run(const std::string& entryFunction, std::string& resultText) {
    makeSettings();
    // A failed load ends the conversion before any script runs, and nothing is stored.
    if (!loadSettings())
        return false;
    makeEnvironment();
    std::string result;
    const bool called =
        environment_->loadModule(kScriptFolder, kScriptName) && callEntry(entryFunction, result);
    // Assigned even when the call failed; the text is then empty.
    resultText = result;
    // The script environment is closed before the settings are stored, so no script code can
    // change the fields while they are written out.
    environment_->close();
    storeSettings();
    return called;
}

// The call context, the metadata, the validation object, the working DEVMODE and the public
// fields, in that order.
void TicketCall::makeSettings() {
    context_.reset(required(new DriverContext(kTicketContextFlags), "DriverContext"));
    PrinterHandle* printer = provider_.printer();
    metadata_.reset(required(MetaData::create(provider_.moduleInstance(), provider_.moduleLock(),
                                              printer, context_.get(), provider_.capsDB()),
                             "MetaData"));
    // Made on the first conversion and kept by the provider, so later ones reuse it.
    if (!provider_.encrypt())
        provider_.keepEncrypt(Encrypt::create(provider_.moduleInstance()));
    // Without a translator validation_ stays null, which loadSettings() then hands to required().
    if (provider_.encrypt())
        validation_.reset(Validation::create(
            provider_.moduleInstance(), provider_.moduleLock(), provider_.encrypt(), printer,
            printer->getPrinterName(), printer->getDriverName(), metadata_.get(), context_.get()));
    // Needs the metadata made above, since the device database comes from it.
    readWorkingDevmode();
    fields_ = std::make_unique<PublicDevmodeFields>(devModeOut_ ? devModeOut_ : working_);
}

// Without a DEVMODE of the caller's, the printer's as the spooler keeps it; it stays zero when
// that is no driver DEVMODE.
void TicketCall::readWorkingDevmode() {
    working_ = devModeIn_;
    if (working_)
        return;
    DeviceDBIF* device = metadata_->getDeviceDB();
    if (!device)
        return;
    printerDevmode_.assign(PrintTicketProviderCore::kDevmodeSize, 0);
    device->getPrinterDevmode(printerDevmode_.data());
    // working_ now points into the vector, which must not be resized while the call lasts.
    working_ = reinterpret_cast<const DEVMODEW*>(printerDevmode_.data());
}

bool TicketCall::loadSettings() {
    required(validation_.get(), "Validation");
    // The three options are switched on before load(), so that they are in force when the settings
    // are read.
    validation_->enableJobcode();
    validation_->enableRegistry();
    validation_->enablePlugin();
    return validation_->load(working_, reinterpret_cast<BYTE*>(devModeOut_),
                             devModeOut_ ? PrintTicketProviderCore::kDevmodeSize : 0);
}

// The settings storage over the driver archive and a fresh environment with the five module
// providers.
void TicketCall::makeEnvironment() {
    // Ownership is released from open()'s result so that required() can check the bare pointer
    // before the shared one takes it.
    storage_.reset(required(
        DriverStorage::open(provider_.moduleInstance(), provider_.moduleLock(), provider_.printer())
            .release(),
        "LocalStorage"));
    environment_ = std::make_unique<LuaEnv>(storage_);
    if (!environment_->open())
        throw BadAllocation("LuaEnv");
    // The providers get plain pointers to the environment, metadata, request and fields and own
    // none of them.
    environment_->addModuleProvider(
        DriverModuleProvider::create(environment_.get(), provider_.moduleInstance(),
                                     provider_.printer(), provider_.moduleLock(), L""));
    environment_->addModuleProvider(BuiltinModuleProvider::create());
    environment_->addModuleProvider(CapsModuleProvider::create(metadata_.get()));
    environment_->addModuleProvider(std::make_shared<PrintTicketModuleProvider>(request_));
    environment_->addModuleProvider(std::make_shared<DevmodeModuleProvider>(fields_.get()));
}

// A Lua error's message is dropped; a result that is no string gives the empty text.
bool TicketCall::callEntry(const std::string& entryFunction, std::string& resultText) {
    // Every path pops what it pushed, so the Lua stack is left as it was found.
    lua_State* state = environment_->state();
    lua_getglobal(state, entryFunction.c_str());
    // A missing global is pushed as nil, so it too has to be popped.
    if (!lua_isfunction(state, -1)) {
        lua_pop(state, 1);
        return false;
    }
    lua_pushstring(state, kDriverKind);
    // On an error Lua leaves one message in place of the function and its argument, hence a single
    // pop.
    if (lua_pcall(state, 1, 1, 0) != LUA_OK) {
        lua_pop(state, 1);
        return false;
    }
    // The exact type is tested because lua_isstring would also accept a number.
    if (lua_type(state, -1) == LUA_TSTRING) {
        size_t length = 0;
        const char* text = lua_tolstring(state, -1, &length);
        // Copied with its length, so zero bytes inside survive, and before the pop, after which
        // Lua may free the text.
        resultText.assign(text, length);
    }
    lua_pop(state, 1);
    return true;
}

// Runs whether or not the script succeeded. The public fields go in after the settings
// store, so its checksums do not cover them.
void TicketCall::storeSettings() {
    if (devModeIn_)
        validation_->store();
    // Only fields the script set are written; those it merely read are left alone.
    if (devModeOut_)
        writePublicDevmodeFields(devModeOut_, fields_->changedValues());
}

class ModuleRunner final : public TicketConversionRunner {
  public:
    bool runTicketScript(PrintTicketProviderCore& provider, const std::string& entryFunction,
                         TicketRequest* request, std::string& resultText, PDEVMODEW devModeIn,
                         PDEVMODEW devModeOut) override {
        // Cleared before the checks, so a refused call leaves no text from an earlier one.
        resultText.clear();
        if (entryFunction.empty() || !request || !provider.printer())
            return false;
        try {
            // Lives inside the try block, so its clean-up is finished before false is returned for
            // an exception.
            TicketCall call(provider, request, devModeIn, devModeOut);
            return call.run(entryFunction, resultText);
        } catch (...) {
            return false;
        }
    }
};

}  // namespace

TicketConversionRunner& moduleTicketConversionRunner() {
    // Made on the first call and shared afterwards; it has no members, so conversions share no
    // state through it.
    static ModuleRunner runner;
    return runner;
}
