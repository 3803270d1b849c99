/*
 * Keeps the items of a model in two views: a hash map for lookup by name and a list for work in
 * priority order. The list owns the items and the map only points to them. A model is filled from
 * documents, from a stream or from another model, with items entering through addItem. Sorting is
 * put off until a refresh or a write needs the order.
 */
#include "driver/capsdb/capsdb/CapsModel.h"

#include <algorithm>
#include <new>
#include <typeinfo>

#include "driver/capsdb/capsdb/CapsItem.h"
#include "driver/capsdb/capsdb/CompoundItems.h"
#include "driver/capsdb/capsdb/ItemKinds.h"
#include "driver/capsdb/capsdb/ModelDocumentReader.h"
#include "driver/capsdb/capsdb/PsdLoader.h"
#include "driver/capsdb/capsdb/SsdStream.h"

namespace {

// FNV-1a, 64 bits, over words of four UTF-16 units; a last word of fewer units is padded
// with zeros.
constexpr uint64_t kHashOffset = 14695981039346656037ull;
constexpr uint64_t kHashPrime = 1099511628211ull;

// Packs units into words, whatever the characters they came from, so that a text hashes as
// its units do.
struct UnitWords {
    uint64_t hash = kHashOffset;
    uint64_t word = 0;
    int count = 0;

    // The first unit goes into the lowest 16 bits: "ab" gives the word 0x00620061.
    void add(uint32_t unit) {
        word |= static_cast<uint64_t>(unit & 0xFFFF) << (16 * count);
        if (++count == 4) {
            flush();
        }
    }
    void flush() {
        hash = (hash ^ word) * kHashPrime;
        word = 0;
        count = 0;
    }
    uint64_t finish() {
        // Only a partly filled word is left to hash, so an empty text gives the start value
        // itself.
        if (count != 0) {
            flush();
        }
        return hash;
    }
};

}  // namespace

