/*
 * Builds a resource directory as one byte vector and later rebases its data entries. Resources are
 * first sorted into nested maps by type, name and language; Writer then measures that tree,
 * allocates the output once and fills its regions through four advancing cursors. Measuring and
 * writing must agree on every size, because the writes into the vector are not bounds-checked.
 * Rebasing walks the finished bytes instead of the maps, checking directory bounds as it goes, and
 * adds the base only to the data offsets, since all other offsets stay relative to the directory's
 * start.
 */
#include "tools/resbuild/ResourceDirectory.h"

#include <map>
#include <string>

namespace resbuild {

namespace {

// Both flags take the top bit of their field and leave 31 bits for an offset, which is why
// layOutDirectory refuses more than 0x7FFFFFFF bytes.
constexpr uint32_t kIsNamed = 0x80000000u;      // an entry's name is a string
constexpr uint32_t kIsDirectory = 0x80000000u;  // an entry leads to a subdirectory
constexpr size_t kDirectoryBytes = 16;
constexpr size_t kEntryBytes = 8;
constexpr size_t kDataEntryBytes = 16;

// Named keys first, by their units; then ids in order.
struct KeyOrder {
    // Only the field that applies is compared: two named keys with the same name are equal
    // whatever their ids hold.
    bool operator()(const ResourceKey& a, const ResourceKey& b) const {
        if (a.named != b.named)
            return a.named;
        return a.named ? a.name < b.name : a.id < b.id;
    }
};

using Languages = std::map<uint16_t, const Resource*>;
using Names = std::map<ResourceKey, Languages, KeyOrder>;
using Types = std::map<ResourceKey, Names, KeyOrder>;

// Low byte first, and bits above the sixteenth are dropped: 0x1234 is stored as 34 12.
void put16(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    out[at] = static_cast<uint8_t>(value);
    out[at + 1] = static_cast<uint8_t>(value >> 8);
}

void put32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    put16(out, at, value & 0xFFFF);
    put16(out, at + 2, value >> 16);
}

uint32_t get32(const std::vector<uint8_t>& in, size_t at) {
    // Each byte is widened to unsigned before its shift, so a high byte of 0x80 or more never
    // shifts into the sign of an int.
    return uint32_t(in[at]) | uint32_t(in[at + 1]) << 8 | uint32_t(in[at + 2]) << 16 |
           uint32_t(in[at + 3]) << 24;
}

size_t align(size_t at, size_t to) {
    // Rounds up to a multiple of to: for 8, 13 becomes (13 + 7) / 8 * 8 = 16, while 0 and 16 stay
    // as they are.
    return (at + to - 1) / to * to;
}

// The tree points into resources, so that vector must stay alive and unchanged while the tree is
// used. Indexing creates missing type and name levels; emplace refuses a language already present.
Types treeOf(const std::vector<Resource>& resources) {
    Types types;
    for (const Resource& r : resources) {
        if (!types[r.type][r.name].emplace(r.language, &r).second)
            throw LayoutError("a resource is given twice");
    }
    return types;
}

// Writes the directories and data entries; names and data go where *strings and *data say.
class Writer {
  public:
    explicit Writer(const Types& types) : types_(types) {}

    // Regions follow each other: directories, data entries, strings, data. One resource with an id
    // type, an id name and 5 data bytes needs three directories of 16 + 8 = 24 bytes, so its data
    // entry is at 72, strings and data both start at 88, and the total is 96.
    std::vector<uint8_t> run() {
        size_t directories = 0;
        size_t dataEntries = 0;
        size_t stringBytes = 0;
        size_t dataBytes = 0;
        count(directories, dataEntries, stringBytes, dataBytes);
        nextDirectory_ = 0;
        nextDataEntry_ = directories;
        nextString_ = nextDataEntry_ + dataEntries * kDataEntryBytes;
        nextData_ = align(nextString_ + stringBytes, 8);
        // Zero-filling settles every byte not written later, such as directory header fields and
        // the padding between data blocks.
        out_.assign(nextData_ + dataBytes, 0);
        writeRoot();
        return out_;
    }

