// The services' side of the fault switches (platform/testing/Faults.h).
#pragma once

#include <string>

#include "platform/testing/Faults.h"

namespace platform::faults {

// Called by a service at its fault point: true when this call must fail (or be cut short);
// then *fault (when given) holds the armed fault. Counts the call against skip and count.
bool hit(const std::string& point, const std::wstring& subject, Fault* fault = nullptr);

}  // namespace platform::faults
