/*
 * Reads a printer's installed configuration over its port and turns device codes into the model's
 * keywords. After create has opened the port, the value readers call ensureFunctionOpen, which
 * requests the configuration function once and remembers the outcome, and then fetch values by
 * number. The printer address and the model name need only the session. Tables arrive as parallel
 * lists, one per column, which are joined by position and cut to the shortest.
 */
#include "driver/capsdb/capsdb/BidiUpdater.h"

#include <algorithm>
#include <new>

#include "driver/capsdb/capsdb/DeviceKeyTables.h"
#include "driver/capsdb/capsdb/StringUtil.h"

namespace {

// Values by identifier.
constexpr DWORD kTrayCodes = 1;
constexpr DWORD kOptionCodes = 2;
constexpr DWORD kFeatureCodes = 3;
constexpr DWORD kMemoryKilobytes = 11;
constexpr DWORD kTrayPaperCodes = 20;
constexpr DWORD kTrayMediaCodes = 21;
constexpr DWORD kTrayFlags = 23;
constexpr DWORD kCustomMediaCodes = 80;
constexpr DWORD kCustomBaseCodes = 81;
constexpr DWORD kCustomNames = 82;
constexpr DWORD kCustomCharsets = 83;
constexpr DWORD kSecurePrint = 300;
constexpr DWORD kPluginNames = 304;
constexpr DWORD kPluginStates = 306;

std::wstring wide(const std::string& text) {
    return capsdb::StringUtil::toWide(text);
}

}  // namespace

std::unique_ptr<BidiUpdater> BidiUpdater::create(DeviceCommDll* deviceComm, DWORD* portKind,
                                                 int32_t* code) {
    // Preset so that a failed allocation or a missing session reports 2; once the port has been
    // tried, its own answer replaces this.
    if (code)
        *code = 2;
    std::unique_ptr<BidiUpdater> updater(new (std::nothrow) BidiUpdater);
    if (!updater)
        return nullptr;
    if (deviceComm)
        updater->session_ = DeviceCommSession::create(deviceComm);
    if (!updater->session_)
        return nullptr;
    DWORD kind = 0;
    const DWORD opened = updater->session_->openPort(&kind);
    // Handed out before the result is tested, so the caller gets the kind even when opening
    // failed.
    if (portKind)
        *portKind = kind;
    if (code)
        *code = static_cast<int32_t>(opened);
    if (opened != 0)
        return nullptr;
    return updater;
}

bool BidiUpdater::ensureFunctionOpen() {
    if (openTried_)
        return functionOpen_;
    // Set before the request, so a failure is remembered too: later calls return false at once
    // instead of asking the device again.
    openTried_ = true;
    if (!session_)
        return false;
    functionOpen_ = session_->bidiRequest(&functionHandle_, kFunctionId) == 0;
    return functionOpen_;
}

// Uses session_ and functionHandle_ unchecked, as readTexts and readBytes do, so callers must
// first have had true from ensureFunctionOpen.
bool BidiUpdater::readInts(DWORD valueId, std::vector<DWORD>* values) {
    return session_->getBidiInts(functionHandle_, valueId, values) == 0;
}

bool BidiUpdater::readTexts(DWORD valueId, std::vector<std::string>* texts) {
    return session_->getBidiStrings(functionHandle_, valueId, texts) == 0;
}

bool BidiUpdater::readBytes(DWORD valueId, std::vector<BYTE>* bytes) {
    return session_->getBidiBytes(functionHandle_, valueId, bytes) == 0;
}

bool BidiUpdater::getPrinterAddress(std::wstring* address) {
    if (!address || !session_)
        return false;
    std::vector<BYTE> bytes;
    if (session_->getPrinterAddress(&bytes) != 0)
        return false;
    // The conversion reads up to a zero byte, so one is added; it also makes an empty answer an
    // empty string.
    bytes.push_back(0);
    *address = wide(reinterpret_cast<const char*>(bytes.data()));
    return true;
}

std::vector<DWORD> BidiUpdater::getLocalOptions() {
    std::vector<DWORD> codes;
    if (!ensureFunctionOpen() || !readInts(kOptionCodes, &codes))
        return {};
    return codes;
}

std::wstring BidiUpdater::getModelName(int32_t* code) {
    std::string name;
    const DWORD result = session_ ? session_->getModelName(&name) : 2;
    if (code)
        *code = static_cast<int32_t>(result);
    return wide(name);
}

