// The readers of the item kinds in the model stream, by kind keyword.
#pragma once

#include <memory>
#include <string>

class CapsItem;
class CapsModel;
class ReferenceContext;
class SsdStream;

// Makes an item of one kind and reads its fields (after the keyword) from the stream.
using ItemKindReader = std::unique_ptr<CapsItem> (*)(SsdStream& stream, CapsModel* model,
                                                     ReferenceContext* context);

// The reader of a kind keyword, or null when no item is made for it.
ItemKindReader findItemKindReader(const std::wstring& keyword);
