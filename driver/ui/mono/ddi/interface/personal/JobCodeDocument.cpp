/*
 * Builds the block of an empty JSON object and tests a document for members through a stream view.
 */
#include "driver/ui/mono/ddi/interface/personal/JobCodeDocument.h"

#include <memory>

#include "common/foundation/CompressedBlock.h"
#include "driver/ui/mono/ddi/interface/datalayer/StreamAccess.h"

namespace JobCodeDocument {

std::vector<BYTE> empty() {
    std::vector<BYTE> block;
    // The length 2 leaves out the NUL.
    compressBlock("{}", 2, &block);
    return block;
}

bool hasMembers(std::vector<BYTE>& document) {
    std::unique_ptr<StreamAccess> view(StreamAccess::create(document));
    std::vector<std::wstring> keys;
    return view && view->getKeys(keys);
}

}  // namespace JobCodeDocument
