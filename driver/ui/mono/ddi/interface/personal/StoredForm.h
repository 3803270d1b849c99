// How the stores keep a document: the job-code translator's encoding of the block, sealed with
// the platform's data protection, so neither the registry nor the common folder holds a job
// code or password in a form anyone who can read the store could turn back. Values written by
// earlier drivers hold the bare encoding; they are recognised and read, and the stores rewrite
// them sealed.
#pragma once

#include <windows.h>

#include <vector>

class Encrypt;

class StoredForm {
  public:
    enum class Scope {
        // Only the user the calling thread acts as can open it (the user's registry hive).
        User,
        // Every account of the machine can open it (the common folder, which the system
        // account writes and users read).
        Machine
    };

    StoredForm(Encrypt* translator, Scope scope) : translator_(translator), scope_(scope) {}

    // The stored bytes of a document; empty when it cannot be encoded or sealed (nothing is
    // then written: a document is never stored unsealed).
    std::vector<BYTE> store(const std::vector<BYTE>& document) const;
    // The document held by stored bytes; empty when they cannot be opened or decoded. legacy
    // tells that they were the bare encoding of an earlier driver.
    std::vector<BYTE> load(const std::vector<BYTE>& stored, bool& legacy) const;
    // The sealed form of an earlier driver's bare encoding; empty when it cannot be sealed.
    std::vector<BYTE> seal(const std::vector<BYTE>& encoded) const;

  private:
    bool open(const std::vector<BYTE>& sealed, std::vector<BYTE>& encoded) const;

    Encrypt* translator_;
    Scope scope_;
};
