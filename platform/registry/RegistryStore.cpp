/*
 * Keeps a tree of keys in memory, with the values of each key in first-set order and an index from
 * folded name to position. The public mutators build a timed Change and pass it to make, which
 * records it for the running write transaction and then hands it to apply. Replay calls apply
 * directly, so live edits and replayed ones take the same steps and end in the same tree. Parents
 * own their children, and each child points back to its parent, which is how a change finds the
 * path and tree it belongs to.
 */
#include "platform/registry/RegistryStore.h"

#include <chrono>

#include "platform/core/text.h"
#include "platform/registry/StoreFile.h"

namespace platform::registry {

const wchar_t* const kMachineHive = L"HKEY_LOCAL_MACHINE";
const wchar_t* const kUsersHive = L"HKEY_USERS";

namespace {

uint64_t nowTicks() {
    // 100 ns ticks since 1601-01-01.
    using namespace std::chrono;
    auto since1970 = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    // The clock counts from 1970, so the ticks between 1601 and 1970 are added.
    return static_cast<uint64_t>(since1970 / 100) + 116444736000000000ull;
}

Change change(ChangeKind kind, const std::wstring& name = std::wstring()) {
    Change c;
    c.kind = kind;
    c.time = nowTicks();
    c.name = name;
    return c;
}

// A name folded for a lookup, in a buffer of the calling thread: a transaction looks up
// hundreds of names, and a folded copy of each would allocate. Valid until the thread's next
// lookup.
const std::wstring& foldedForLookup(const wchar_t* name, size_t length) {
    thread_local std::wstring folded;
    folded.assign(name, length);
    for (wchar_t& c : folded)
        c = foldCase(c);
    return folded;
}

}  // namespace

Key* Key::child(const std::wstring& childName) const {
    auto it = subkeys_.find(foldedForLookup(childName.data(), childName.size()));
    return it == subkeys_.end() ? nullptr : it->second.get();
}

Key* Key::addChild(const std::wstring& childName, bool* created) {
    Key* existing = child(childName);
    if (created)
        *created = !existing;
    if (existing)
        return existing;
    // Made only for a missing child, because apply refuses to add one that is there.
    make(change(ChangeKind::AddChild, childName));
    return child(childName);
}

bool Key::removeChild(const std::wstring& childName) {
    if (!child(childName))
        return false;
    // The change holds its own copy of the name, so childName may be the removed key's own name.
    // The key and its subtree are destroyed here, and pointers into them dangle.
    make(change(ChangeKind::RemoveChild, childName));
    return true;
}

const Value* Key::value(const std::wstring& valueName) const {
    return valueFolded(foldedForLookup(valueName.data(), valueName.size()));
}

const Value* Key::value(const wchar_t* valueName) const {
    return valueFolded(foldedForLookup(valueName, std::char_traits<wchar_t>::length(valueName)));
}

const Value* Key::valueFolded(const std::wstring& folded) const {
    auto it = valueIndex_.find(folded);
    return it == valueIndex_.end() ? nullptr : &values_[it->second];
}

void Key::setValue(const std::wstring& valueName, DWORD type, std::vector<BYTE> data) {
    Change c = change(ChangeKind::SetValue, valueName);
    c.type = type;
    c.data = std::move(data);
    make(std::move(c));
}

bool Key::removeValue(const std::wstring& valueName) {
    if (!value(valueName))
        return false;
    make(change(ChangeKind::RemoveValue, valueName));
    return true;
}

void Key::clearValues() {
    make(change(ChangeKind::ClearValues));
}

void Key::clear() {
    make(change(ChangeKind::Clear));
}

void Key::make(Change c) {
    // Recording comes first because apply moves the name and data out of the change.
    recordChange(*this, c);
    apply(std::move(c));
}

bool Key::apply(Change c) {
    bool fits = true;
    switch (c.kind) {
        case ChangeKind::SetValue:
            putValue(std::move(c.name), c.type, std::move(c.data));
            break;
        case ChangeKind::RemoveValue:
            fits = eraseValue(c.name);
            break;
        case ChangeKind::ClearValues:
            values_.clear();
            valueIndex_.clear();
            break;
        case ChangeKind::AddChild:
            fits = addNewChild(c.name, c.time);
            break;
        case ChangeKind::RemoveChild:
            fits = subkeys_.erase(foldCase(c.name)) != 0;
            break;
        case ChangeKind::Clear:
            values_.clear();
            valueIndex_.clear();
            subkeys_.clear();
            break;
        default:
            fits = false;
    }
    // The time comes from the change, not the clock, so a replay restores the same last-write
    // times. A change that does not fit leaves the time as it was.
    if (fits)
        lastWrite_ = c.time;
    return fits;
}

void Key::putValue(std::wstring valueName, DWORD type, std::vector<BYTE> data) {
    std::wstring folded = foldCase(valueName);
    auto it = valueIndex_.find(folded);
    if (it != valueIndex_.end()) {
        // An existing value keeps its position and the spelling of its first name; only type and
        // data are replaced.
        Value& v = values_[it->second];
        v.type = type;
        v.data = std::move(data);
        return;
    }
    valueIndex_.emplace(std::move(folded), values_.size());
    // Growing the vector may move its elements, so a Value pointer got earlier from value() must
    // not be used after a set.
    values_.push_back(Value{std::move(valueName), type, std::move(data)});
}

bool Key::eraseValue(const std::wstring& valueName) {
    auto it = valueIndex_.find(foldCase(valueName));
    if (it == valueIndex_.end())
        return false;
    const size_t position = it->second;
    valueIndex_.erase(it);
    values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(position));
    // With A, B, C at 0, 1, 2, removing B leaves C at 1, so its index entry must drop from 2 to 1.
    // B's own entry is already gone.
    reindexFrom(position);
    return true;
}

