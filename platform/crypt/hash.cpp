// SHA-256 through the algorithm-provider calls. A provider handle is a small object of its own;
// only the unkeyed SHA-256 provider exists.
#include <sodium.h>

#include <cstring>
#include <new>
#include <string>

#include <bcrypt.h>

namespace {

// What a handle points to: the tag tells a provider from any other pointer a caller passes.
struct Provider {
    char tag[4] = {'Q', 'S', 'H', '2'};
};

bool isProvider(BCRYPT_ALG_HANDLE algorithm) {
    return algorithm && std::memcmp(static_cast<Provider*>(algorithm)->tag, "QSH2", 4) == 0;
}

}  // namespace

extern "C" NTSTATUS BCryptOpenAlgorithmProvider(BCRYPT_ALG_HANDLE* algorithm, LPCWSTR algorithmId,
                                                LPCWSTR implementation, ULONG flags) {
    if (!algorithm || !algorithmId)
        return STATUS_INVALID_PARAMETER;
    *algorithm = nullptr;
    if (std::wstring(algorithmId) != BCRYPT_SHA256_ALGORITHM || implementation || flags != 0)
        return STATUS_NOT_FOUND;
    if (sodium_init() < 0)
        return STATUS_NO_MEMORY;
    Provider* provider = new (std::nothrow) Provider;
    if (!provider)
        return STATUS_NO_MEMORY;
    *algorithm = provider;
    return STATUS_SUCCESS;
}

extern "C" NTSTATUS BCryptCloseAlgorithmProvider(BCRYPT_ALG_HANDLE algorithm, ULONG) {
    if (!isProvider(algorithm))
        return STATUS_INVALID_HANDLE;
    auto* provider = static_cast<Provider*>(algorithm);
    provider->tag[0] = 0;
    delete provider;
    return STATUS_SUCCESS;
}

extern "C" NTSTATUS BCryptHash(BCRYPT_ALG_HANDLE algorithm, PUCHAR secret, ULONG secretSize,
                               PUCHAR input, ULONG inputSize, PUCHAR output, ULONG outputSize) {
    if (!isProvider(algorithm))
        return STATUS_INVALID_HANDLE;
    // The provider is not a keyed one; output must hold exactly one hash.
    if (secret || secretSize || (!input && inputSize) || !output ||
        outputSize != crypto_hash_sha256_BYTES)
        return STATUS_INVALID_PARAMETER;
    static const unsigned char nothing = 0;
    crypto_hash_sha256(output, input ? input : &nothing, inputSize);
    return STATUS_SUCCESS;
}
