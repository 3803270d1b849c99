/*
 * Serves three script modules by comparing the requested name and handing the matching database to
 * its builder. Each load asks the metadata interface for the database again, and a builder runs
 * only with a non-null one, so a refused load never reaches the Lua state.
 */
#include "common/script/CapsModuleProvider.h"

#include <new>
#include <stdexcept>

#include "driver/ui/mono/ddi/interface/datalayer/MetaDataIF.h"

std::shared_ptr<CapsModuleProvider> CapsModuleProvider::create(MetaDataIF* metaData) {
    try {
        // The constructor is private, so std::make_shared could not call it.
        return std::shared_ptr<CapsModuleProvider>(new CapsModuleProvider(metaData));
    } catch (const std::bad_alloc&) {
        throw std::runtime_error("Bad Allocation : CapsModuleProvider.");
    }
}

CapsModuleProvider::CapsModuleProvider(MetaDataIF* metaData) : metaData_(metaData) {
    // Each name here matches a branch of load; one listed without a branch would be answered with
    // false.
    names_ = {"Mogu.CapsDB", "Mogu.LangDB", "Mogu.PaperDB"};
}

bool CapsModuleProvider::load(lua_State* state, const std::string& name) {
    if (metaData_ == nullptr)
        return false;
    if (name == "Mogu.CapsDB") {
        void* database = metaData_->getCapsDB();
        if (database == nullptr)
            return false;
        capsmodules::buildCapsDB(state, database);
        return true;
    }
    if (name == "Mogu.LangDB") {
        void* database = metaData_->getLangDB();
        if (database == nullptr)
            return false;
        capsmodules::buildLangDB(state, database);
        return true;
    }
    if (name == "Mogu.PaperDB") {
        void* database = metaData_->getPaperDB();
        if (database == nullptr)
            return false;
        capsmodules::buildPaperDB(state, database);
        return true;
    }
    return false;
}
