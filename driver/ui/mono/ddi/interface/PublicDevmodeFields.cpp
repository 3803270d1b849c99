/*
 * Moves eighteen public DEVMODE members between their raw bytes and decimal texts. One table gives
 * each member's name, offset and width; both the reader and the writer walk it, so a new member
 * needs only a table entry. PublicDevmodeFields keeps two maps over these texts: the current
 * values and the ones set since it was made.
 */
#include "driver/ui/mono/ddi/interface/PublicDevmodeFields.h"

#include <windows.h>

#include <boost/lexical_cast.hpp>

#include <cstddef>
#include <cstdint>

namespace {

struct PublicField {
    const char* name;
    size_t offset;
    bool wide;  // 32-bit unsigned; otherwise 16-bit signed
};

// A field's place and width are the platform's wide-character DEVMODE's own.
#define PUBLIC_FIELD(member) \
    { #member, offsetof(DEVMODEW, member), sizeof(DEVMODEW::member) == sizeof(DWORD) }
// The table order is also the write order: moving an entry changes which fields are already
// written when a bad text stops the loop.
constexpr PublicField kFields[] = {
    PUBLIC_FIELD(dmOrientation),   PUBLIC_FIELD(dmPaperSize),    PUBLIC_FIELD(dmPaperLength),
    PUBLIC_FIELD(dmPaperWidth),    PUBLIC_FIELD(dmScale),        PUBLIC_FIELD(dmCopies),
    PUBLIC_FIELD(dmDefaultSource), PUBLIC_FIELD(dmPrintQuality), PUBLIC_FIELD(dmColor),
    PUBLIC_FIELD(dmDuplex),        PUBLIC_FIELD(dmYResolution),  PUBLIC_FIELD(dmTTOption),
    PUBLIC_FIELD(dmCollate),       PUBLIC_FIELD(dmNup),          PUBLIC_FIELD(dmICMMethod),
    PUBLIC_FIELD(dmICMIntent),     PUBLIC_FIELD(dmMediaType),    PUBLIC_FIELD(dmDitherType),
};
#undef PUBLIC_FIELD
static_assert(sizeof(DEVMODEW) == kPublicDevmodeSize, "the public part is the whole DEVMODEW");

// DEVMODE members are little-endian, as on the platform the driver runs on.
uint32_t readLittleEndian(const unsigned char* bytes, size_t width) {
    // Starts at the highest byte: 2C 01 gives 1, then 1 * 256 + 44 = 300.
    uint32_t value = 0;
    for (size_t i = width; i-- > 0;)
        value = (value << 8) | bytes[i];
    return value;
}

void writeLittleEndian(unsigned char* bytes, size_t width, uint32_t value) {
    for (size_t i = 0; i < width; ++i, value >>= 8)
        bytes[i] = static_cast<unsigned char>(value & 0xFF);
}

std::string fieldText(const unsigned char* devMode, const PublicField& field) {
    if (field.wide)
        return std::to_string(readLittleEndian(devMode + field.offset, 4));
    // The 16 bits are reinterpreted as signed, so the bytes FF FF read as 65535 and give the text
    // "-1".
    const auto value = static_cast<uint16_t>(readLittleEndian(devMode + field.offset, 2));
    return std::to_string(static_cast<int16_t>(value));
}

// The whole text must be a number in the field's range.
bool fieldValue(const std::string& text, const PublicField& field, uint32_t& value) {
    try {
        // Text out of range throws like text that is no number: "40000" fails for a 16-bit field,
        // while "-3" becomes 0xFFFD.
        if (field.wide)
            value = boost::lexical_cast<uint32_t>(text);
        else
            value = static_cast<uint16_t>(boost::lexical_cast<int16_t>(text));
        return true;
    } catch (const boost::bad_lexical_cast&) {
        return false;
    }
}

}  // namespace

bool readPublicDevmodeFields(const void* devMode, DevmodeFieldTexts& fields) {
    if (!devMode)
        return false;
    const auto* bytes = static_cast<const unsigned char*>(devMode);
    fields.clear();
    for (const PublicField& field : kFields)
        fields[field.name] = fieldText(bytes, field);
    return true;
}

bool writePublicDevmodeFields(void* devMode, const DevmodeFieldTexts& fields) {
    if (!devMode)
        return false;
    auto* bytes = static_cast<unsigned char*>(devMode);
    for (const PublicField& field : kFields) {
        auto found = fields.find(field.name);
        // A field the map does not name keeps its bytes in the DEVMODE.
        if (found == fields.end())
            continue;
        uint32_t value = 0;
        if (!fieldValue(found->second, field, value))
            break;
        writeLittleEndian(bytes + field.offset, field.wide ? 4 : 2, value);
    }
    return false;
}

std::string PublicDevmodeFields::get(const std::string& name) const {
    auto found = current_.find(name);
    return found == current_.end() ? std::string() : found->second;
}

void PublicDevmodeFields::set(const std::string& name, const std::string& text) {
    // Both maps change, so get() sees the new text at once. The text is not checked here, and a
    // name outside the table is kept but never written to a DEVMODE.
    current_[name] = text;
    changed_[name] = text;
}
