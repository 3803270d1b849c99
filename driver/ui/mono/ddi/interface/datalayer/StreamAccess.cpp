#include "driver/ui/mono/ddi/interface/datalayer/StreamAccess.h"

#include <json/writer.h>

#include <new>

#include "common/foundation/CompressedBlock.h"
#include "common/foundation/JsonHelper.h"
#include "common/foundation/JsonPath.h"
#include "common/foundation/KeptAnswers.h"

namespace {

// The last few documents parsed, each by the exact block it came from. Every data layer of a
// job makes views of the same DEVMODE streams, and parsing their text is most of a view's cost.
// A text that does not parse is not kept, so its error is reported each time as before.
using KeptDocuments = KeptAnswers<std::vector<BYTE>, std::shared_ptr<const Json::Value>>;

KeptDocuments& keptDocuments() {
    static KeptDocuments documents;
    return documents;
}

std::shared_ptr<const Json::Value> parsedDocument(const std::vector<BYTE>& block) {
    std::shared_ptr<const Json::Value> kept;
    if (keptDocuments().recall([&](const std::vector<BYTE>& input) { return input == block; },
                               kept))
        return kept;
    std::vector<BYTE> text;
    if (!uncompressBlockUnkept(block.data(), block.size(), &text))
        return nullptr;
    std::unique_ptr<JsonHelper> parsed(JsonHelper::createFromBuffer(text, L"stream"));
    if (!parsed)
        return nullptr;
    auto document = std::make_shared<const Json::Value>(std::move(parsed->root));
    keptDocuments().keep(document, block);
    return document;
}

}  // namespace

StreamAccess* StreamAccess::create(std::vector<BYTE>& block) {
    try {
        if (block.size() <= 4)
            return nullptr;
        std::shared_ptr<const Json::Value> document = parsedDocument(block);
        if (!document)
            return nullptr;
        return new (std::nothrow) StreamAccess(block, std::move(document));
        // null: "Bad Allocation : StreamAccess."
    } catch (...) {
        return nullptr;
    }
}

StreamAccess::StreamAccess(std::vector<BYTE>& block, std::shared_ptr<const Json::Value> document)
    : block_(block), shared_(std::move(document)) {}

StreamAccess::~StreamAccess() {
    try {
        writeBack();
    } catch (...) {
    }
}

Json::Value& StreamAccess::ownDocument() {
    if (!own_) {
        own_.reset(new Json::Value(*shared_));
        shared_.reset();
    }
    return *own_;
}

std::wstring StreamAccess::getValue(const std::wstring& key) const {
    try {
        if (key.empty())
            return std::wstring();
        return JsonHelper::getStringMember(document(), key);
    } catch (...) {
        return std::wstring();
    }
}

bool StreamAccess::setValue(const std::wstring& key, const std::wstring& value) {
    try {
        if (key.empty() || value.empty())
            return false;
        // The key fills a placeholder, so a key holding "." or "[" names one member.
        Json::Value& own = ownDocument();
        JsonPath::setString(own, L".%", JsonPath::keyArgs(key), value);
        modified_ = true;
        return JsonPath::getString(own, L".%", JsonPath::keyArgs(key)) == value;
    } catch (...) {
        return false;
    }
}

bool StreamAccess::getKeys(std::vector<std::wstring>& keys) const {
    try {
        keys = JsonPath::getMemberNames(document(), L"");
        return !keys.empty();
    } catch (...) {
        return false;
    }
}

// A failure leaves the caller's block as it was.
void StreamAccess::writeBack() {
    if (!modified_ || !own_)
        return;
    const std::string text = Json::FastWriter().write(*own_);
    std::vector<BYTE> block;
    if (compressBlock(text.data(), static_cast<DWORD>(text.size()), &block))
        block_.swap(block);
}