bool BidiUpdater::getCustomMediaTypes(std::vector<ValueEntry>* list, DataAccessAdapter*) {
    if (!list || !ensureFunctionOpen())
        return false;
    std::vector<std::string> names;
    std::vector<DWORD> codes;
    std::vector<DWORD> bases;
    std::vector<DWORD> charsets;
    // All four columns must be read before anything is appended, so a failure part-way leaves the
    // list as it was.
    if (!readTexts(kCustomNames, &names) || !readInts(kCustomMediaCodes, &codes) ||
        !readInts(kCustomBaseCodes, &bases) || !readInts(kCustomCharsets, &charsets))
        return false;
    // A row needs a value in every column: with 5 names, 5 codes, 4 bases and 5 charsets, 4
    // entries are appended and the fifth name is dropped.
    const size_t count = std::min({names.size(), codes.size(), bases.size(), charsets.size()});
    for (size_t i = 0; i < count; ++i) {
        ValueEntry entry;
        entry.mediaType = wide(lookupMediaTypeCode(static_cast<int32_t>(codes[i])));
        entry.baseMediaType = wide(lookupMediaTypeCode(static_cast<int32_t>(bases[i])));
        // The charset is resolved before the name, because decodeDeviceText needs its index.
        entry.charsetIndex = lookupCharsetIndex(static_cast<int32_t>(charsets[i]));
        entry.displayName = decodeDeviceText(names[i], entry.charsetIndex);
        list->push_back(entry);
    }
    return true;
}

bool BidiUpdater::hasFeature17(int32_t* code) {
    // This return leaves code untouched, so a caller that looks at it has to preset it.
    if (!ensureFunctionOpen())
        return false;
    std::vector<DWORD> features;
    const DWORD result = session_->getBidiInts(functionHandle_, kFeatureCodes, &features);
    if (code)
        *code = static_cast<int32_t>(result);
    return result == 0 && std::find(features.begin(), features.end(), 17u) != features.end();
}

DWORD BidiUpdater::getMemorySize(std::wstring* size) {
    if (!ensureFunctionOpen())
        return 2;
    // Only the first number counts; 524288 kilobytes, for example, is looked up as 536870912
    // bytes.
    std::vector<DWORD> kilobytes;
    const DWORD result = session_->getBidiInts(functionHandle_, kMemoryKilobytes, &kilobytes);
    if (result != 0)
        return result;
    // A value that holds no number is no answer.
    if (kilobytes.empty() || !size)
        return 2;
    // In 64 bits: 4 GiB and more in kilobytes would wrap as a 32-bit byte count.
    *size = wide(lookupMemorySize(static_cast<uint64_t>(kilobytes[0]) * 1024u));
    return 0;
}

bool BidiUpdater::getTrayPapers(std::vector<SettingsEntry>* list) {
    std::vector<DWORD> trays;
    std::vector<DWORD> papers;
    std::vector<DWORD> media;
    std::vector<DWORD> flags;
    if (!list || !ensureFunctionOpen() || !readInts(kTrayCodes, &trays) ||
        !readInts(kTrayPaperCodes, &papers) || !readInts(kTrayMediaCodes, &media) ||
        !readInts(kTrayFlags, &flags))
        return true;
    const size_t count = std::min({trays.size(), papers.size(), media.size(), flags.size()});
    for (size_t i = 0; i < count; ++i) {
        const PaperKey paper = lookupPaperCode(static_cast<int32_t>(papers[i]));
        const std::wstring mediaType = wide(lookupMediaTypeCode(static_cast<int32_t>(media[i])));
        // One device code can stand for several model trays. Each gets its own entry with the same
        // paper, media and flag; a code that yields no tray adds nothing.
        for (const std::string& tray : lookupTrayCodes(static_cast<int32_t>(trays[i]))) {
            SettingsEntry entry;
            entry.tray = wide(tray);
            entry.paperSize = wide(paper.first);
            entry.feedDirection = wide(paper.second);
            entry.mediaType = mediaType;
            // Only the lowest bit counts: 3 sets the flag, 2 does not.
            entry.flag = (flags[i] & 1) != 0;
            list->push_back(entry);
        }
    }
    return true;
}

std::vector<std::wstring> BidiUpdater::getInstalledPlugins() {
    std::vector<std::string> names;
    std::vector<BYTE> states;
    if (!ensureFunctionOpen() || !readTexts(kPluginNames, &names) ||
        !readBytes(kPluginStates, &states))
        return {};
    std::vector<std::wstring> installed;
    // Names and states are paired by position, so a name without a state is left out.
    const size_t count = std::min(names.size(), states.size());
    for (size_t i = 0; i < count; ++i) {
        if (states[i] == 1)
            installed.push_back(wide(names[i]));
    }
    return installed;
}

BYTE BidiUpdater::getSecurityPrint() {
    std::vector<BYTE> bytes;
    if (!ensureFunctionOpen() || !readBytes(kSecurePrint, &bytes) || bytes.empty())
        return 0;
    return bytes[0];
}
