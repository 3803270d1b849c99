/*
 * Finds the display text of a key and keeps the finished form for the next lookup. load picks the
 * languages, then fills the text and pattern tables from the process-wide shared tables, the cache
 * files or the archive's documents, in that order, and attaches the model's index. A lookup asks
 * the client's display string first, then the exact texts, then the patterns, and process turns a
 * raw text into the returned one. Two stores cross object borders: the wording tables under their
 * own mutex, and the index under the caller's critical section. The index is counted per model and
 * written back when its last user leaves.
 */
#include "common/include/LangDB.h"

#include <json/value.h>
#include <shlwapi.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <regex>

#include "common/foundation/CriticalSectionLock.h"
#include "common/foundation/DateTime.h"
#include "common/foundation/FileMark.h"
#include "common/foundation/JsonPath.h"
#include "common/foundation/LocalStorageReadOnly.h"
#include "common/foundation/StringUtil.h"
#include "common/foundation/SystemUtil.h"
#include "driver/ui/mono/ddi/interface/datalayer/CacheFile.h"
#include "driver/ui/mono/ddi/interface/datalayer/CapsDBIF.h"
#include "driver/ui/mono/ddi/interface/datalayer/CapsDBUtil.h"
#include "driver/ui/mono/ddi/interface/datalayer/DriverStorage.h"
#include "driver/ui/mono/ddi/interface/datalayer/StringHash.h"

