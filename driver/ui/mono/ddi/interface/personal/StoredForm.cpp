/*
 * Turns a document into the bytes the stores keep and back. Storing encodes with the translator,
 * seals the result with the platform's data protection and puts a four-byte mark in front; loading
 * looks for the mark, unseals if it is there, and decodes. Failures come back as empty vectors, so
 * callers must test for empty before they write or use a result.
 */
#include "driver/ui/mono/ddi/interface/personal/StoredForm.h"

#include <algorithm>
#include <cstring>

#include "common/foundation/DataBuffer.h"
#include "driver/ui/mono/ddi/interface/services/Encrypt.h"

namespace {

// Sealed values begin with this mark; the bare encodings of earlier drivers do not.
constexpr BYTE kMark[4] = {'Q', 'P', 'D', '1'};

bool isSealed(const std::vector<BYTE>& stored) {
    // The mark alone does not count as sealed, so open always has at least one byte behind it to
    // work on.
    return stored.size() > sizeof kMark && std::memcmp(stored.data(), kMark, sizeof kMark) == 0;
}

// Frees a block the data protection handed out, wiping it first.
class ProtectedBlock {
  public:
    ~ProtectedBlock() {
        if (blob.pbData) {
            std::fill(blob.pbData, blob.pbData + blob.cbData, BYTE(0));
            LocalFree(blob.pbData);
        }
    }
    DATA_BLOB blob{0, nullptr};
};

}  // namespace

std::vector<BYTE> StoredForm::store(const std::vector<BYTE>& document) const {
    if (!translator_ || document.empty())
        return {};
    DataBuffer encoded = translator_->encode(DataBuffer(document));
    return seal(encoded.toVector());
}

std::vector<BYTE> StoredForm::seal(const std::vector<BYTE>& encoded) const {
    if (encoded.empty())
        return {};
    DATA_BLOB in{static_cast<DWORD>(encoded.size()), const_cast<BYTE*>(encoded.data())};
    ProtectedBlock out;
    // With UI forbidden the call fails instead of showing a prompt.
    const DWORD flags =
        CRYPTPROTECT_UI_FORBIDDEN | (scope_ == Scope::Machine ? CRYPTPROTECT_LOCAL_MACHINE : 0);
    if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, flags, &out.blob))
        return {};
    std::vector<BYTE> stored(kMark, kMark + sizeof kMark);
    stored.insert(stored.end(), out.blob.pbData, out.blob.pbData + out.blob.cbData);
    return stored;
}

bool StoredForm::open(const std::vector<BYTE>& sealed, std::vector<BYTE>& encoded) const {
    // Requires that isSealed held for these bytes; otherwise the subtraction could wrap below
    // zero.
    DATA_BLOB in{static_cast<DWORD>(sealed.size() - sizeof kMark),
                 const_cast<BYTE*>(sealed.data() + sizeof kMark)};
    ProtectedBlock out;
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                            &out.blob))
        return false;
    encoded.assign(out.blob.pbData, out.blob.pbData + out.blob.cbData);
    return true;
}

std::vector<BYTE> StoredForm::load(const std::vector<BYTE>& stored, bool& legacy) const {
    // Set before the early return, so empty stored bytes also report legacy; the caller has to
    // check the document as well.
    legacy = !isSealed(stored);
    if (!translator_ || stored.empty())
        return {};
    std::vector<BYTE> encoded;
    if (legacy)
        encoded = stored;
    else if (!open(stored, encoded))
        return {};
    std::vector<BYTE> document = translator_->decode(DataBuffer(encoded)).toVector();
    std::fill(encoded.begin(), encoded.end(), BYTE(0));
    return document;
}
