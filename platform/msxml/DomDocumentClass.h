// The XML DOM's document class as CoCreateInstance serves it.
#pragma once

#include <windef.h>

namespace platform::msxml {

// A new, empty document queried for iid.
HRESULT createDocument(REFIID iid, void** object);

}  // namespace platform::msxml
