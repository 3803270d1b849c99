// The eighteen public DEVMODE fields the ticket script sees, as decimal texts: read from a
// DEVMODE when a conversion starts, changed by the script through Mogu.Devmode, and the
// changed ones written into the output DEVMODE when a PrintTicket-to-DEVMODE conversion ends.
#pragma once

#include <cstddef>
#include <map>
#include <string>

using DevmodeFieldTexts = std::map<std::string, std::string>;

// Bytes a DEVMODE must hold for its public fields to be read or written: the public part.
constexpr size_t kPublicDevmodeSize = 220;

// False, the map unchanged, for a null DEVMODE; otherwise the map holds exactly the eighteen
// fields. The DEVMODE's own size and field mask are not consulted: it must hold the public part.
bool readPublicDevmodeFields(const void* devMode, DevmodeFieldTexts& fields);
// Writes the fields the map names, in field order, up to the first text that is not a number
// in the field's range; that field and the later ones keep their values. Neither the field
// mask nor a checksum changes. Always false.
bool writePublicDevmodeFields(void* devMode, const DevmodeFieldTexts& fields);

class PublicDevmodeFields {
  public:
    // The DEVMODE may be null (no current values); it is not kept.
    explicit PublicDevmodeFields(const void* devMode) {
        readPublicDevmodeFields(devMode, current_);
    }

    // The empty text for a name without one.
    std::string get(const std::string& name) const;
    void set(const std::string& name, const std::string& text);
    DevmodeFieldTexts currentValues() const { return current_; }
    const DevmodeFieldTexts& changedValues() const { return changed_; }

  private:
    DevmodeFieldTexts changed_;
    DevmodeFieldTexts current_;
};