size_t CapsModel::NameHash::operator()(const std::wstring& name) const {
    // Texts that Utf16::compare finds equal have the same units, so they hash alike. While
    // every character is one unit, four are packed at a time.
    const wchar_t* text = name.data();
    const size_t size = name.size();
    UnitWords words;
    size_t i = 0;
    for (; i + 4 <= size; i += 4) {
        // Going through 32 unsigned bits keeps a signed wchar_t from spreading its sign over the
        // upper half of the word.
        const uint64_t a = static_cast<uint32_t>(text[i]);
        const uint64_t b = static_cast<uint32_t>(text[i + 1]);
        const uint64_t c = static_cast<uint32_t>(text[i + 2]);
        const uint64_t d = static_cast<uint32_t>(text[i + 3]);
        // Only whole words have been hashed so far, so the loop below can take over at i and packs
        // the units just as this one would.
        if (((a | b | c | d) >> 16) != 0) {
            break;
        }
        words.word = a | b << 16 | c << 32 | d << 48;
        words.flush();
    }
    for (; i < size; ++i) {
        const uint32_t c = static_cast<uint32_t>(text[i]);
        if (c < 0x10000 || c > 0x10FFFF) {
            words.add(c);
        } else {
            // Splits the character into its surrogate pair: 0x1F600 leaves 0xF600, which gives
            // 0xD83D and 0xDE00. A text that already holds those two units hashes the same.
            words.add(0xD800 + ((c - 0x10000) >> 10));
            words.add(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    return static_cast<size_t>(words.finish());
}

bool CapsModel::NameEqual::operator()(const std::wstring& a, const std::wstring& b) const {
    // The plain comparison settles the common case cheaply; the second finds texts that differ in
    // characters but not in units. Whatever counts as equal here must also hash alike in NameHash.
    return a == b || Utf16::compare(a, b) == 0;
}

CapsModel::CapsModel() = default;

CapsModel::~CapsModel() {
    for (CapsItem* item : list_) {
        delete item;
    }
}

// Takes ownership. With a duplicate name the map keeps the first item, so findItem never returns
// the later one, yet it is still refreshed, written and deleted through the list.
void CapsModel::addItem(CapsItem* item) {
    if (!item) {
        return;
    }
    items_.emplace(item->name(), item);
    list_.push_back(item);
    sorted_ = false;
    ++generation_;
}

CapsItem* CapsModel::findItem(const std::wstring& name) const {
    auto it = items_.find(name);
    return it == items_.end() ? nullptr : it->second;
}

// Puts a filter in the list position of the item it wraps, which asItemAlt names. The list then no
// longer holds the wrapped item, so the destructor here will not delete it. If that item is not in
// the list, the filter is added as a new one.
void CapsModel::replaceItem(CapsItem* filter) {
    if (!filter) {
        return;
    }
    auto it = items_.find(filter->name());
    if (it != items_.end()) {
        CapsItem* wrapped = filter->asItemAlt();
        auto pos = std::find(list_.begin(), list_.end(), wrapped);
        if (pos != list_.end()) {
            *pos = filter;
            it->second = filter;
            ++generation_;
            return;
        }
    }
    addItem(filter);
}

void CapsModel::sortIfNeeded() {
    if (sorted_) {
        return;
    }
    // The stable sort keeps items of equal priority in the order they were added, and negative
    // priorities come first.
    std::stable_sort(list_.begin(), list_.end(),
                     [](CapsItem* a, CapsItem* b) { return a->priority() < b->priority(); });
    sorted_ = true;
}

void CapsModel::refreshAll() {
    sortIfNeeded();
    for (CapsItem* item : list_) {
        item->refresh();
    }
}

std::unique_ptr<CapsModel> CapsModel::loadFromPsd(const std::wstring& modelName,
                                                  InnerPsdLoader& modelDocument,
                                                  InnerPsdLoader& innerDocument,
                                                  ReferenceContext* context, uint8_t customized) {
    PsdLoader loader(context);
    return loadFromPsd(modelName, modelDocument, innerDocument, loader, customized);
}

std::unique_ptr<CapsModel> CapsModel::loadFromPsd(const std::wstring& modelName,
                                                  InnerPsdLoader& modelDocument,
                                                  InnerPsdLoader& innerDocument,
                                                  ModelDocumentReader& reader, uint8_t customized) {
    std::unique_ptr<CapsModel> model(new (std::nothrow) CapsModel());
    if (!model) {
        return nullptr;
    }
    // Set before reading, so the reader already sees the flag.
    model->customized_ = customized;
    if (!reader.readModel(modelName, modelDocument, innerDocument, *model)) {
        // A partly read model is destroyed here; the caller gets a complete one or null.
        return nullptr;
    }
    return model;
}

// Expects the layout of writeSsd: the customised byte, then a keyword and the fields of each item.
// Damaged data gives a shorter model, not null.
std::unique_ptr<CapsModel> CapsModel::readSsd(SsdStream& stream, ReferenceContext* context) {
    auto model = std::make_unique<CapsModel>();
    stream.readByte(model->customized_);
    try {
        std::wstring keyword;
        while (stream.remaining() > 4 && stream.readString(keyword)) {
            ItemKindReader reader = findItemKindReader(keyword);
            // For another keyword no item is made and reading goes on after it.
            std::unique_ptr<CapsItem> item = reader
                                                 ? reader(stream, model.get(), context)
                                                 : CompoundItems::createFromSsdUnknownKind(keyword);
            if (item) {
                // Replaces the current value from the stream with the default that readFrom took
                // from the value text.
                item->resetToDefault();
                model->addItem(item.release());
            }
        }
    } catch (...) {
        // What was read so far stays in the model.
    }
    return model;
}

// Gives a full copy or null, never a partial one; an exception also ends in null.
std::unique_ptr<CapsModel> CapsModel::copyRead(const CapsModel& model, ReferenceContext* context) {
    try {
        auto copy = std::make_unique<CapsModel>();
        copy->customized_ = model.customized_;
        copy->list_.reserve(model.list_.size());
        copy->items_.reserve(model.items_.size());
        for (const CapsItem* item : model.list_) {
            // copyFields leaves out the lock, so a locked item cannot be copied faithfully.
            if (item->featureLock()) {
                return nullptr;
            }
            std::unique_ptr<CapsItem> itemCopy = item->copyFor(copy.get(), context);
            if (!itemCopy) {
                return nullptr;
            }
            const CapsItem& made = *itemCopy;
            // A class that merely inherits copyFor would come back as its base class and lose its
            // own behaviour, so the exact types must match.
            if (typeid(made) != typeid(*item)) {
                return nullptr;
            }
            copy->addItem(itemCopy.release());
        }
        // Must follow the loop, because addItem clears the flag each time. The copy has the same
        // order, so the original's state holds for it too.
        copy->sorted_ = model.sorted_;
        return copy;
    } catch (...) {
        return nullptr;
    }
}

// A null stream counts as success with nothing written. Sorting first puts the items into the
// stream in priority order.
bool CapsModel::writeSsd(SsdStream* stream) {
    if (!stream) {
        return true;
    }
    stream->writeByte(customized_);
    sortIfNeeded();
    for (CapsItem* item : list_) {
        item->writeTo(*stream);
    }
    return true;
}
