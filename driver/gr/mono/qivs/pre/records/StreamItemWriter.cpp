/*
 * Frames each non-drawing stream item as an IobjHeader with its type and body length, then the
 * body, and sends both through the shared record buffer. Text, DEVMODE and page marks differ only
 * in what they hand to writeItem; text and DEVMODE are checked first, so a refused one writes
 * nothing.
 */
#include "driver/gr/mono/qivs/pre/records/StreamItemWriter.h"

#include "driver/gr/mono/qivs/displaylist/DisplayListCodec.h"
#include "driver/gr/mono/qivs/displaylist/DisplayListFormat.h"

using DisplayList::ItemType;

namespace {

uint8_t typeOf(ItemType t) {
    return static_cast<uint8_t>(t);
}

}  // namespace

bool StreamItemWriter::writeItem(uint8_t type, const void* body, uint32_t length) {
    DisplayList::IobjHeader head{type, {0, 0, 0}, length};
    uint8_t bytes[sizeof(head)];
    DisplayList::store(head, bytes);
    // The body is offered only once the header was accepted, so no body stands without its header.
    return buffer_.writePieces(bytes, sizeof(bytes)) && buffer_.writePieces(body, length);
}

bool StreamItemWriter::writeText(bool pageText, const char* text, size_t length) {
    // The header holds a 32-bit length, so a longer text is refused rather than cut by the cast
    // below.
    if (!text || length == 0 || length > UINT32_MAX)
        return false;
    return writeItem(typeOf(pageText ? ItemType::PageText : ItemType::JobText), text,
                     static_cast<uint32_t>(length));
}

bool StreamItemWriter::writeJobText(const char* text, size_t length) {
    return writeText(false, text, length);
}

bool StreamItemWriter::writePageText(const char* text, size_t length) {
    return writeText(true, text, length);
}

bool StreamItemWriter::writeDevmode(const uint8_t* devmode) {
    if (!devmode)
        return false;
    return writeItem(typeOf(ItemType::Devmode), devmode, DisplayList::kDevmodeItemLength);
}

bool StreamItemWriter::writePageStart() {
    return writeItem(typeOf(ItemType::PageStart), nullptr, 0);
}

bool StreamItemWriter::writePageEnd() {
    return writeItem(typeOf(ItemType::PageEnd), nullptr, 0);
}
