// The tagged records the plug-in hands the host (common/include/HookRecords.h), made from
// feature definitions: INFO per feature, ITEM with its kind record and conditions. Every record
// and every text is its own zero-filled block of the process heap; the host gives the head of
// what it received back (event 107) and release frees the whole tree.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/include/HookRecords.h"

class FeatureDefinition;

namespace HookRecordBuilder {

// One INFO per definition, in order (empty entries skipped); null when there are none or an
// allocation fails, in which case nothing is left allocated.
HookInfo_S* makeInfoChain(const std::vector<std::shared_ptr<FeatureDefinition>>& definitions);
// The ITEM of a definition; null when an allocation fails, nothing left allocated.
HookItem_S* makeItem(const FeatureDefinition& definition);
// Frees a record by its tag with everything it links to; null and unknown tags free nothing.
void release(void* record);
// The display text of the choice at index of a "pickone" feature.
std::wstring pickDisplayText(const FeatureDefinition& definition, size_t index);

}  // namespace HookRecordBuilder
