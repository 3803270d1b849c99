// Internals of the registry store: the layout of its file and the changes a write transaction
// records for it.
//
// All numbers are little-endian. The file is "QREGSTO2", a snapshot of the root key, then the
// change blocks written since the snapshot. A key is its name, its last-write time (u64), its
// value count (u32) and values (name, type u32, data length u32, data), its subkey count (u32)
// and subkeys. A change block is a byte count (u32) and the changes of one write transaction:
// each its kind (u8), the changed key's path (u32 count and names), its time (u64), then the
// name for the kinds that name something and, for SetValue, type (u32), data length (u32) and
// data. Names are a u32 byte count and UTF-8. A file of the first layout, "QREGSTO1", is a
// snapshot alone: it is read as it is, and the next write rewrites it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/registry/RegistryStore.h"

namespace platform::registry {

struct StoreContents {
    size_t blocksStart = 0;    // where the change blocks begin
    bool takesBlocks = false;  // false for an empty file or the first layout
    uint64_t blocks = 0;
};

// Appends the magic and the tree; false when the tree is deeper than the reader takes.
bool writeSnapshot(std::string& out, const Key& root);
// Reads a whole store file into an empty root (an empty file is a new machine); false when the
// file is no store, is cut short, or holds a change that does not fit the tree.
bool readStore(const std::string& data, Key& root, StoreContents& contents);
// Applies the change blocks from offset on to the tree, counting them; false as readStore.
bool applyBlocks(const std::string& data, size_t offset, Key& root, uint64_t& blocks);

// The changes of one write transaction, encoded as one block.
class ChangeBlock {
  public:
    ChangeBlock();
    void add(const Path& path, const Change& change);
    bool empty() const { return count_ == 0; }
    // False when a change was to a key deeper than the reader takes.
    bool fits() const { return fits_; }
    // The block, its byte count filled in.
    const std::string& bytes();

  private:
    std::string bytes_;
    size_t count_ = 0;
    bool fits_ = true;
};

// Adds a change of the key to the running transaction's block when the key is part of the
// store's tree (a change of a key outside it records nothing).
void recordChange(const Key& key, const Change& change);

}  // namespace platform::registry
