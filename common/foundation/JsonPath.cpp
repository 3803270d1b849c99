/*
 * Reads and writes values inside a JSON document by textual paths such as "items[2].name". build
 * turns a path and its arguments into steps, each an object key or an array index; resolve follows
 * them without changing anything, and make follows them creating what is absent. The getters go
 * through find and give a neutral value when the path leads nowhere or to another kind of value.
 * The setters go through make and do nothing when it refuses the path. An empty path has no steps
 * and stands for the root itself.
 */
#include "common/foundation/JsonPath.h"

#include "common/foundation/StringUtil.h"

namespace JsonPath {

namespace {

constexpr size_t kArgSlots = 5;
// A setter makes no array longer than a settings document can sensibly hold: a larger index
// (a negative argument among them) would stand for millions of null elements, each written out
// when the document is saved.
constexpr uint32_t kMaxIndex = 999999;
// What an index text beyond that bound becomes: no array has so many elements, so reading
// finds nothing, and setters refuse it.
constexpr uint32_t kNoIndex = 0xFFFFFFFF;

}  // namespace

Args keyArgs(const std::wstring& key) {
    return Args{Arg(key)};
}
Args indexArgs(int32_t index) {
    return Args{Arg(index)};
}
Args twoKeyArgs(const std::wstring& first, const std::wstring& second) {
    return Args{Arg(first), Arg(second)};
}
Args twoIndexArgs(int32_t first, int32_t second) {
    return Args{Arg(first), Arg(second)};
}

// Scans the text once from left to right. With the arguments "x" and 3, "list.%[%].name" gives the
// key list, the key x, the index 3 and the key name.
Steps buildUtf8(const std::string& path, const Args& args) {
    Steps steps;
    size_t slot = 0;
    // Each placeholder takes the next of the five slots, whatever its kind.
    auto takeSlot = [&]() -> const Arg* {
        // A sixth placeholder gets no argument, however many were passed.
        if (slot >= kArgSlots)
            return nullptr;
        size_t s = slot++;
        return s < args.size() ? &args[s] : nullptr;
    };
    const size_t n = path.size();
    size_t i = 0;
    while (i < n) {
        char c = path[i];
        // Dots only separate: "a..b" yields the same two steps as "a.b".
        if (c == '.') {
            ++i;
        } else if (c == '[') {
            ++i;
            if (i < n && path[i] == '%') {
                const Arg* arg = takeSlot();
                // A missing argument, or one that is a key, adds no step, yet its slot is used up.
                if (arg && arg->isIndex()) {
                    Step st;
                    st.isIndex = true;
                    // A negative index turns into a huge one: -1 becomes 4294967295, which resolve
                    // does not find and make refuses.
                    st.index = static_cast<uint32_t>(arg->index());
                    steps.push_back(st);
                }
                ++i;
            } else {
                // Accumulated with a stop at the bound, so a long digit run cannot wrap round to
                // a small index.
                uint32_t index = 0;
                while (i < n && path[i] >= '0' && path[i] <= '9') {
                    if (index != kNoIndex) {
                        // index is at most 999999 before the multiplication, so 32 bits suffice.
                        // 999999 is kept, 1000000 becomes kNoIndex, and further digits are only
                        // skipped.
                        index = index * 10 + static_cast<uint32_t>(path[i] - '0');
                        if (index > kMaxIndex)
                            index = kNoIndex;
                    }
                    ++i;
                }
                // Brackets with nothing between them, "[]", mean index 0.
                Step st;
                st.isIndex = true;
                st.index = index;
                steps.push_back(st);
            }
            // The closing bracket (or whatever stands there) is passed over.
            if (i < n)
                ++i;
        } else if (c == '%') {
            const Arg* arg = takeSlot();
            if (arg && arg->isKey()) {
                Step st;
                st.key = StringUtil::wideToUtf8(arg->key());
                steps.push_back(st);
            }
            ++i;
        } else {
            // A percent sign inside a name, as in "a%b", is plain text; it is a placeholder only
            // where a step begins.
            size_t begin = i;
            while (i < n && path[i] != '[' && path[i] != '.')
                ++i;
            Step st;
            st.key = path.substr(begin, i - begin);
            steps.push_back(st);
        }
    }
    return steps;
}

Steps build(const std::wstring& path, const Args& args) {
    return buildUtf8(StringUtil::wideToUtf8(path), args);
}

// The result refers into root or to the library's shared null value, so it must not be used after
// root is gone. A missing path and a stored null look the same to the caller.
const Json::Value& resolve(const Json::Value& root, const Steps& steps) {
    const Json::Value* node = &root;
    for (const Step& st : steps) {
        if (st.isIndex) {
            if (!node->isArray() || st.index >= node->size())
                return Json::Value::nullSingleton();
            node = &(*node)[static_cast<Json::ArrayIndex>(st.index)];
        } else {
            if (!node->isObject())
                return Json::Value::nullSingleton();
            node = node->find(st.key.data(), st.key.data() + st.key.size());
            if (!node)
                return Json::Value::nullSingleton();
        }
    }
    return *node;
}

const Json::Value& find(const Json::Value& root, const std::wstring& path, const Args& args) {
    return resolve(root, build(path, args));
}

// Returns the node to overwrite, or null if an index is too large or the way leads through a value
// of the wrong kind. On a null root, "a[2]" makes root an object and a an array of size three, and
// returns its last element, still null.
Json::Value* make(Json::Value& root, const Steps& steps) {
    // Check the whole way first so that a refused path leaves the document as it was. Past a
    // missing node everything is created fresh, so only the indexes remain to be checked.
    const Json::Value* probe = &root;
    for (const Step& st : steps) {
        if (st.isIndex && st.index > kMaxIndex)
            return nullptr;
        // A stored null counts as missing, since the second pass can turn it into the container
        // the step needs.
        if (!probe || probe->isNull()) {
            probe = nullptr;
        } else if (st.isIndex) {
            if (!probe->isArray())
                return nullptr;
            probe = st.index < probe->size() ? &(*probe)[static_cast<Json::ArrayIndex>(st.index)]
                                             : nullptr;
        } else {
            if (!probe->isObject())
                return nullptr;
            probe = probe->find(st.key.data(), st.key.data() + st.key.size());
        }
    }
    Json::Value* node = &root;
    for (const Step& st : steps) {
        if (st.isIndex) {
            if (node->isNull())
                *node = Json::Value(Json::arrayValue);
            // The library adds a null element when the index lies past the end.
            node = &(*node)[static_cast<Json::ArrayIndex>(st.index)];
        } else {
            if (node->isNull())
                *node = Json::Value(Json::objectValue);
            node = node->demand(st.key.data(), st.key.data() + st.key.size());
        }
    }
    return node;
}

int32_t getType(const Json::Value& root, const std::wstring& path, const Args& args) {
    switch (find(root, path, args).type()) {
        case Json::intValue:
        case Json::uintValue:
        case Json::realValue:
            return 1;
        case Json::stringValue:
            return 2;
        case Json::booleanValue:
            return 3;
        case Json::arrayValue:
            return 4;
        case Json::objectValue:
            return 5;
        // Reached for a stored null as well as for a missing path.
        default:
            return 0;
    }
}

namespace {

std::wstring stringOf(const Json::Value& v) {
    if (!v.isString())
        return std::wstring();
    const char* begin = nullptr;
    const char* end = nullptr;
    // The begin and end pointers keep a string with NUL characters inside it whole.
    if (!v.getString(&begin, &end))
        return std::wstring();
    return StringUtil::utf8ToWide(std::string(begin, end));
}

// Ints and uints, cut to their low 32 bits; nullptr-like false for every other kind.
bool intOf(const Json::Value& v, int32_t& out) {
    // type() is tested rather than isInt(), which would accept a real such as 3.0 and refuse
    // integers beyond 32 bits. 4294967295 comes out as -1.
    if (v.type() == Json::intValue) {
        out = static_cast<int32_t>(static_cast<uint32_t>(v.asLargestInt()));
        return true;
    }
    if (v.type() == Json::uintValue) {
        out = static_cast<int32_t>(static_cast<uint32_t>(v.asLargestUInt()));
        return true;
    }
    return false;
}

}  // namespace

std::wstring getString(const Json::Value& root, const std::wstring& path, const Args& args) {
    return stringOf(find(root, path, args));
}

std::wstring readString(const Json::Value& root, const std::wstring& path, const Args& args) {
    return getString(root, path, args);
}

int32_t getInt(const Json::Value& root, const std::wstring& path, const Args& args) {
    int32_t value = 0;
    // A real number reads as 0 here although getType reports it as a number.
    return intOf(find(root, path, args), value) ? value : 0;
}

bool getBool(const Json::Value& root, const std::wstring& path, const Args& args) {
    const Json::Value& v = find(root, path, args);
    // Nothing is converted: 1 and "true" both read as false.
    return v.isBool() && v.asBool();
}

std::vector<std::wstring> getMemberNames(const Json::Value& root, const std::wstring& path,
                                         const Args& args) {
    std::vector<std::wstring> names;
    const Json::Value& v = find(root, path, args);
    if (!v.isObject())
        return names;
    for (const std::string& name : v.getMemberNames())
        names.push_back(StringUtil::utf8ToWide(name));
    return names;
}

uint32_t getSize(const Json::Value& root, const std::wstring& path, const Args& args) {
    const Json::Value& v = find(root, path, args);
    return v.isArray() || v.isObject() ? v.size() : 0;
}

std::vector<std::wstring> getStringArray(const Json::Value& root, const std::wstring& path,
                                         const Args& args) {
    std::vector<std::wstring> out;
    const Json::Value& v = find(root, path, args);
    if (!v.isArray())
        return out;
    // Other kinds are left out, so positions can shift: ["a", 1, "b"] gives two strings, with b at
    // position 1.
    for (Json::ArrayIndex i = 0; i < v.size(); ++i) {
        if (v[i].isString())
            out.push_back(stringOf(v[i]));
    }
    return out;
}

std::vector<int32_t> getIntArray(const Json::Value& root, const std::wstring& path,
                                 const Args& args) {
    std::vector<int32_t> out;
    const Json::Value& v = find(root, path, args);
    if (!v.isArray())
        return out;
    for (Json::ArrayIndex i = 0; i < v.size(); ++i) {
        int32_t value = 0;
        // [1, "x", 2.5, 7] gives 1 and 7.
        if (intOf(v[i], value))
            out.push_back(value);
    }
    return out;
}

void setString(Json::Value& root, const std::wstring& path, const Args& args,
               const std::wstring& value) {
    // make checks the kind of the containers on the way only; the final value is replaced whatever
    // its kind.
    if (Json::Value* node = make(root, build(path, args))) {
        *node = Json::Value(StringUtil::wideToUtf8(value));
    }
}

void setInt(Json::Value& root, const std::wstring& path, const Args& args, int32_t value) {
    if (Json::Value* node = make(root, build(path, args)))
        *node = Json::Value(value);
}

void setBool(Json::Value& root, const std::wstring& path, const Args& args, bool value) {
    if (Json::Value* node = make(root, build(path, args)))
        *node = Json::Value(value);
}

void setStringArray(Json::Value& root, const std::wstring& path, const Args& args,
                    std::vector<std::wstring> values) {
    Json::Value* node = make(root, build(path, args));
    if (!node)
        return;
    *node = Json::Value(Json::arrayValue);
    // node serves as the root for these relative paths. The old elements are already gone, so an
    // empty list leaves an empty array.
    for (size_t i = 0; i < values.size(); ++i) {
        setString(*node, L"[%]", indexArgs(static_cast<int32_t>(i)), values[i]);
    }
}

}  // namespace JsonPath
