// The registry store file's layout (see StoreFile.h).
#include <cstring>

#include "platform/core/text.h"
#include "platform/registry/StoreFile.h"

namespace platform::registry {

namespace {

// Both magics are eight bytes with no NUL and differ in the last byte alone, so the snapshot
// starts at offset 8 in either layout.
const char kMagic[8] = {'Q', 'R', 'E', 'G', 'S', 'T', 'O', '2'};
const char kFirstMagic[8] = {'Q', 'R', 'E', 'G', 'S', 'T', 'O', '1'};

// The root is depth 0 and a hive's top key depth 1.
constexpr size_t kMaxDepth = kMaxKeyLevels + 1;

// The bytes go out lowest first whatever the host's byte order: 0x1234 becomes 34 12 00 00.
void putU32(std::string& out, uint32_t v) {
    char b[4];
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    out.append(b, sizeof b);
}
void putU64(std::string& out, uint64_t v) {
    char b[8];
    for (int i = 0; i < 8; ++i)
        b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    out.append(b, sizeof b);
}
// The count is of UTF-8 bytes, not characters, so it can be worked out only after the conversion.
void putName(std::string& out, const std::wstring& name) {
    std::string u = toUtf8(name);
    putU32(out, static_cast<uint32_t>(u.size()));
    out += u;
}
void putData(std::string& out, const std::vector<BYTE>& data) {
    putU32(out, static_cast<uint32_t>(data.size()));
    out.append(reinterpret_cast<const char*>(data.data()), data.size());
}

// The writer and the reader both ask this, so a name is in the block exactly when the reader looks
// for one. A new kind without a name has to be added here.
bool namesSomething(ChangeKind kind) {
    return kind != ChangeKind::ClearValues && kind != ChangeKind::Clear;
}

// How deep the deepest key a change makes or touches lies.
size_t depthOf(const Path& path, ChangeKind kind) {
    // AddChild carries the child's name apart from the path, so a path of three names makes a key
    // at depth 4.
    return path.size() + (kind == ChangeKind::AddChild ? 1 : 0);
}

// False when the tree is deeper than the reader takes.
bool writeKey(std::string& out, const Key& k, size_t depth) {
    // By the time a key is found too deep its ancestors are already in out, so on false the caller
    // has to throw the text away.
    if (depth > kMaxDepth)
        return false;
    putName(out, k.name);
    putU64(out, k.lastWrite());
    putU32(out, static_cast<uint32_t>(k.values().size()));
    for (const auto& v : k.values()) {
        putName(out, v.name);
        putU32(out, v.type);
        putData(out, v.data);
    }
    putU32(out, static_cast<uint32_t>(k.subkeys().size()));
    for (const auto& kv : k.subkeys()) {
        if (!writeKey(out, *kv.second, depth + 1))
            return false;
    }
    return true;
}

}  // namespace

// Fills a key from a snapshot: the values and subkeys as stored, no change times made up.
struct KeyLoader {
    static void setTime(Key& k, uint64_t time) { k.lastWrite_ = time; }
    static bool addValue(Key& k, Value v) {
        // The index holds the value's position, so the size is taken before the push. Two names
        // that fold alike fail the emplace and with it the load.
        if (!k.valueIndex_.emplace(foldCase(v.name), k.values_.size()).second)
            return false;
        k.values_.push_back(std::move(v));
        return true;
    }
    static bool adopt(Key& k, std::unique_ptr<Key> child) {
        // The child points back at k itself, so k must stay where it is. Keys below the root live
        // on the heap, and moving their unique_ptr does not move them.
        child->parent_ = &k;
        // A new name gets an empty slot; a filled one means two siblings fold to the same name.
        auto& slot = k.subkeys_[foldCase(child->name)];
        if (slot)
            return false;
        slot = std::move(child);
        return true;
    }
};

namespace {

// A cursor over a string it only refers to, which has to outlive it. Each read checks the room
// left before it moves, so pos_ stays at or below end_ and the unsigned end_ - pos_ cannot wrap;
// the constructor's pos must keep to that too. After a false the tree may be partly filled, and
// callers give up rather than resume.
class Reader {
  public:
    Reader(const std::string& data, size_t pos, size_t end) : d_(data), pos_(pos), end_(end) {}
    bool u8(uint8_t& v) {
        if (end_ - pos_ < 1)
            return false;
        v = static_cast<uint8_t>(d_[pos_++]);
        return true;
    }
    bool u32(uint32_t& v) {
        if (end_ - pos_ < 4)
            return false;
        v = 0;
        // Without the cast to uint8_t, a byte of 0x80 or more would be sign-extended where char is
        // signed and set the higher bits.
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(static_cast<uint8_t>(d_[pos_ + i])) << (8 * i);
        pos_ += 4;
        return true;
    }
    bool u64(uint64_t& v) {
        if (end_ - pos_ < 8)
            return false;
        v = 0;
        for (int i = 0; i < 8; ++i)
            v |= static_cast<uint64_t>(static_cast<uint8_t>(d_[pos_ + i])) << (8 * i);
        pos_ += 8;
        return true;
    }
    bool bytes(size_t n, const char*& out) {
        // Comparing n with the room left, instead of adding it to pos_, keeps a huge count from
        // overflowing.
        if (end_ - pos_ < n)
            return false;
        out = d_.data() + pos_;
        pos_ += n;
        return true;
    }
    bool name(std::wstring& out) {
        uint32_t n;
        const char* p;
        if (!u32(n) || !bytes(n, p))
            return false;
        out = fromUtf8(std::string(p, n));
        return true;
    }
    bool data(std::vector<BYTE>& out) {
        uint32_t n;
        const char* p;
        if (!u32(n) || !bytes(n, p))
            return false;
        out.assign(p, p + n);
        return true;
    }
    // Reads the fields in the order writeKey puts them. The counts reserve nothing, so a huge
    // count in a short file simply runs out of bytes, and the depth test bounds the recursion.
    bool key(Key& k, size_t depth) {
        if (depth > kMaxDepth)
            return false;
        uint64_t time;
        uint32_t nv, nk;
        if (!name(k.name) || !u64(time) || !u32(nv))
            return false;
        KeyLoader::setTime(k, time);
        for (uint32_t i = 0; i < nv; ++i) {
            Value v;
            if (!name(v.name) || !u32(v.type) || !data(v.data) ||
                !KeyLoader::addValue(k, std::move(v)))
                return false;
        }
        if (!u32(nk))
            return false;
        for (uint32_t i = 0; i < nk; ++i) {
            auto child = std::make_unique<Key>();
            if (!key(*child, depth + 1) || !KeyLoader::adopt(k, std::move(child)))
                return false;
        }
        return true;
    }
    bool path(Path& out) {
        uint32_t n;
        // The limit comes before the resize, or a bad count could ask for billions of strings.
        if (!u32(n) || n > kMaxDepth)
            return false;
        out.resize(n);
        for (auto& part : out) {
            if (!name(part))
                return false;
        }
        return true;
    }
    // One change, applied to the key it names.
    bool change(Key& root) {
        uint8_t kind;
        Path where;
        Change c;
        // The raw byte is checked before the cast. SetValue and Clear serve as the ends of the
        // range, so a kind added outside them is refused until this test changes.
        if (!u8(kind) || kind < static_cast<uint8_t>(ChangeKind::SetValue) ||
            kind > static_cast<uint8_t>(ChangeKind::Clear) || !path(where) || !u64(c.time))
            return false;
        c.kind = static_cast<ChangeKind>(kind);
        // A path at the limit passes path(), but an AddChild there would make a key one level
        // deeper than writeKey accepts.
        if (depthOf(where, c.kind) > kMaxDepth)
            return false;
        if (namesSomething(c.kind) && !name(c.name))
            return false;
        if (c.kind == ChangeKind::SetValue && (!u32(c.type) || !data(c.data)))
            return false;
        // Each change must fit the tree as the earlier ones left it, so blocks have to be replayed
        // in the order they were written.
        Key* k = root.find(where);
        return k && k->apply(std::move(c));
    }
    bool block(Key& root) {
        uint32_t n;
        if (!u32(n) || end_ - pos_ < n)
            return false;
        // The inner reader ends at the block's edge, so a change cannot run into the next block
        // and the changes must fill theirs exactly. A count of 0 is an empty block and passes.
        Reader inner(d_, pos_, pos_ + n);
        pos_ += n;
        while (!inner.atEnd()) {
            if (!inner.change(root))
                return false;
        }
        return true;
    }
    bool atEnd() const { return pos_ == end_; }
    size_t position() const { return pos_; }

