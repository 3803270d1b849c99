
/*
 * Seals and opens data blocks with XChaCha20-Poly1305 under keys kept in files, one per user and
 * one for the machine. Sealing loads or makes the key of the scope, builds header, description and
 * nonce in one buffer, then appends the ciphertext, bound to that prefix and the entropy. Opening
 * goes the other way: it checks the header fields, lets the scope stored in the blob choose the
 * key file, compares key ids and only then decrypts. Results go to the caller in LocalAlloc
 * blocks, and failures set the thread's last error.
 */
#include <fcntl.h>
#include <sodium.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

#include "platform/core/root.h"
#include "platform/core/text.h"
#include "platform/module/module.h"
#include "platform/security/security.h"

// Blob layout (little-endian):
//   0  version (1)            4  tag "QDPB"           8  scope flags (LOCAL_MACHINE or 0)
//  12  key id (8 bytes)      20  description size    24  description, UTF-16LE
//  then a 24-byte nonce and the sealed data with its 16-byte tag.
// Everything before the sealed data, followed by the caller's entropy, is authenticated.
namespace {

constexpr DWORD kVersion = 1;
constexpr char kTag[4] = {'Q', 'D', 'P', 'B'};
constexpr size_t kKeyIdSize = 8;
// Version, tag, scope, key id and description size: 4 + 4 + 4 + 8 + 4 = 24, which is also where
// the description starts.
constexpr size_t kFixedHeader = 24;
constexpr size_t kNonceSize = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr size_t kTagSize = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr size_t kKeySize = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;

// The destructor wipes the key bytes, so each early return in the two calls below clears the
// secret as well.
struct Key {
    unsigned char bytes[kKeySize];
    unsigned char id[kKeyIdSize];
    ~Key() { sodium_memzero(bytes, sizeof bytes); }
};

std::wstring keyFileFor(bool machine) {
    if (machine)
        return platform::systemDirectory() + L"\\Microsoft\\Protect\\Machine\\key";
    return L"C:\\Users\\" + platform::threadUserName() +
           L"\\AppData\\Roaming\\Microsoft\\Protect\\key";
}

// pread may deliver less than asked, so the loop goes on from the bytes already read. An end of
// file before size bytes counts as failure.
bool readWhole(int fd, unsigned char* out, size_t size) {
    size_t done = 0;
    while (done < size) {
        ssize_t n = pread(fd, out + done, size - done, static_cast<off_t>(done));
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool writeWhole(int fd, const unsigned char* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        ssize_t n = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    // The key counts as made only after the flush succeeds, so no blob is sealed with a key that
    // never reached the disk.
    return fsync(fd) == 0;
}

// The key of the scope, made on first use. The file is locked while it is read or made, so
// two processes sealing at once agree on one key. A key file of another size is left alone:
// replacing it would make every blob sealed with it unreadable.
bool loadKey(bool machine, Key& key) {
    std::string host;
    if (!platform::toHostPath(keyFileFor(machine), host))
        return false;
    platform::makeHostDirectories(host.substr(0, host.rfind('/')));
    // Without O_TRUNC an existing key survives the open. A file just created has size 0, which is
    // the sign below that the key is still to be made.
    int fd = open(host.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // The size must be read under the lock: a second process waits here, then finds the finished
    // key and reads it instead of drawing another.
    bool ok = flock(fd, LOCK_EX) == 0;
    struct stat st {};
    ok = ok && fstat(fd, &st) == 0;
    if (ok && st.st_size == 0) {
        randombytes_buf(key.bytes, sizeof key.bytes);
        ok = writeWhole(fd, key.bytes, sizeof key.bytes);
    } else if (ok) {
        ok = st.st_size == static_cast<off_t>(kKeySize) && readWhole(fd, key.bytes, kKeySize);
    }
    // Closing the descriptor also gives up the lock, after the key has been written or read.
    close(fd);
    if (ok)
        crypto_generichash(key.id, sizeof key.id, key.bytes, sizeof key.bytes, nullptr, 0);
    return ok;
}

// Low byte first, whatever the byte order of the host: 0x01020304 is stored as 04 03 02 01.
void putDword(std::vector<BYTE>& out, DWORD v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

DWORD getDword(const BYTE* p) {
    // Each byte is widened to DWORD before the shift; as a plain int, a top byte of 0x80 or more
    // would be shifted into the sign bit.
    return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 |
           static_cast<DWORD>(p[2]) << 16 | static_cast<DWORD>(p[3]) << 24;
}

std::vector<BYTE> additionalData(const BYTE* header, size_t size, const DATA_BLOB* entropy) {
    std::vector<BYTE> ad(header, header + size);
    // Null and zero-length entropy both add nothing, so a blob sealed with one opens with the
    // other.
    if (entropy && entropy->cbData && entropy->pbData)
        ad.insert(ad.end(), entropy->pbData, entropy->pbData + entropy->cbData);
    return ad;
}

// out is written only once the block is allocated, so a failed allocation leaves the caller's
// fields as they were.
bool handOut(const BYTE* data, size_t size, DATA_BLOB* out) {
    BYTE* block = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, size));
    if (!block)
        return false;
    if (size)
        std::memcpy(block, data, size);
    out->cbData = static_cast<DWORD>(size);
    out->pbData = block;
    return true;
}

bool handOutText(const std::wstring& text, LPWSTR* out) {
    auto* block = static_cast<WCHAR*>(LocalAlloc(LMEM_FIXED, (text.size() + 1) * sizeof(WCHAR)));
    if (!block)
        return false;
    std::copy(text.begin(), text.end(), block);
    block[text.size()] = 0;
    *out = block;
    return true;
}

BOOL fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

bool ready() {
    // sodium_init returns 1 when the library is already set up, so calling this on every entry is
    // fine; only a negative result is a failure.
    return sodium_init() >= 0;
}

}  // namespace

extern "C" BOOL CryptProtectData(DATA_BLOB* dataIn, LPCWSTR description, DATA_BLOB* entropy, PVOID,
                                 CRYPTPROTECT_PROMPTSTRUCT*, DWORD flags, DATA_BLOB* dataOut) {
    if (!dataIn || !dataOut || (dataIn->cbData && !dataIn->pbData))
        return fail(ERROR_INVALID_PARAMETER);
    if (!ready())
        return fail(ERROR_NOT_ENOUGH_MEMORY);
    // Only this flag has an effect here; the others are ignored.
    const bool machine = (flags & CRYPTPROTECT_LOCAL_MACHINE) != 0;
    Key key;
    if (!loadKey(machine, key))
        return fail(ERROR_ACCESS_DENIED);

    std::vector<BYTE> blob;
    putDword(blob, kVersion);
    blob.insert(blob.end(), kTag, kTag + 4);
    putDword(blob, machine ? CRYPTPROTECT_LOCAL_MACHINE : 0);
    blob.insert(blob.end(), key.id, key.id + kKeyIdSize);
    const std::u16string text = platform::toUtf16(description ? description : L"");
    // The size is in bytes, two for each UTF-16 unit. A description of 7 units gives 14, so the
    // nonce starts at 38 and the sealed data at 62.
    putDword(blob, static_cast<DWORD>(text.size() * 2));
    for (char16_t c : text) {
        blob.push_back(static_cast<BYTE>(c & 0xFF));
        blob.push_back(static_cast<BYTE>(c >> 8));
    }
    BYTE nonce[kNonceSize];
    randombytes_buf(nonce, sizeof nonce);
    blob.insert(blob.end(), nonce, nonce + kNonceSize);

    // Taken while the blob ends at the nonce. It is a copy, so it stays valid when the resize
    // below moves the buffer.
    const std::vector<BYTE> ad = additionalData(blob.data(), blob.size(), entropy);
    const size_t sealedAt = blob.size();
    blob.resize(sealedAt + dataIn->cbData + kTagSize);
    unsigned long long sealedSize = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(blob.data() + sealedAt, &sealedSize, dataIn->pbData,
                                               dataIn->cbData, ad.data(), ad.size(), nullptr, nonce,
                                               key.bytes);
    if (!handOut(blob.data(), blob.size(), dataOut))
        return fail(ERROR_NOT_ENOUGH_MEMORY);
    return TRUE;
}

extern "C" BOOL CryptUnprotectData(DATA_BLOB* dataIn, LPWSTR* description, DATA_BLOB* entropy,
                                   PVOID, CRYPTPROTECT_PROMPTSTRUCT*, DWORD, DATA_BLOB* dataOut) {
    if (!dataIn || !dataOut || (dataIn->cbData && !dataIn->pbData))
        return fail(ERROR_INVALID_PARAMETER);
    if (!ready())
        return fail(ERROR_NOT_ENOUGH_MEMORY);
    const BYTE* p = dataIn->pbData;
    const size_t size = dataIn->cbData;
    // The shortest blob is 24 + 24 + 16 = 64 bytes. The size test comes first so that no field is
    // read past the end, or through a null pointer when the input is empty.
    if (size < kFixedHeader + kNonceSize + kTagSize || getDword(p) != kVersion ||
        std::memcmp(p + 4, kTag, 4) != 0)
        return fail(ERROR_INVALID_DATA);
    const DWORD scope = getDword(p + 8);
    const DWORD textBytes = getDword(p + 20);
    // The subtraction can't wrap because the size is at least 64 here. A 70-byte blob leaves room
    // for at most 6 description bytes, and an odd count can't be UTF-16.
    if ((scope & ~CRYPTPROTECT_LOCAL_MACHINE) || (textBytes & 1) ||
        textBytes > size - kFixedHeader - kNonceSize - kTagSize)
        return fail(ERROR_INVALID_DATA);

    Key key;
    // The scope comes from the blob, so the caller need not repeat the machine flag. A user
    // without a key gets a new one here, which then fails the id comparison.
    if (!loadKey(scope != 0, key))
        return fail(ERROR_ACCESS_DENIED);
    if (std::memcmp(p + 12, key.id, kKeyIdSize) != 0)
        return fail(NTE_BAD_KEY_STATE);

    const size_t nonceAt = kFixedHeader + textBytes;
    const size_t sealedAt = nonceAt + kNonceSize;
    // Must cover the same bytes as in sealing: everything up to the end of the nonce, then the
    // entropy.
    const std::vector<BYTE> ad = additionalData(p, sealedAt, entropy);
    std::vector<BYTE> plain(size - sealedAt - kTagSize);
    unsigned long long plainSize = 0;
    // A changed byte and wrong entropy both fail the tag check, and so give the same error.
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(plain.data(), &plainSize, nullptr, p + sealedAt,
                                                   size - sealedAt, ad.data(), ad.size(),
                                                   p + nonceAt, key.bytes) != 0)
        return fail(ERROR_INVALID_DATA);

    std::u16string text;
    // The description is decoded only now, after the decryption has proved it unchanged.
    for (size_t i = 0; i < textBytes; i += 2)
        text.push_back(static_cast<char16_t>(p[kFixedHeader + i] | p[kFixedHeader + i + 1] << 8));
    LPWSTR descriptionOut = nullptr;
    if (description && !handOutText(platform::fromUtf16(text), &descriptionOut))
        return fail(ERROR_NOT_ENOUGH_MEMORY);
    const bool handed = handOut(plain.data(), plain.size(), dataOut);
    // The working copy of the plain text is wiped whether or not the caller got its block.
    sodium_memzero(plain.data(), plain.size());
    if (!handed) {
        LocalFree(descriptionOut);
        return fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    // Set last, so that no failure leaves the caller with a pointer to a freed description.
    if (description)
        *description = descriptionOut;
    return TRUE;
}
