// The MIB module of the stand-in device-communication library: one request at a time,
// framed by setup (address, community, identifier) and end. Values come back as texts
// (object identifiers in symbolic form) or 32-bit numbers; a value that does not fit the
// caller's buffer, or has the wrong type, is refused rather than cut or converted.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/maker/device/SnmpClient.h"

namespace maker {

class MibModule {
  public:
    bool setup(const std::string& address, const std::string& community, const std::string& oid);
    bool end();

    bool requestText(uint8_t pduType, char* buffer, uint32_t size);
    bool requestNumber(uint8_t pduType, uint32_t* value);
    // Walks the subtree of the identifier set up and keeps its values for requestTexts.
    uint32_t countValues(uint32_t perRequest, uint32_t maxRequests);
    bool requestTexts(char** buffers, uint32_t size, uint32_t count);
    bool requestNumbers(uint32_t* values, uint32_t count);

  private:
    bool getOne(uint8_t pduType, SnmpValue& value);
    bool ensureWalked();

    std::unique_ptr<SnmpClient> client_;
    std::vector<uint32_t> oid_;
    std::vector<SnmpValue> walked_;
    bool hasWalked_ = false;
};

}  // namespace maker