bool Key::addNewChild(const std::wstring& childName, uint64_t time) {
    // Indexing makes an empty slot for a missing name, so a filled slot means the child exists.
    auto& slot = subkeys_[foldCase(childName)];
    if (slot)
        return false;
    slot = std::make_unique<Key>(childName);
    slot->parent_ = this;
    slot->lastWrite_ = time;
    return true;
}

// The values after a removed one moved up by one.
void Key::reindexFrom(size_t position) {
    for (auto& entry : valueIndex_) {
        if (entry.second > position)
            --entry.second;
    }
}

Key* Key::find(const Path& path) {
    Key* k = this;
    for (const auto& part : path) {
        k = k->child(part);
        if (!k)
            return nullptr;
    }
    return k;
}

Key* Key::create(const Path& path, bool* created) {
    if (created)
        *created = false;
    // The extra level is the hive name: 513 names pass, 514 do not. Checking before the walk keeps
    // a refused path from leaving part of itself behind.
    if (path.size() > kMaxKeyLevels + 1)
        return nullptr;
    Key* k = this;
    bool made = false;
    for (const auto& part : path) {
        bool c = false;
        k = k->addChild(part, &c);
        // The last part decides: below a newly made key everything is new too, so this is true
        // exactly when the final key was made.
        made = c;
    }
    if (created)
        *created = made;
    return k;
}

bool Key::remove(const Path& path) {
    // An empty path names this key itself, which cannot remove itself, and the parent path below
    // needs a last name to drop.
    if (path.empty())
        return false;
    Key* parent = find(Path(path.begin(), path.end() - 1));
    return parent && parent->removeChild(path.back());
}

Path Key::pathFromRoot() const {
    Path path;
    // Stops at the key without a parent and leaves its name out, so the path can be given to find
    // on the root. Names are gathered from the bottom up and then reversed.
    for (const Key* k = this; k->parent_; k = k->parent_)
        path.push_back(k->name);
    return Path(path.rbegin(), path.rend());
}

const Key& Key::top() const {
    const Key* k = this;
    while (k->parent_)
        k = k->parent_;
    return *k;
}

Path splitPath(const std::wstring& path) {
    Path out;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(L'\\', start);
        if (end == std::wstring::npos)
            end = path.size();
        if (end > start)
            out.emplace_back(path, start, end - start);
        // For "\A\\B" the ends found are 0, 2, 3 and 5, giving A and B; start then becomes 6, past
        // the size of 5, and the loop ends.
        start = end + 1;
    }
    return out;
}

std::vector<BYTE> utf16Bytes(const std::u16string& units) {
    std::vector<BYTE> out;
    out.reserve(units.size() * 2);
    for (char16_t c : units) {
        // Low byte first whatever the machine's own order: 0x20AC becomes AC 20. No terminator is
        // added.
        out.push_back(static_cast<BYTE>(c & 0xFF));
        out.push_back(static_cast<BYTE>(c >> 8));
    }
    return out;
}

std::u16string utf16Units(const std::vector<BYTE>& bytes) {
    std::u16string units(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return units;
}

Path joinPath(const Path& base, const Path& rest) {
    Path out(base);
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

}  // namespace platform::registry