  private:
    const std::string& d_;
    size_t pos_;
    size_t end_;
};

}  // namespace

bool writeSnapshot(std::string& out, const Key& root) {
    out.append(kMagic, sizeof kMagic);
    return writeKey(out, root, 0);
}

bool readStore(const std::string& data, Key& root, StoreContents& contents) {
    contents = StoreContents();
    if (data.empty())
        return true;  // a new machine
    if (data.size() < sizeof kMagic)
        return false;
    const bool first = std::memcmp(data.data(), kFirstMagic, sizeof kFirstMagic) == 0;
    if (!first && std::memcmp(data.data(), kMagic, sizeof kMagic) != 0)
        return false;
    Reader r(data, sizeof kMagic, data.size());
    if (!r.key(root, 0))
        return false;
    contents.blocksStart = r.position();
    // The first layout ends with its snapshot, so bytes left over make the read fail.
    if (first)
        return r.atEnd();
    contents.takesBlocks = true;
    return applyBlocks(data, contents.blocksStart, root, contents.blocks);
}

// When a block fails, the ones before it stay applied and counted, and the failing one may be
// applied in part.
bool applyBlocks(const std::string& data, size_t offset, Key& root, uint64_t& blocks) {
    blocks = 0;
    if (offset > data.size())
        return false;
    Reader r(data, offset, data.size());
    while (!r.atEnd()) {
        if (!r.block(root))
            return false;
        ++blocks;
    }
    return true;
}

ChangeBlock::ChangeBlock() {
    // Holds the place of the byte count that bytes() fills in.
    putU32(bytes_, 0);
}

// The field order has to match Reader::change. A change that lies too deep is still encoded, and
// fits_ then stays false for good, so fits() has to be asked before the block is used.
void ChangeBlock::add(const Path& path, const Change& change) {
    if (depthOf(path, change.kind) > kMaxDepth)
        fits_ = false;
    bytes_.push_back(static_cast<char>(change.kind));
    putU32(bytes_, static_cast<uint32_t>(path.size()));
    for (const auto& part : path)
        putName(bytes_, part);
    putU64(bytes_, change.time);
    if (namesSomething(change.kind))
        putName(bytes_, change.name);
    if (change.kind == ChangeKind::SetValue) {
        putU32(bytes_, change.type);
        putData(bytes_, change.data);
    }
    ++count_;
}

const std::string& ChangeBlock::bytes() {
    // The count leaves out its own four bytes, as Reader::block expects: a 30-byte buffer says 26.
    // It is worked out again on each call, so add() may follow.
    const uint32_t n = static_cast<uint32_t>(bytes_.size() - 4);
    for (int i = 0; i < 4; ++i)
        bytes_[i] = static_cast<char>((n >> (8 * i)) & 0xFF);
    return bytes_;
}

}  // namespace platform::registry