  private:
    void countKey(const ResourceKey& key, size_t& stringBytes) const {
        if (key.named)
            stringBytes += 2 + 2 * key.name.size();
    }

    // directories is assigned, but the other three totals are added to, so they must come in as
    // zero.
    void count(size_t& directories, size_t& dataEntries, size_t& stringBytes,
               size_t& dataBytes) const {
        directories = kDirectoryBytes + kEntryBytes * types_.size();
        for (const auto& type : types_) {
            countKey(type.first, stringBytes);
            directories += kDirectoryBytes + kEntryBytes * type.second.size();
            for (const auto& name : type.second) {
                countKey(name.first, stringBytes);
                directories += kDirectoryBytes + kEntryBytes * name.second.size();
                for (const auto& language : name.second) {
                    ++dataEntries;
                    // Each block is rounded up by itself, the same step dataEntry takes, so the
                    // next block starts on a multiple of 8.
                    dataBytes += align(language.second->data.size(), 8);
                }
            }
        }
    }

    // A directory of count entries, named first: its place.
    size_t directory(size_t named, size_t ids) {
        const size_t at = nextDirectory_;
        nextDirectory_ += kDirectoryBytes + kEntryBytes * (named + ids);
        put16(out_, at + 12, static_cast<uint32_t>(named));
        put16(out_, at + 14, static_cast<uint32_t>(ids));
        return at;
    }

    // A name is stored as a 16-bit count of units, then the units, with no terminator: "AB" takes
    // 2 + 2 * 2 = 6 bytes. A name used under two types is stored twice, as countKey counted it.
    uint32_t nameField(const ResourceKey& key) {
        if (!key.named)
            return key.id;
        const size_t at = nextString_;
        put16(out_, at, static_cast<uint32_t>(key.name.size()));
        for (size_t i = 0; i < key.name.size(); ++i)
            put16(out_, at + 2 + 2 * i, key.name[i]);
        nextString_ += 2 + 2 * key.name.size();
        return kIsNamed | static_cast<uint32_t>(at);
    }

    template <typename Map>
    static size_t namedCount(const Map& map) {
        size_t n = 0;
        for (const auto& kv : map)
            n += kv.first.named ? 1 : 0;
        return n;
    }

    size_t dataEntry(const Resource& r) {
        const size_t at = nextDataEntry_;
        nextDataEntry_ += kDataEntryBytes;
        std::copy(r.data.begin(), r.data.end(), out_.begin() + static_cast<long>(nextData_));
        put32(out_, at, static_cast<uint32_t>(nextData_));
        put32(out_, at + 4, static_cast<uint32_t>(r.data.size()));
        nextData_ += align(r.data.size(), 8);
        return at;
    }

    size_t writeLanguages(const Languages& languages) {
        const size_t at = directory(0, languages.size());
        size_t entry = at + kDirectoryBytes;
        for (const auto& language : languages) {
            put32(out_, entry, language.first);
            // The offset goes in without kIsDirectory, which is how collectDataEntries knows it
            // has reached a data entry.
            put32(out_, entry + 4, static_cast<uint32_t>(dataEntry(*language.second)));
            entry += kEntryBytes;
        }
        return at;
    }

    // A directory of keys (types or names), then each key's subdirectory as writeChild lays it
    // out; the directory's place.
    template <typename Map, typename WriteChild>
    size_t writeDirectory(const Map& map, WriteChild writeChild) {
        const size_t named = namedCount(map);
        // Its own space is reserved before any child reserves more, which puts the root at offset
        // 0, where patchDataEntries starts.
        const size_t at = directory(named, map.size() - named);
        size_t entry = at + kDirectoryBytes;
        // KeyOrder already yields named keys first, matching the two counts in the header. Names
        // are filled in here; the second pass over the same entries adds the subdirectory offsets.
        for (const auto& kv : map) {
            put32(out_, entry, nameField(kv.first));
            entry += kEntryBytes;
        }
        entry = at + kDirectoryBytes;
        for (const auto& kv : map) {
            put32(out_, entry + 4, kIsDirectory | static_cast<uint32_t>(writeChild(kv.second)));
            entry += kEntryBytes;
        }
        return at;
    }

