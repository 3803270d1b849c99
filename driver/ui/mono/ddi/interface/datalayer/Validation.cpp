/*
 * Applies feature streams to the capability database and collects them again for a DEVMODE and the
 * outside stores. A load attaches the caller's buffers to the one DriverDevmode work copy, then
 * applies the chosen sources in a fixed order; a store serializes from the database and writes
 * back through that same work copy. The two calls share state on the object: three flags choose
 * the sources, and hasOutput_ remembers whether the last load had a buffer, so a store depends on
 * the load before it. The convert and reset calls are such a pair with the flags switched in
 * between.
 */
#include "driver/ui/mono/ddi/interface/datalayer/Validation.h"

#include <new>

#include "common/foundation/DriverContext.h"
#include "common/foundation/DrvDevmode.h"
#include "driver/ui/mono/ddi/interface/datalayer/CapsDBValueSource.h"
#include "driver/ui/mono/ddi/interface/datalayer/Deserialize.h"
#include "driver/ui/mono/ddi/interface/datalayer/DevmodeFieldRules.h"
#include "driver/ui/mono/ddi/interface/datalayer/DriverDevmode.h"
#include "driver/ui/mono/ddi/interface/datalayer/FeatureStores.h"
#include "driver/ui/mono/ddi/interface/datalayer/MetaDataIF.h"
#include "driver/ui/mono/ddi/interface/datalayer/Serialize.h"

namespace {

// A buffer finish could not fill whole is refused before anything is read or written; no
// buffer at all is a load or store of the outside stores only.
bool isUsableOutput(const BYTE* output, DWORD outputSize) {
    // A null output passes with whatever size comes with it; with a buffer, 4839 bytes are refused
    // and 4840 are enough.
    if (!output || outputSize >= kDrvDevmodeSize)
        return true;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return false;
}

}  // namespace

// The result belongs to the caller. The names are copied, but the lock, translator, printer,
// metadata and context are kept as plain pointers and must outlive the object.
ValidationIF* Validation::create(HMODULE module, CriticalSectionLock* lock, Encrypt* translator,
                                 PrinterHandle* printer, const wchar_t* printerName,
                                 const wchar_t* driverName, MetaDataIF* metadata,
                                 DriverContext* context) {
    if (!module || !printer || !printerName || !driverName || !metadata || !context)
        return nullptr;
    try {
        // Held by a unique_ptr until the end, so that a missing work copy or an exception also
        // destroys the half-built object.
        std::unique_ptr<Validation> validation(new Validation(
            module, lock, translator, printer, printerName, driverName, metadata, context));
        // Made after the constructor has run, because the work copy is handed a pointer to the
        // rules the constructor creates.
        validation->work_.reset(DriverDevmode::create(module, lock, printer, printerName,
                                                      validation->rules_.get(), context));
        if (!validation->work_)
            return nullptr;  // "Bad Allocation : DriverDevmode."
        return validation.release();
    } catch (...) {
        return nullptr;  // "Bad Allocation : Validation."
    }
}

// The rules are built from the parameters, not from the members: context_ is declared after rules_
// and so has no value yet when the rules are made.
Validation::Validation(HMODULE module, CriticalSectionLock* lock, Encrypt* translator,
                       PrinterHandle* printer, const wchar_t* printerName,
                       const wchar_t* driverName, MetaDataIF* metadata, DriverContext* context)
    : module_(module),
      lock_(lock),
      translator_(translator),
      printer_(printer),
      printerName_(printerName),
      driverName_(driverName),
      metadata_(metadata),
      rules_(new DevmodeFieldRules(metadata, context)),
      context_(context) {}

Validation::~Validation() {
    // The work copy was given a raw pointer to the rules, so it has to go before them.
    work_.reset();
    rules_.reset();
}

bool Validation::load(const DEVMODEW* input, BYTE* output, DWORD outputSize) {
    DevmodeFieldRules::CallScope call(*rules_);
    try {
        // Checked before the attach, so a refused buffer leaves the work copy and hasOutput_ as
        // the previous load set them.
        if (!isUsableOutput(output, outputSize))
            return false;
        work_->attach(input, output);
        // The store takes no arguments; this flag tells it whether the DEVMODE steps have a buffer
        // to fill.
        hasOutput_ = output != nullptr;
        CapsDBIF* client = metadata_->getCapsDB();
        if (!client)
            return false;
        CapsDBValueSource source(client);
        return loadSources(input, source);
    } catch (...) {
        return false;
    }
}

