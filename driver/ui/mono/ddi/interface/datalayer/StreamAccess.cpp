#include "driver/ui/mono/ddi/interface/datalayer/StreamAccess.h"

#include <json/writer.h>

#include <new>

#include "common/foundation/CompressedBlock.h"
#include "common/foundation/JsonHelper.h"
#include "common/foundation/JsonPath.h"

StreamAccess* StreamAccess::create(std::vector<BYTE>& block) {
    try {
        if (block.size() <= 4)
            return nullptr;
        std::vector<BYTE> text;
        if (!uncompressBlock(block.data(), block.size(), &text))
            return nullptr;
        std::unique_ptr<JsonHelper> document(JsonHelper::createFromBuffer(text, L"stream"));
        if (!document)
            return nullptr;
        StreamAccess* view = new (std::nothrow) StreamAccess(block, document.get());
        if (!view)
            return nullptr;  // "Bad Allocation : StreamAccess."
        document.release();
        return view;
    } catch (...) {
        return nullptr;
    }
}

StreamAccess::StreamAccess(std::vector<BYTE>& block, JsonHelper* document)
    : block_(block), document_(document) {}

StreamAccess::~StreamAccess() {
    try {
        writeBack();
    } catch (...) {
    }
}

std::wstring StreamAccess::getValue(const std::wstring& key) const {
    try {
        if (key.empty())
            return std::wstring();
        return JsonHelper::getStringMember(document_->root, key);
    } catch (...) {
        return std::wstring();
    }
}

bool StreamAccess::setValue(const std::wstring& key, const std::wstring& value) {
    try {
        if (key.empty() || value.empty())
            return false;
        // The key fills a placeholder, so a key holding "." or "[" names one member.
        JsonPath::setString(document_->root, L".%", JsonPath::keyArgs(key), value);
        modified_ = true;
        return JsonPath::getString(document_->root, L".%", JsonPath::keyArgs(key)) == value;
    } catch (...) {
        return false;
    }
}

bool StreamAccess::getKeys(std::vector<std::wstring>& keys) const {
    try {
        keys = JsonPath::getMemberNames(document_->root, L"");
        return !keys.empty();
    } catch (...) {
        return false;
    }
}

// A failure leaves the caller's block as it was.
void StreamAccess::writeBack() {
    if (!modified_ || !document_)
        return;
    const std::string text = Json::FastWriter().write(document_->root);
    std::vector<BYTE> block;
    if (compressBlock(text.data(), static_cast<DWORD>(text.size()), &block))
        block_.swap(block);
}
