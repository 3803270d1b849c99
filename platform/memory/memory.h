// Local memory: the blocks some system calls hand out and the caller frees with LocalFree.
#pragma once

#include "platform/core/types.h"

constexpr UINT LMEM_FIXED = 0x0000;
constexpr UINT LMEM_ZEROINIT = 0x0040;
constexpr UINT LPTR = LMEM_FIXED | LMEM_ZEROINIT;

extern "C" {
// Only fixed blocks: the handle is the block's address.
HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
// Null on success; the block itself when it was not one of LocalAlloc's.
HLOCAL LocalFree(HLOCAL block);
}
