// Stand-in for the maker's job-code translator library (qjcode64.dll). It translates for real,
// so callers can tell translated from plain bytes, and every translation is its own:
// - kind 3 (encode): each byte XOR the 15-byte translation parameter (cycled) XOR a position
//   mask, written as upper-case hexadecimal; kind 259 (decode) reverses it exactly;
// - kinds 1 (data) and 4 (text): the bytes in reverse order XOR 0x5A, as hexadecimal;
// - kind 2 (account): each byte XOR the UTF-8 of the two account texts joined by 0x1F (cycled)
//   and XOR a digest of that whole key, as hexadecimal.
// Its settings file lies beside it, named after it with ".ini": section [translator], key
// Parameter (the 15-byte parameter as 30 hexadecimal digits; the caller's must equal it) and
// key GetInterfaceResult (what JCGetInterface answers; 0 when missing), read on every call.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <JobCodeTranslator.h>
#include <windows.h>

namespace {

// Hands the caller a table of four functions that work on a translator object from the heap.
// JCGetInterface gives the table out, then a translator is created for one kind, given its key,
// used for any number of translations and released. The account, encode and decode kinds answer
// kMissingInfo until setTranslationInfo has stored a key; the data and text kinds need none. The
// key lives in the translator, while the table is shared and holds no state. The codes below are
// what these functions answer.
enum Result : INT {
    kOk = 0,
    kRefused = 1,
    kUnknownKind = 2,
    kBadInfo = 3,
    kMissingInfo = 4,
    kBadInput = 5,
    kTooSmall = 6,
    kBadArgument = 7,
};

using Bytes = std::vector<unsigned char>;

struct Translator {
    DWORD kind = 0;
    Bytes key;
    bool hasKey = false;
};

// Finds the module by the address of this very function, so it works whatever name the library was
// loaded under. The reference count is left alone, so no FreeLibrary is owed for the handle.
HMODULE ownHandle() {
    HMODULE self = nullptr;
    GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCWSTR>(&ownHandle), &self);
    return self;
}

std::wstring settingsPath() {
    wchar_t path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameW(ownHandle(), path, MAX_PATH);
    // A result equal to the buffer size means the path was cut short, so it is treated like a
    // failure and gives an empty path.
    if (n == 0 || n >= MAX_PATH)
        return std::wstring();
    std::wstring p(path, n);
    size_t dot = p.rfind(L'.');
    // Only a dot after the last backslash starts an extension; without this test "C:\v1.2\name"
    // would be cut inside the folder name.
    if (dot != std::wstring::npos && dot > p.rfind(L'\\'))
        p.resize(dot);
    return p + L".ini";
}

std::wstring setting(const wchar_t* key) {
    const std::wstring file = settingsPath();
    wchar_t value[128] = {};
    GetPrivateProfileStringW(L"translator", key, L"", value, 128, file.c_str());
    return value;
}

