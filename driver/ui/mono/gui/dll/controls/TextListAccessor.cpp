#include "driver/ui/mono/gui/dll/controls/TextListAccessor.h"

#include <algorithm>

#include "driver/ui/mono/gui/dll/controls/TextComponent.h"

namespace {

// Two spaces a level: a row directly under the root (path "/root") is not indented, its value
// (path "/root/name") by two.
size_t indentOf(const std::wstring& path) {
    const long pieces = 1 + long(std::count(path.begin(), path.end(), L'/'));
    return size_t(std::max(0L, 2 * pieces - 4));
}

}  // namespace

void TextListAccessor::begin() {
    buffer_.clear();
    skipFirst_ = true;
}

void TextListAccessor::addItem(const std::wstring& path, const std::wstring& /*key*/,
                               const std::wstring& text) {
    if (skipFirst_) {
        skipFirst_ = false;
        return;
    }
    if (indent_)
        buffer_.append(indentOf(path), L' ');
    buffer_ += text + L"\r\n";
}

void TextListAccessor::finish() {
    if (buffer_.empty() || !text_)
        return;
    buffer_.resize(buffer_.size() - 2);
    if (buffer_ == shown_)
        return;
    text_->setText(buffer_);
    shown_ = buffer_;
}