// The answers of the single sources are not looked at.
bool Validation::loadSources(const DEVMODEW* input, FeatureValueSource& source) {
    // The order matters when two sources carry the same feature: registry, job code, plug-in area,
    // devmode area, and the public DEVMODE fields last.
    std::unique_ptr<Deserialize> deserialize(
        Deserialize::create(module_, lock_, printer_, &source));
    if (!deserialize)
        return false;  // "Bad Allocation : Deserialize."
    // Both outside stores read into this one block, which is applied only after its read
    // succeeded.
    std::vector<BYTE> block;
    if (registry_ && translator_ &&
        FeatureStores::readRegistryStream(printer_, lock_, *translator_, block))
        deserialize->apply(block);
    if (jobcode_ &&
        FeatureStores::readJobcodeStream(module_, lock_, translator_, context_, printer_, block))
        deserialize->apply(block);
    if (input) {
        // Stream area 1 is the plug-in's and area 0 the devmode's; the store uses the same
        // numbers.
        if (plugin_)
            deserialize->apply(work_->readStream(1));
        deserialize->apply(work_->readStream(0));
        work_->applyPublicFields();
    }
    // True even when no source could be read; the false answers of a load come from the buffer
    // check, a missing database client or deserializer, or an exception.
    return true;
}

bool Validation::store() {
    DevmodeFieldRules::CallScope call(*rules_);
    try {
        CapsDBIF* client = metadata_->getCapsDB();
        if (!client)
            return false;
        CapsDBValueSource source(client);
        return storeSources(source);
    } catch (...) {
        return false;
    }
}

// Only the last step's answer counts: a failed outside write is not reported when the DEVMODE
// step runs after it.
bool Validation::storeSources(FeatureValueSource& source) {
    std::unique_ptr<Serialize> serialize(Serialize::create(module_, lock_, printer_, &source));
    if (!serialize)
        return false;  // "Bad Allocation : Serialize."
    // Each step that runs overwrites this. With registry and job code on and no output buffer, a
    // failed registry write followed by a good job-code write answers true.
    bool result = false;
    std::vector<BYTE> block;
    if (registry_) {
        result = serialize->collectRegistryItems(block);
        if (result)
            result = translator_ &&
                     FeatureStores::writeRegistryStream(printer_, lock_, *translator_, block);
    }
    if (jobcode_) {
        result = serialize->collectJobcodeItems(block);
        if (result)
            result = FeatureStores::writeJobcodeStream(module_, lock_, translator_, context_,
                                                       printer_, block);
    }
    // The plug-in area lies in the DEVMODE, so it needs a buffer, and it is written before the
    // devmode step because that step ends with finish.
    if (plugin_ && hasOutput_) {
        result = serialize->collectPluginItems(block);
        if (result)
            result = work_->writeStream(1, block);
    }
    if (hasOutput_)
        result = storeDevmode(*serialize);
    return result;
}

bool Validation::storeDevmode(Serialize& serialize) {
    std::vector<BYTE> block;
    bool result = serialize.collectDevmodeItems(block);
    // Changes the collected block in memory, so it has to come between collecting and writing.
    if (context_->has(DriverContext::kPropertySheet))
        fixCustomPaperFeedDirection(block, metadata_->getPaperDB());
    if (result)
        result = work_->writeStream(0, block);
    if (result)
        result = work_->finish();
    return result;
}

bool Validation::convert(const DEVMODEW* input, BYTE* output, DWORD outputSize) {
    DevmodeFieldRules::CallScope call(*rules_);
    if (!isUsableOutput(output, outputSize))
        return false;
    // Switched on after the size check, so a refused call leaves the flags alone. It is off again
    // before the store, which keeps the device settings from being written back; the job-code and
    // plug-in flags stay as the caller set them.
    enableRegistry();
    const bool loaded = load(input, output, outputSize);
    disableRegistry();
    // Run even after a failed load, and kept out of the && below, which would skip it.
    const bool stored = store();
    return loaded && stored;
}

bool Validation::resetToDefaults(BYTE* output, DWORD outputSize) {
    DevmodeFieldRules::CallScope call(*rules_);
    if (!isUsableOutput(output, outputSize))
        return false;
    enableRegistry();
    enableJobcode();
    disablePlugin();
    bool loaded = false;
    try {
        // These bytes are gone when the try block ends, before the store, so nothing in the store
        // may go back to the input.
        std::vector<BYTE> factory(kDrvDevmodeSize);
        if (rules_->getFactoryDefaultBytes(factory.data()))
            loaded = load(reinterpret_cast<const DEVMODEW*>(factory.data()), output, outputSize);
        else
            loaded = load(nullptr, output, outputSize);
    } catch (...) {
        loaded = false;
    }
    // With both outside flags off the store writes the DEVMODE alone; the settings just read do
    // not go back to their stores.
    disableRegistry();
    disableJobcode();
    const bool stored = store();
    return loaded && stored;
}
