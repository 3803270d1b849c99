// A direct SNMP session of the stand-in device-communication library (the QSnmp functions):
// one GET, GETNEXT or GETBULK request per call for a list of identifiers, with one value per
// output slot.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/maker/device/SnmpClient.h"

namespace maker {

class QSnmpSession {
  public:
    // The scenario's timeout and retries cap the caller's (0 takes the scenario's).
    static std::unique_ptr<QSnmpSession> create(const std::string& address,
                                                const std::string& community, uint32_t retries,
                                                uint32_t timeoutMs);

    // Requests the identifiers; true with the values the agent returned (returned counts
    // them). Each value must have the slot's type and fit; otherwise nothing is promised.
    bool requestTexts(uint8_t pduType, const char* const* oids, uint32_t oidCount, char** values,
                      uint32_t valueSize, uint32_t valueCount, uint32_t* returned,
                      uint32_t nonRepeaters, uint32_t maxRepetitions);
    bool requestNumbers32(uint8_t pduType, const char* const* oids, uint32_t oidCount,
                          uint32_t* values, uint32_t valueCount, uint32_t* returned,
                          uint32_t nonRepeaters, uint32_t maxRepetitions);
    bool requestNumbers64(uint8_t pduType, const char* const* oids, uint32_t oidCount,
                          uint64_t* values, uint32_t valueCount, uint32_t* returned,
                          uint32_t nonRepeaters, uint32_t maxRepetitions);

  private:
    bool fetch(uint8_t pduType, const char* const* oids, uint32_t oidCount, uint32_t nonRepeaters,
               uint32_t maxRepetitions, uint32_t valueCount, std::vector<SnmpValue>& values,
               uint32_t* returned);

    std::unique_ptr<SnmpClient> client_;
};

}  // namespace maker