namespace {

const wchar_t kFolder[] = L"metadata/wording/";
const wchar_t kChoiceDocument[] = L"wording.json";
const wchar_t kTextsFile[] = L"wordings.dat";
const wchar_t kPatternsFile[] = L"wordings_wc.dat";
const wchar_t kIndexFile[] = L"index.dat";
// Sizes passed to CacheFile::writeTable, one for each of the three cache files.
constexpr size_t kTextsCapacity = 0x20000;
constexpr size_t kPatternsCapacity = 0x4000;
constexpr size_t kIndexCapacity = 0x10000;

// The index of one model, shared by every LangDB of it in the module; only under the lock.
struct IndexEntry {
    std::unique_ptr<StringHash> table;
    // Number of databases attached to the table; the one that brings it to zero writes and removes
    // the entry.
    uint32_t references = 0;
    // Collects the indexChanged_ of each database that leaves, so the last one knows whether the
    // file needs writing.
    bool changed = false;
};

std::map<std::wstring, IndexEntry>& indexRegistry() {
    static std::map<std::wstring, IndexEntry> registry;
    return registry;
}

// The text and pattern tables read from trusted cache files, kept for the process: every
// capability database object of a job makes a wording database of the same model and
// language. They answer while the archive's time and both files' marks are unchanged; the
// tables are only read once loaded, so every database may share them.
struct SharedWording {
    DateTime archiveTime;
    FileMark texts, patterns;
    // Shared ownership lets a database go on using its tables after a newer pair has replaced this
    // entry.
    std::shared_ptr<StringHash> textsTable, patternsTable;
};

// Guards the map below only for the short lookup and store; the cache files are read without
// holding it.
std::mutex sharedWordingLock;

std::map<std::wstring, SharedWording>& sharedWording() {
    static std::map<std::wstring, SharedWording> wording;
    return wording;
}

// Empty when there is no client or it has no name; load and attachIndex then do nothing for the
// model.
std::wstring modelName(CapsDBIF* client) {
    const wchar_t* name = client ? client->getModelName() : nullptr;
    return name ? name : L"";
}

// Compares plain ranges so that the result does not depend on the locale.
bool isAsciiAlnum(wchar_t c) {
    return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

// Where the last mark begins, npos for none: "(&X)" when parenthesised, else "&X", X a letter
// or digit.
size_t lastMark(const std::wstring& text, bool parenthesised) {
    const size_t length = parenthesised ? 4 : 2;
    // Walks from the end so that the last mark wins; end never drops below the mark's length,
    // which keeps p inside the text. In "Print(&P)", 9 characters long, the first step looks at
    // position 5, finds "(&P)" and returns 5.
    for (size_t end = text.size(); end >= length; --end) {
        const wchar_t* p = text.data() + end - length;
        const bool found = parenthesised
                               ? p[0] == L'(' && p[1] == L'&' && isAsciiAlnum(p[2]) && p[3] == L')'
                               : p[0] == L'&' && isAsciiAlnum(p[1]);
        if (found)
            return end - length;
    }
    return std::wstring::npos;
}

// What the two patterns of stripAccelerator make of a text of ASCII characters alone, found
// without them (they cost more than the rest of a lookup, and a connection strips hundreds of
// texts): no mark in a text with a line break, which "." does not match. False for any other
// text.
bool stripAsciiAccelerator(const std::wstring& text, std::wstring& stripped) {
    // One character outside ASCII sends the whole text to the regular expressions, whose alnum
    // class can accept more letters than the ranges used here.
    for (wchar_t c : text)
        if (static_cast<uint32_t>(c) >= 0x80)
            return false;
    stripped = text;
    if (text.find_first_of(L"\r\n") != std::wstring::npos)
        return true;
    size_t at = lastMark(text, true);
    if (at != std::wstring::npos) {
        // Only one mark goes, and the parenthesised form has priority: "A&B(&C)" becomes "A&B",
        // with the earlier "&B" left in place.
        stripped.erase(at, 4);
        return true;
    }
    at = lastMark(text, false);
    if (at != std::wstring::npos)
        stripped.erase(at, 1);
    return true;
}

// Strips the last accelerator mark: "Print(&P)" and "&Print" give "Print".
std::wstring stripAccelerator(const std::wstring& text) {
    std::wstring stripped;
    if (stripAsciiAccelerator(text, stripped))
        return stripped;
    // Compiled once, on the first text that needs them. The greedy first group makes the last mark
    // the one that is dropped, as lastMark does for ASCII texts.
    static const std::wregex parenthesised(L"^(.*)[(]\\&[[:alnum:]][)](.*)$");
    static const std::wregex plain(L"^(.*)\\&([[:alnum:]].*)$");
    std::wsmatch match;
    if (std::regex_match(text, match, parenthesised) || std::regex_match(text, match, plain))
        return match.str(1) + match.str(2);
    return text;
}

}  // namespace

// The wording documents of the driver archive with their cache files.
class LangDocumentDB final : public LangDB {
  public:
    // Only stores the pointers; create calls load afterwards, and until then the lookups find no
    // tables.
    LangDocumentDB(HMODULE module, CriticalSectionLock* lock, PrinterHandle* printer,
                   CapsDBIF* client);
    ~LangDocumentDB() override;

    const wchar_t* getText(const wchar_t* key, int flags) override;
    const wchar_t* getOptionText(const wchar_t* feature, const wchar_t* option, int flags) override;
    const wchar_t* getLanguage() override;
    const wchar_t* getDefaultLanguage() override;
    void load();

  private:
    void chooseLanguages(LocalStorage& storage);
    bool loadDocument(LocalStorage& storage, const std::wstring& language,
                      const std::wstring& subFolder);
    // The archive's time as the caller read it (none without an archive); unknown when the
    // index opens the storage itself.
    using ArchiveTimeSeen = std::optional<std::optional<DateTime>>;
    // An omitted time means "unknown" and makes readIndex open the storage itself.
    void attachIndex(const std::wstring& model, const ArchiveTimeSeen& seen = std::nullopt);
    void readIndex(const std::wstring& model, StringHash& table, const ArchiveTimeSeen& seen);
    void releaseIndex();
    const wchar_t* lookup(const std::wstring& key, int flags);
    const std::wstring* matchedPattern(const std::wstring& key);
    const wchar_t* process(const std::wstring& key, const std::wstring& cacheKey,
                           const wchar_t* text, int flags);
    // For any file but the index, language_ must be set, as its value becomes a folder.
    std::wstring cachePath(const std::wstring& model, const std::wstring& file) const;

