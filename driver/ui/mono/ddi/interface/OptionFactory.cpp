/*
 * Reads the option tree's layout and makes the items that fill it. create is the way in: it hands
 * out a factory only after readTree has found the description in the driver's storage and
 * readGroups has turned it into groups_. The caller then sizes an OPTITEM array with createItems
 * and passes its elements one at a time to buildItem, which looks the name up in the capability
 * database. The database and wording pointers are borrowed and must outlive the factory.
 */
#include "driver/ui/mono/ddi/interface/OptionFactory.h"

#include <cstring>
#include <new>

#include "common/foundation/ExtensionInfo.h"
#include "common/foundation/JsonPath.h"
#include "common/foundation/LocalStorage.h"
#include "common/foundation/LocalStorageReadOnly.h"
#include "common/foundation/ModuleIni.h"
#include "common/foundation/PrinterHandle.h"
#include "common/foundation/RegistryAccess.h"
#include "driver/ui/mono/ddi/interface/BadAllocation.h"
#include "driver/ui/mono/ddi/interface/OptItemBuilder.h"
#include "driver/ui/mono/ddi/interface/datalayer/CapsDBIF.h"

OptionFactory* OptionFactory::create(HMODULE module, CriticalSectionLock* lock,
                                     PrinterHandle* printer, CapsDBIF* database, LangDB* wording) {
    if (!module || !printer || !database || !wording)
        return nullptr;
    try {
        std::unique_ptr<OptionFactory> factory(
            required(new (std::nothrow) OptionFactory(database, wording), "OptionFactory"));
        // Ownership passes to the caller only when the tree was read; otherwise the unique_ptr
        // deletes the factory on the way out.
        return factory->readTree(module, lock, printer) ? factory.release() : nullptr;
    } catch (...) {
        return nullptr;
    }
}

bool OptionFactory::readTree(HMODULE module, CriticalSectionLock* lock, PrinterHandle* printer) {
    ExtensionInfo extensions(module, printer);
    std::unique_ptr<LocalStorage> storage(LocalStorage::create(
        printer->getDriverName(), getPrinterDirectoryName(printer, lock),
        ModuleIni::getDataFilePath(module, DataFileKind::archive), extensions.getNames(), L"cfz"));
    // The archive pointer must stay in scope until readGroups is done, because the document is
    // reached through it; the groups keep copies. Missing storage, archive or document each end as
    // a null document and so as false.
    std::shared_ptr<LocalStorage::ReadOnly> archive = storage ? storage->getReadOnly() : nullptr;
    const Json::Value* document =
        archive ? archive->getDocument(L"cpsui/", L"cpsui_tree.json") : nullptr;
    return document && readGroups(*document, groups_);
}

bool OptionFactory::readGroups(const Json::Value& document, std::vector<OptionGroup>& groups) {
    // The caller's earlier groups are dropped even when the answer turns out to be false.
    groups.clear();
    bool lastKept = false;
    for (const std::wstring& name : JsonPath::getMemberNames(document, L".")) {
        // The name goes in as an argument, so that no character of it reads as a path step.
        const JsonPath::Args member = JsonPath::keyArgs(name);
        OptionGroup group;
        group.name = name;
        group.order = JsonPath::getInt(document, L".%.order", member);
        group.level = JsonPath::getInt(document, L".%.level", member);
        group.icon = JsonPath::getInt(document, L".%.icon", member);
        group.items = JsonPath::getStringArray(document, L".%.items", member);
        // Set anew for each member, so the last one decides the answer. With members A (two items)
        // and B (no items), groups holds A and the result is false; with B before A it is true. An
        // empty document gives false.
        lastKept = !group.items.empty();
        if (lastKept)
            groups.push_back(std::move(group));
    }
    return lastKept;
}

std::unique_ptr<OPTITEM[]> OptionFactory::createItems(const std::vector<std::wstring>& names) {
    if (names.empty())
        return nullptr;
    // The nothrow form turns a failed allocation into the null answer instead of an exception.
    std::unique_ptr<OPTITEM[]> items(new (std::nothrow) OPTITEM[names.size()]);
    if (!items)
        return nullptr;
    // new leaves the OPTITEMs uninitialised, so the whole array is cleared: for 3 names, 3 *
    // sizeof(OPTITEM) bytes. buildItem relies on this, since it leaves the item untouched when the
    // database has no record.
    std::memset(static_cast<void*>(items.get()), 0, sizeof(OPTITEM) * names.size());
    return items;
}

// A setup that runs out of memory leaves the item without a type.
std::unique_ptr<OptItemBuilder> OptionFactory::buildItem(const std::wstring& name, OPTITEM* item) {
    // The record is on loan from the database and has to go back through releaseList. That is why
    // exceptions are caught below instead of leaving the method.
    CDB_Item_S* record = database_->getItem(name.c_str());
    if (!record)
        return nullptr;
    std::unique_ptr<OptItemBuilder> builder;
    try {
        builder = makeOptItemBuilder(*record, database_, wording_, name, item);
        builder->initialise(*record);
        // An exception in setup is held apart from the outer handler: the builder and what
        // initialise wrote are kept, and only the type is taken away.
        try {
            builder->setup(*record);
        } catch (...) {
            item->pOptType = nullptr;
        }
    } catch (...) {
        // Here no builder can be returned, so the item is cleared too and holds nothing that
        // initialise or the builder put there.
        builder.reset();
        std::memset(static_cast<void*>(item), 0, sizeof *item);
    }
    database_->releaseList(record);
    return builder;
}
