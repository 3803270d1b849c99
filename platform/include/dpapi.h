// Data protection: CryptProtectData seals bytes with a key of the calling thread's user (or of
// the machine), CryptUnprotectData opens them again for that user only. The stand-in seals
// with XChaCha20-Poly1305; each user's key is made on first use and kept in the user's
// profile, the machine's in the system folder. Output buffers come from LocalAlloc and are
// freed with LocalFree.
#pragma once

#include <windef.h>

typedef struct _CRYPTOAPI_BLOB {
    DWORD cbData;
    BYTE* pbData;
} DATA_BLOB, *PDATA_BLOB, CRYPT_INTEGER_BLOB, *PCRYPT_INTEGER_BLOB;

typedef struct _CRYPTPROTECT_PROMPTSTRUCT {
    DWORD cbSize;
    DWORD dwPromptFlags;
    HWND hwndApp;
    LPCWSTR szPrompt;
} CRYPTPROTECT_PROMPTSTRUCT, *PCRYPTPROTECT_PROMPTSTRUCT;

constexpr DWORD CRYPTPROTECT_UI_FORBIDDEN = 0x1;
constexpr DWORD CRYPTPROTECT_LOCAL_MACHINE = 0x4;
constexpr DWORD CRYPTPROTECT_CRED_SYNC = 0x8;
constexpr DWORD CRYPTPROTECT_AUDIT = 0x10;
constexpr DWORD CRYPTPROTECT_NO_RECOVERY = 0x20;
constexpr DWORD CRYPTPROTECT_VERIFY_PROTECTION = 0x40;
constexpr DWORD CRYPTPROTECT_CRED_REGENERATE = 0x80;

constexpr DWORD CRYPTPROTECT_PROMPT_ON_UNPROTECT = 0x1;
constexpr DWORD CRYPTPROTECT_PROMPT_ON_PROTECT = 0x2;

// The blob was sealed with another key than the caller's (another user's, or a lost key).
constexpr DWORD NTE_BAD_KEY_STATE = 0x8009000Bu;

extern "C" {
BOOL CryptProtectData(DATA_BLOB* dataIn, LPCWSTR description, DATA_BLOB* optionalEntropy,
                      PVOID reserved, CRYPTPROTECT_PROMPTSTRUCT* prompt, DWORD flags,
                      DATA_BLOB* dataOut);
BOOL CryptUnprotectData(DATA_BLOB* dataIn, LPWSTR* description, DATA_BLOB* optionalEntropy,
                        PVOID reserved, CRYPTPROTECT_PROMPTSTRUCT* prompt, DWORD flags,
                        DATA_BLOB* dataOut);
}