int hexValue(wchar_t c) {
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

// Each pair of digits makes one byte, high digit first: "4a" gives 4 * 16 + 10 = 74. Empty text
// succeeds with no bytes. After a bad digit, out holds the bytes read so far, so callers use it
// only on true.
bool fromHex(const unsigned char* text, size_t length, Bytes& out) {
    if (length % 2 != 0)
        return false;
    out.clear();
    for (size_t i = 0; i < length; i += 2) {
        int hi = hexValue(text[i]);
        int lo = hexValue(text[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out.push_back(static_cast<unsigned char>(hi * 16 + lo));
    }
    return true;
}

// The result is twice as long as the input and has no terminator; the length has to travel with
// it.
Bytes toHex(const Bytes& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    Bytes out;
    for (unsigned char b : bytes) {
        out.push_back(static_cast<unsigned char>(digits[b >> 4]));
        out.push_back(static_cast<unsigned char>(digits[b & 15]));
    }
    return out;
}

// The configured parameter; false when it is not 30 hexadecimal digits.
bool configuredParameter(Bytes& out) {
    const std::wstring text = setting(L"Parameter");
    std::string narrow(text.begin(), text.end());
    return text.size() == 2 * JC_PARAMETER_SIZE &&
           fromHex(reinterpret_cast<const unsigned char*>(narrow.data()), narrow.size(), out);
}

// The product is cut to one byte: positions 0, 1 and 2 give 1, 168 and 79. As 167 is odd, the
// masks repeat only after 256 positions.
unsigned char positionMask(size_t i) {
    return static_cast<unsigned char>(i * 167 + 1);
}

// One byte that every byte of the key changes (FNV-1a folded).
unsigned char digest(const Bytes& key) {
    uint32_t h = 2166136261u;
    for (unsigned char b : key)
        h = (h ^ b) * 16777619u;
    // XORs the four bytes of the hash together, so its upper bits count in the result as well.
    return static_cast<unsigned char>(h ^ (h >> 8) ^ (h >> 16) ^ (h >> 24));
}

// XOR undoes itself, so a second run with the same key and options restores the input: 0x41 at
// position 0 with key byte 0x10 gives 0x41 ^ 0x10 ^ 0x01 = 0x50, and 0x50 gives 0x41 again. The
// key must not be empty, because its size is a divisor; both functions that set hasKey store at
// least one byte.
Bytes keyed(const Bytes& in, const Bytes& key, bool withPosition, unsigned char whole = 0) {
    Bytes out(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        unsigned char b = in[i] ^ key[i % key.size()] ^ whole;
        out[i] = withPosition ? static_cast<unsigned char>(b ^ positionMask(i)) : b;
    }
    return out;
}

// "AB" becomes 0x42 ^ 0x5A, 0x41 ^ 0x5A, which toHex writes as "181B".
Bytes reversedMasked(const Bytes& in) {
    Bytes out(in.rbegin(), in.rend());
    for (auto& b : out)
        b ^= 0x5A;
    return out;
}

// A null text adds nothing, just like an empty one. U+00E9 takes the two-byte form: 0xC0 | 3 and
// 0x80 | 0x29, so C3 A9.
void appendUtf8(Bytes& out, const wchar_t* text) {
    for (; text && *text; ++text) {
        char32_t c = static_cast<char32_t>(*text);
        if (c < 0x80) {
            out.push_back(static_cast<unsigned char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<unsigned char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<unsigned char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<unsigned char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<unsigned char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<unsigned char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<unsigned char>(0x80 | (c & 0x3F)));
        }
    }
}

// Sets out only when it returns kOk.
INT translate(const Translator& t, const Bytes& in, Bytes& out) {
    switch (t.kind) {
        case JC_KIND_DATA:
        case JC_KIND_TEXT:
            out = toHex(reversedMasked(in));
            return kOk;
        case JC_KIND_ACCOUNT:
            if (!t.hasKey)
                return kMissingInfo;
            // Through the digest even the first output byte depends on the whole key and not just
            // on the key's first byte.
            out = toHex(keyed(in, t.key, false, digest(t.key)));
            return kOk;
        case JC_KIND_ENCODE:
            if (!t.hasKey)
                return kMissingInfo;
            out = toHex(keyed(in, t.key, true));
            return kOk;
        case JC_KIND_DECODE: {
            if (!t.hasKey)
                return kMissingInfo;
            Bytes raw;
            if (!fromHex(in.data(), in.size(), raw))
                return kBadInput;
            // The hexadecimal layer came last in encoding, so it is removed first; the same keyed
            // step then restores the bytes.
            out = keyed(raw, t.key, true);
            return kOk;
        }
        default:
            return kUnknownKind;
    }
}

INT createTranslator(DWORD kind, JCTranslator* translator) {
    if (!translator)
        return kBadArgument;
    *translator = nullptr;
    if (kind != JC_KIND_DATA && kind != JC_KIND_ACCOUNT && kind != JC_KIND_ENCODE &&
        kind != JC_KIND_TEXT && kind != JC_KIND_DECODE)
        return kUnknownKind;
    // The non-throwing form turns a lack of memory into a result code instead of an exception that
    // would leave the library.
    auto* t = new (std::nothrow) Translator;
    if (!t)
        return kRefused;
    t->kind = kind;
    *translator = t;
    return kOk;
}

void releaseTranslator(JCTranslator translator) {
    delete static_cast<Translator*>(translator);
}

// The structure size must match exactly before the structure is read. A second call replaces the
// key, and a refused one leaves the earlier key in place.
INT setAccount(Translator& t, const void* info, DWORD size) {
    if (t.kind != JC_KIND_ACCOUNT || size != sizeof(JCAccountInfo))
        return kBadInfo;
    const auto* account = static_cast<const JCAccountInfo*>(info);
    t.key.clear();
    appendUtf8(t.key, account->first);
    // The separator keeps "ab" + "c" apart from "a" + "bc", and it leaves one key byte even when
    // both texts are empty or null.
    t.key.push_back(0x1F);
    appendUtf8(t.key, account->second);
    t.hasKey = true;
    return kOk;
}

INT setParameter(Translator& t, const void* info, DWORD size) {
    if ((t.kind != JC_KIND_ENCODE && t.kind != JC_KIND_DECODE) || size != JC_PARAMETER_SIZE)
        return kBadInfo;
    Bytes expected;
    const auto* given = static_cast<const unsigned char*>(info);
    // The size test above ensures that the caller's buffer is as long as the expected bytes
    // compared here. A missing or malformed setting is answered like a wrong parameter.
    if (!configuredParameter(expected) || !std::equal(expected.begin(), expected.end(), given))
        return kBadInfo;  // the caller does not share our parameter
    t.key = expected;
    t.hasKey = true;
    return kOk;
}

// The identifier picks the setter, and the setter checks that it suits the translator's kind; a
// mismatch gives kBadInfo either way.
INT setTranslationInfo(JCTranslator translator, DWORD infoId, const void* info, DWORD size) {
    if (!translator || !info)
        return kBadArgument;
    auto& t = *static_cast<Translator*>(translator);
    if (infoId == JC_INFO_ACCOUNT)
        return setAccount(t, info, size);
    if (infoId == JC_INFO_PARAMETER)
        return setParameter(t, info, size);
    return kBadInfo;
}

// A null output asks only for the length. The whole translation runs on each call, into a buffer
// of its own, so asking first costs the work twice. A failed translation leaves outputLength
// unchanged.
INT translateData(JCTranslator translator, const void* input, DWORD inputLength, void* output,
                  DWORD outputCapacity, DWORD* outputLength) {
    if (!translator || !outputLength || (!input && inputLength))
        return kBadArgument;
    try {
        const auto* in = static_cast<const unsigned char*>(input);
        Bytes out;
        INT rc = translate(*static_cast<Translator*>(translator), Bytes(in, in + inputLength), out);
        if (rc != kOk)
            return rc;
        *outputLength = static_cast<DWORD>(out.size());
        if (!output)
            return kOk;
        // The length is already stored by now, so a caller told kTooSmall knows what to provide: 3
        // bytes to encode need 6.
        if (outputCapacity < out.size())
            return kTooSmall;
        if (!out.empty())
            std::memcpy(output, out.data(), out.size());
        return kOk;
    } catch (...) {
        // Exceptions, such as one from a failed allocation, end here as a code because the caller
        // reaches this function through a plain function table.
        return kRefused;
    }
}

JCFunctionTable g_table = {createTranslator, releaseTranslator, setTranslationInfo, translateData};

}  // namespace

QIVS_EXPORT INT JCGetInterface(DWORD version, JCFunctionTable** table) {
    if (!table)
        return kBadArgument;
    *table = nullptr;
    if (version != JC_INTERFACE_VERSION)
        return kRefused;
    // Any configured value other than 0 is returned as it is, and the caller's table pointer stays
    // null.
    const INT configured = static_cast<INT>(
        GetPrivateProfileIntW(L"translator", L"GetInterfaceResult", 0, settingsPath().c_str()));
    if (configured != kOk)
        return configured;
    *table = &g_table;
    return kOk;
}

// The table is a static object, so there is nothing to free; the call only checks that the pointer
// is the one given out. Translators are released separately.
QIVS_EXPORT INT JCDisposeInterface(JCFunctionTable* table) {
    return table == &g_table ? kOk : kBadArgument;
}
