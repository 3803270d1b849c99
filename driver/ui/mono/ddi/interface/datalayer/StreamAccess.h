// The key/value view of one feature stream: a compressed block holding a JSON object whose
// string members are feature keys and values. The view borrows the caller's byte vector and,
// when a value was set, writes the changed document back into it as a new block when it is
// destroyed.
#pragma once

#include <json/value.h>

#include <memory>
#include <string>
#include <vector>

#include <windows.h>

class StreamAccess {
  public:
    // Null for an empty vector, a block that does not inflate or a text that is no JSON. The
    // vector must outlive the view.
    static StreamAccess* create(std::vector<BYTE>& block);

    virtual ~StreamAccess();
    StreamAccess(const StreamAccess&) = delete;
    StreamAccess& operator=(const StreamAccess&) = delete;

    // The member's text when it is a JSON string; empty otherwise (and for an empty key).
    std::wstring getValue(const std::wstring& key) const;
    // False when key or value is empty; otherwise sets the member, marks the stream changed
    // and answers whether the member now reads as the value.
    bool setValue(const std::wstring& key, const std::wstring& value);
    // The member names in the JSON library's order (ascending); true when there is one.
    bool getKeys(std::vector<std::wstring>& keys) const;

  private:
    StreamAccess(std::vector<BYTE>& block, std::shared_ptr<const Json::Value> document);
    void writeBack();
    const Json::Value& document() const { return own_ ? *own_ : *shared_; }
    Json::Value& ownDocument();

    std::vector<BYTE>& block_;
    // The parsed document, shared with other views of the same bytes until a value is set;
    // then a copy of this view's own.
    std::shared_ptr<const Json::Value> shared_;
    std::unique_ptr<Json::Value> own_;
    bool modified_ = false;
};
