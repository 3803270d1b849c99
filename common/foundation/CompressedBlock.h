// Length-prefixed zlib blocks: a 32-bit little-endian length of the uncompressed data
// followed by one zlib stream of it. The printer interface, graphics and capability
// database modules store their compressed texts and streams in this form.
#pragma once

#include <cstddef>
#include <vector>

#include <windows.h>

// Largest uncompressed length a block may announce. A block claiming more is refused before
// anything is allocated (a corrupt or hostile length would otherwise reserve up to 4 GiB).
constexpr DWORD kMaxCompressedBlockData = 256u * 1024u * 1024u;

// Makes a block of the data. False when data is null, size is 0, out is null or zlib fails.
bool compressBlock(const void* data, DWORD size, std::vector<BYTE>* out);

// Restores the data of a block. False when out is null, the block is 4 bytes or shorter, the
// announced length is beyond what the block can hold, or the stream does not inflate
// completely within the announced length. On success out has the announced length (a tail
// the stream did not fill stays zero). The last few inflations are kept by their exact block,
// so a block inflated again answers from memory.
bool uncompressBlock(const void* block, size_t blockSize, std::vector<BYTE>* out);

// uncompressBlock for a caller that keeps what it makes of the data itself: the inflation is
// neither answered from nor added to the kept ones.
bool uncompressBlockUnkept(const void* block, size_t blockSize, std::vector<BYTE>* out);