    HMODULE module_;
    CriticalSectionLock* lock_;
    PrinterHandle* printer_;
    CapsDBIF* client_;
    bool readCaches(CacheFile& textsCache, CacheFile& patternsCache, const DateTime& archiveTime);

    // Shared with other databases once read from the cache files; otherwise this one's own.
    std::shared_ptr<StringHash> texts_, patterns_;
    // Both own the strings handed to callers. processed_ answers later lookups by cache key;
    // substituted_ holds texts with limits filled in and is not consulted by lookup.
    std::unique_ptr<StringHash> processed_, substituted_;
    // Points into the registry's entry and is not owned here; valid from attachIndex to
    // releaseIndex.
    StringHash* index_ = nullptr;
    std::unique_ptr<std::wstring> language_, defaultLanguage_;
    // Set while getOptionText falls back to the option's own text, so that a nested call does not
    // fall back again.
    bool reentered_ = false;
    // Set when this database added a key to the shared index; passed on to the entry in
    // releaseIndex.
    bool indexChanged_ = false;
};

LangDB* LangDB::create(HMODULE module, CriticalSectionLock* lock, PrinterHandle* printer,
                       CapsDBIF* client) {
    if (!client)
        return nullptr;
    auto* db = new (std::nothrow) LangDocumentDB(module, lock, printer, client);
    if (db)
        db->load();
    return db;
}

LangDocumentDB::LangDocumentDB(HMODULE module, CriticalSectionLock* lock, PrinterHandle* printer,
                               CapsDBIF* client)
    : module_(module), lock_(lock), printer_(printer), client_(client) {}

LangDocumentDB::~LangDocumentDB() {
    try {
        // Releasing may write the index file and can throw, which must not leave a destructor.
        releaseIndex();
    } catch (...) {
    }
}

const wchar_t* LangDocumentDB::getLanguage() {
    return language_ ? language_->c_str() : nullptr;
}

const wchar_t* LangDocumentDB::getDefaultLanguage() {
    return defaultLanguage_ ? defaultLanguage_->c_str() : nullptr;
}

std::wstring LangDocumentDB::cachePath(const std::wstring& model, const std::wstring& file) const {
    // With model "M1" and language "en", names that safeComponent leaves unchanged, the texts go
    // to "wording\M1\en\wordings.dat" and the index to "wording\M1\index.dat". The index has no
    // language folder because the registry keeps one per model.
    std::wstring path = L"wording\\" + DriverStorage::safeComponent(model) + L"\\";
    if (!file.empty() && file != kIndexFile)
        path += DriverStorage::safeComponent(*language_) + L"\\";
    return path + file;
}

// ---- loading

void LangDocumentDB::load() {
    try {
        texts_.reset(new StringHash(true));
        patterns_.reset(new StringHash(true));
        processed_.reset(new StringHash(false));
        substituted_.reset(new StringHash(false));
    } catch (...) {
        return;  // the lookups treat missing tables as empty
    }
    try {
        std::unique_ptr<LocalStorage> storage = DriverStorage::open(module_, lock_, printer_);
        std::shared_ptr<LocalStorage::ReadOnly> archive = storage->getReadOnly();
        // Must run before any cachePath call for the wording files, since that dereferences
        // language_.
        chooseLanguages(*storage);
        const std::wstring model = modelName(client_);
        if (model.empty())
            return;
        const DateTime archiveTime = archive ? archive->getArchiveTime() : DateTime{};
        if (language_ && archive) {
            CacheFile textsCache(module_, lock_, printer_, cachePath(model, kTextsFile));
            CacheFile patternsCache(module_, lock_, printer_, cachePath(model, kPatternsFile));
            // False also covers the case where the first file was read and the second was not,
            // which leaves texts_ filled from the cache.
            if (!readCaches(textsCache, patternsCache, archiveTime)) {
                // A half-read cache must not be mixed with the documents.
                texts_.reset(new StringHash(true));
                patterns_.reset(new StringHash(true));
                // The model's document goes in before "common", and loadDocument keeps the first
                // text of a key, so the model's wording overrides the common one. The default
                // language is tried only when the chosen language has no such document.
                if (!loadDocument(*storage, *language_, model) && defaultLanguage_)
                    loadDocument(*storage, *defaultLanguage_, model);
                if (loadDocument(*storage, *language_, L"common") ||
                    (defaultLanguage_ && loadDocument(*storage, *defaultLanguage_, L"common"))) {
                    // Cached only when a "common" document was loaded. Otherwise the tables serve
                    // this object alone and the next load starts from the documents again.
                    textsCache.writeTable(*texts_, kTextsCapacity, archiveTime);
                    patternsCache.writeTable(*patterns_, kPatternsCapacity, archiveTime);
                }
            }
        }
        // The index is read against the archive time read above: opening the storage again
        // for it cost as much as the rest of the load.
        attachIndex(model, archive ? std::optional<DateTime>(archiveTime) : std::nullopt);
    } catch (...) {
        // Whatever was loaded stays; the client's display strings still answer.
        if (!index_) {
            // A null index_ means that the failure came before or during attaching. This second
            // try passes no archive time. If readIndex had thrown, the registry already holds the
            // table and only the reference is counted.
            try {
                attachIndex(modelName(client_));
            } catch (...) {
            }
        }
    }
}

// The shared tables when the files are as they were read; else both files, shared when both
// are trusted. Marks are taken before reading, so a file written meanwhile is read again.
bool LangDocumentDB::readCaches(CacheFile& textsCache, CacheFile& patternsCache,
                                const DateTime& archiveTime) {
    const std::wstring textsPath = textsCache.path(), patternsPath = patternsCache.path();
    const FileMark textsMark = FileMark::of(textsPath), patternsMark = FileMark::of(patternsPath);
    // Both paths form the key because the two tables are only valid as a pair.
    const std::wstring key = textsPath + L"|" + patternsPath;
    {
        std::lock_guard<std::mutex> guard(sharedWordingLock);
        auto hit = sharedWording().find(key);
        // All three must agree: the archive's time and the marks of both files. One rewritten file
        // is enough to have both read again.
        if (hit != sharedWording().end() && hit->second.archiveTime == archiveTime &&
            hit->second.texts.sameAs(textsMark) && hit->second.patterns.sameAs(patternsMark)) {
            texts_ = hit->second.textsTable;
            patterns_ = hit->second.patternsTable;
            return true;
        }
    }
    // On false the caller must replace both tables, since either may already hold entries.
    if (!textsCache.readTable(*texts_, archiveTime) ||
        !patternsCache.readTable(*patterns_, archiveTime))
        return false;
    std::lock_guard<std::mutex> guard(sharedWordingLock);
    // From here on other databases may read these tables without a lock, so nothing may add to
    // them. loadDocument runs only after load has put new tables in their place. Two threads that
    // read the same files at once both store a pair, and the later one stays.
    sharedWording()[key] = SharedWording{archiveTime, textsMark, patternsMark, texts_, patterns_};
    return true;
}

// Sets language_ and defaultLanguage_ from the archive's choice document. The mode says what
// identifies the user, the UI language or the login name; the first list entry naming it supplies
// the language, otherwise ".default" does. Without the document both stay null and load skips the
// wording documents.
void LangDocumentDB::chooseLanguages(LocalStorage& storage) {
    std::shared_ptr<LocalStorage::ReadOnly> archive = storage.getReadOnly();
    const Json::Value* choice = archive ? archive->getDocument(kFolder, kChoiceDocument) : nullptr;
    if (!choice)
        return;
    const std::wstring mode = JsonPath::getString(*choice, L".mode");
    std::wstring listPath, idMember, own;
    if (mode == L"locale") {
        listPath = L".locales";
        idMember = L"locale_id";
        own = SystemUtil::getUiLanguageId();
    } else if (mode == L"user") {
        listPath = L".users";
        idMember = L"login";
        own = SystemUtil::getEffectiveUserName(false);
    }
    // Any other mode leaves listPath empty, which gives no entries and so the default language.
    const int32_t entries =
        listPath.empty() ? 0 : static_cast<int32_t>(JsonPath::getSize(*choice, listPath));
    // An empty own is not compared at all, otherwise an entry with an empty id would match a user
    // who could not be determined.
    for (int32_t i = 0; i < entries && !own.empty() && !language_; ++i) {
        const std::wstring entry = listPath + L"[%]";
        const std::wstring language =
            JsonPath::getString(*choice, entry + L".language", JsonPath::indexArgs(i));
        // For the third login entry, i = 2, the path is ".users[2].login". An entry may list
        // several ids that share one language.
        const std::vector<std::wstring> ids = JsonPath::getStringArray(
            *choice, listPath + L"[" + std::to_wstring(i) + L"]." + idMember);
        for (const std::wstring& id : ids)
            if (id == own) {
                // If the entry's language is empty, loadDocument refuses it and load turns to the
                // default language.
                language_.reset(new std::wstring(language));
                break;
            }
    }
    const std::wstring fallback = JsonPath::getString(*choice, L".default");
    if (!defaultLanguage_)
        defaultLanguage_.reset(new std::wstring(fallback));
    if (!language_)
        language_.reset(new std::wstring(fallback));
}

// Adds one document to the tables without overwriting, so the order of calls decides which wording
// wins. True means the document exists as an object, even if it brought no new key.
bool LangDocumentDB::loadDocument(LocalStorage& storage, const std::wstring& language,
                                  const std::wstring& subFolder) {
    if (language.empty())
        return false;
    std::shared_ptr<LocalStorage::ReadOnly> archive = storage.getReadOnly();
    const Json::Value* document =
        archive ? archive->getDocument(kFolder + StringUtil::escapeFileName(subFolder), language)
                : nullptr;
    if (!document || !document->isObject())
        return false;
    for (const std::string& member : document->getMemberNames()) {
        const Json::Value& value = (*document)[member];
        // A value that is no string still adds its key with an empty text, which keeps a later
        // document from supplying one.
        const std::wstring text = value.isString() ? StringUtil::utf8ToWide(value.asString()) : L"";
        // One member can serve several keys: "copy|copies*" puts the same text under "copy" in
        // texts_ and under "copies*" in patterns_.
        for (const std::wstring& key :
             StringUtil::split(StringUtil::utf8ToWide(member), L"|", false)) {
            StringHash& table = key.find(L'*') != std::wstring::npos ? *patterns_ : *texts_;
            if (!table.find(key))
                table.add(key, text);
        }
    }
    return true;
}

// ---- the shared index

void LangDocumentDB::attachIndex(const std::wstring& model, const ArchiveTimeSeen& seen) {
    if (model.empty())
        return;
    // Held until the table is filled, so a second database of the model waits and does not see a
    // half-read index.
    CriticalSectionLock::Scope hold(lock_);
    IndexEntry& entry = indexRegistry()[model];
    // Only the first database of a model reads the file; later ones share its table.
    if (!entry.table) {
        entry.table.reset(new StringHash(true));
        entry.references = 0;
        entry.changed = false;
        readIndex(model, *entry.table, seen);
    }
    ++entry.references;
    index_ = entry.table.get();
}

void LangDocumentDB::readIndex(const std::wstring& model, StringHash& table,
                               const ArchiveTimeSeen& seen) {
    // Three cases: seen is unset, so the storage is opened here; seen holds no time, so there is
    // no archive and the index starts empty; seen holds a time, which the cache file is read
    // against.
    std::optional<DateTime> archiveTime;
    if (seen) {
        archiveTime = *seen;
    } else {
        std::unique_ptr<LocalStorage> storage = DriverStorage::open(module_, lock_, printer_);
        std::shared_ptr<LocalStorage::ReadOnly> archive = storage->getReadOnly();
        if (archive)
            archiveTime = archive->getArchiveTime();
    }
    if (archiveTime)
        CacheFile(module_, lock_, printer_, cachePath(model, kIndexFile))
            .readTable(table, *archiveTime);
}

void LangDocumentDB::releaseIndex() {
    if (!index_)
        return;
    const std::wstring model = modelName(client_);
    CriticalSectionLock::Scope hold(lock_);
    auto found = indexRegistry().find(model);
    // The model name is asked from the client anew, so the table is compared too: an entry that is
    // not the attached one must keep its count.
    if (found == indexRegistry().end() || found->second.table.get() != index_)
        return;
    IndexEntry& entry = found->second;
    // Merged before the count drops, because the last database to leave may not be the one that
    // added keys.
    entry.changed = entry.changed || indexChanged_;
    index_ = nullptr;
    if (--entry.references > 0)
        return;
    // Without new matches the file already holds what the table holds, and the storage need not be
    // opened.
    if (entry.changed) {
        std::unique_ptr<LocalStorage> storage = DriverStorage::open(module_, lock_, printer_);
        std::shared_ptr<LocalStorage::ReadOnly> archive = storage->getReadOnly();
        if (archive)
            CacheFile(module_, lock_, printer_, cachePath(model, kIndexFile))
                .writeTable(*entry.table, kIndexCapacity, archive->getArchiveTime());
    }
    // Destroys the table; entry and found must not be used after this.
    indexRegistry().erase(found);
}

// ---- lookups

const wchar_t* LangDocumentDB::getText(const wchar_t* key, int flags) {
    try {
        if (!key)
            return L"";
        // Puts the client's display string under the plain key before lookup runs, which makes it
        // win over the wording documents. A key already in processed_ spares the call to the
        // client.
        if (processed_ && !processed_->find(key)) {
            wchar_t* display = client_->getDisplayString(key, nullptr);
            if (display && *display)
                processed_->add(key, display);
            // The string is handed back to the client whether or not it was used.
            client_->releaseStream(display);
        }
        const wchar_t* text = lookup(key, flags);
        // A miss becomes the empty text, so that null stays reserved for an exception.
        return text ? text : L"";
    } catch (...) {
        return nullptr;
    }
}

const wchar_t* LangDocumentDB::getOptionText(const wchar_t* feature, const wchar_t* option,
                                             int flags) {
    try {
        if (!feature || !option)
            return L"";
        // Feature "paper" and option "a4" give the key "paper_a4".
        const std::wstring key = std::wstring(feature) + L"_" + option;
        if (processed_ && !processed_->find(key)) {
            wchar_t* display = client_->getDisplayString(feature, option);
            if (display && *display)
                processed_->add(key, display);
            client_->releaseStream(display);
        }
        const wchar_t* text = lookup(key, flags);
        if ((!text || !*text) && !reentered_) {
            reentered_ = true;
            text = getText(option, flags);
            reentered_ = false;
        }
        return text ? text : L"";
    } catch (...) {
        // Without this reset one exception during the fallback would switch the fallback off for
        // the rest of the object's life.
        reentered_ = false;
        return nullptr;
    }
}

// Needs a non-null index_, which lookup checks. The result points to a string of the calling
// thread that the next call on that thread overwrites.
const std::wstring* LangDocumentDB::matchedPattern(const std::wstring& key) {
    static thread_local std::wstring found;
    CriticalSectionLock::Scope hold(lock_);
    // A known key skips the scan over the patterns, whichever database of the model found it.
    const wchar_t* known = index_->find(key);
    if (!known) {
        std::wstring pattern;
        if (patterns_)
            for (const StringHash::Element& element : *patterns_)
                if (PathMatchSpecW(key.c_str(), element.key)) {
                    // The first match in the table's iteration order wins; patterns are not ranked
                    // by length.
                    pattern = element.key;
                    break;
                }
        // A key that matches nothing is stored with an empty pattern, so that it is not scanned
        // again; the empty pattern is returned as null below.
        index_->add(key, pattern);
        indexChanged_ = true;
        found = pattern;
    } else {
        found = known;
    }
    return found.empty() ? nullptr : &found;
}

const wchar_t* LangDocumentDB::lookup(const std::wstring& key, int flags) {
    // Texts with and without marks are cached apart: "print" and "print" plus the suffix can both
    // be present, one as "Print" and one as "&Print".
    const std::wstring cacheKey = flags & kKeepAccelerators ? key + std::wstring(L"\x07s") : key;
    if (processed_)
        if (const wchar_t* done = processed_->find(cacheKey))
            return done;
    if (texts_)
        if (const wchar_t* text = texts_->find(key))
            return process(key, cacheKey, text, flags);
    // The bit test binds tighter than the "or", so this stops for exact-only lookups and also when
    // no index is attached.
    if (flags & kExactKeysOnly || !index_)
        return nullptr;
    const std::wstring* pattern = matchedPattern(key);
    if (!pattern)
        return nullptr;
    // Copied because the string behind the pointer changes with the next matchedPattern call on
    // this thread.
    const std::wstring name = *pattern;
    // The index is shared by model and not by language, so it can name a pattern that this
    // database's table lacks; the key then counts as not found.
    const wchar_t* text = patterns_ ? patterns_->find(name) : nullptr;
    return text ? process(key, cacheKey, text, flags) : nullptr;
}

// Makes the final text: unescapes it, fills in the limits, strips the mark and stores the result.
// If storing fails or something throws, the raw text is returned instead.
const wchar_t* LangDocumentDB::process(const std::wstring& key, const std::wstring& cacheKey,
                                       const wchar_t* text, int flags) {
    try {
        std::wstring result(text);
        if (result.find(L'\\') != std::wstring::npos)
            result = StringUtil::unescape(result);
        bool replaced = false;
        bool fetched = false;
        // Gives the item back on every way out, including an exception while the limits are read.
        struct ItemHold {
            CapsDBIF* client;
            CDB_Item_S* item = nullptr;
            ~ItemHold() {
                if (item)
                    client->releaseList(item);
            }
        } hold{client_};
        CDB_Item_S*& item = hold.item;
        for (const wchar_t* token : {L"$max", L"$min"}) {
            const std::wstring name(token);
            for (size_t at = result.find(name); at != std::wstring::npos; at = result.find(name)) {
                // The flag, not the pointer, records the attempt, so a key without an item is
                // asked for only once.
                if (!fetched) {
                    item = client_->getItem(key.c_str());
                    fetched = true;
                }
                if (!item)
                    break;
                const std::wstring limit =
                    name == L"$max" ? CapsDBUtil::getMaxText(item) : CapsDBUtil::getMinText(item);
                // With limits 1 and 999, "Copies ($min-$max)" first becomes "Copies ($min-999)"
                // and in the second round "Copies (1-999)".
                result.replace(at, name.size(), limit);
                replaced = true;
            }
        }
        if (!(flags & kKeepAccelerators))
            result = stripAccelerator(result);
        // A text with limits stays out of processed_, so the next lookup works it out again and
        // picks up changed limits.
        StringHash* store = replaced ? substituted_.get() : processed_.get();
        if (!store || !store->add(cacheKey, result))
            return text;
        // Returns the stored string, because result ends with this call.
        return store->find(cacheKey);
    } catch (...) {
        return text;
    }
}