    void writeRoot() {
        writeDirectory(types_, [this](const Names& names) {
            return writeDirectory(
                names, [this](const Languages& languages) { return writeLanguages(languages); });
        });
    }

    // Held by reference: the maps must outlive the Writer.
    const Types& types_;
    std::vector<uint8_t> out_;
    size_t nextDirectory_ = 0;
    size_t nextDataEntry_ = 0;
    size_t nextString_ = 0;
    size_t nextData_ = 0;
};

// The places of every data entry under the directory at offset, depth levels down.
void collectDataEntries(const std::vector<uint8_t>& bytes, size_t offset, int depth,
                        std::vector<size_t>& out) {
    // The root is depth 1 and languages are depth 3, so a fourth level throws; this also ends the
    // recursion if a subdirectory points back to an ancestor.
    if (depth > 3 || offset + kDirectoryBytes > bytes.size())
        throw LayoutError("a directory lies outside the section");
    // One word holds both counts, named in the low half and ids in the high half: 0x00020001 means
    // 1 + 2 = 3 entries.
    const size_t entries =
        size_t(get32(bytes, offset + 12) & 0xFFFF) + (get32(bytes, offset + 12) >> 16);
    if (offset + kDirectoryBytes + entries * kEntryBytes > bytes.size())
        throw LayoutError("a directory's entries run past the section");
    for (size_t i = 0; i < entries; ++i) {
        const uint32_t target = get32(bytes, offset + kDirectoryBytes + i * kEntryBytes + 4);
        if (target & kIsDirectory) {
            collectDataEntries(bytes, target & ~kIsDirectory, depth + 1, out);
        } else {
            if (target + kDataEntryBytes > bytes.size())
                throw LayoutError("a data entry lies outside the section");
            out.push_back(target);
        }
    }
}

}  // namespace

std::vector<uint8_t> layOutDirectory(const std::vector<Resource>& resources) {
    const Types types = treeOf(resources);
    std::vector<uint8_t> out = Writer(types).run();
    if (out.size() > 0x7FFFFFFF)
        throw LayoutError("the resources are too large");
    return out;
}

Patch patchDataEntries(std::vector<uint8_t>& directory, uint64_t base) {
    std::vector<size_t> entries;
    collectDataEntries(directory, 0, 1, entries);
    const uint64_t size = directory.size();
    // Tests whether length bytes at offset fit in the size bytes starting at from. It subtracts
    // rather than adds, so large values cannot wrap: with size 96 and from 4096, offset 4184 and
    // length 5 pass, as 88 <= 96 and 5 <= 8.
    auto inside = [&](uint64_t from, uint64_t offset, uint64_t length) {
        return offset >= from && offset - from <= size && length <= size - (offset - from);
    };
    // With base below size, the ranges of plain and rebased offsets overlap and an offset could
    // belong to either, so the entries are not taken as patched. A directory without entries
    // changes nothing and returns Done.
    bool allPatched = !entries.empty() && base >= size;
    for (size_t at : entries)
        allPatched = allPatched && inside(base, get32(directory, at), get32(directory, at + 4));
    if (allPatched)
        return Patch::AlreadyDone;
    // Entries change one by one, so a throw can leave earlier ones altered in the caller's vector;
    // the tool writes to the module only after a normal return.
    for (size_t at : entries) {
        const uint32_t offset = get32(directory, at);
        const uint32_t length = get32(directory, at + 4);
        if (!inside(0, offset, length))
            throw LayoutError("a data entry points outside the section");
        // The sum is made in 64 bits, so passing the 32-bit limit shows here instead of being cut
        // off by the cast.
        if (base + offset > 0xFFFFFFFFu)
            throw LayoutError("the section lies beyond 32-bit offsets");
        put32(directory, at, static_cast<uint32_t>(base + offset));
    }
    return Patch::Done;
}

}  // namespace resbuild
