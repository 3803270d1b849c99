// What the rest of the platform asks of the service control manager.
#pragma once

namespace platform {

// The Spooler service runs (not stopped, nor stopping or starting): the spooler's calls
// answer only then.
bool spoolerRunning();

}  // namespace platform
