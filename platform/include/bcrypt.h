// Cryptographic primitives: the SHA-256 hash, by algorithm handle or in one call. The stand-in
// hashes with libsodium; other algorithms are not provided (STATUS_NOT_FOUND).
#pragma once

#include <windef.h>

typedef LONG NTSTATUS;
typedef UCHAR* PUCHAR;
typedef void* BCRYPT_HANDLE;
typedef BCRYPT_HANDLE BCRYPT_ALG_HANDLE;

constexpr NTSTATUS STATUS_SUCCESS = 0;
constexpr NTSTATUS STATUS_INVALID_HANDLE = static_cast<NTSTATUS>(0xC0000008u);
constexpr NTSTATUS STATUS_INVALID_PARAMETER = static_cast<NTSTATUS>(0xC000000Du);
constexpr NTSTATUS STATUS_NO_MEMORY = static_cast<NTSTATUS>(0xC0000017u);
constexpr NTSTATUS STATUS_NOT_FOUND = static_cast<NTSTATUS>(0xC0000225u);

#define BCRYPT_SUCCESS(status) (static_cast<NTSTATUS>(status) >= 0)
#define BCRYPT_SHA256_ALGORITHM L"SHA256"

extern "C" {
NTSTATUS BCryptOpenAlgorithmProvider(BCRYPT_ALG_HANDLE* algorithm, LPCWSTR algorithmId,
                                     LPCWSTR implementation, ULONG flags);
NTSTATUS BCryptCloseAlgorithmProvider(BCRYPT_ALG_HANDLE algorithm, ULONG flags);
// The whole hash of the input in one call; the output size must be the hash size (32 bytes).
NTSTATUS BCryptHash(BCRYPT_ALG_HANDLE algorithm, PUCHAR secret, ULONG secretSize, PUCHAR input,
                    ULONG inputSize, PUCHAR output, ULONG outputSize);
}
