/*
 * Carries SNMP exchanges for one identifier at a time. setup parses the identifier and opens a
 * client, the request methods work on these two, and end drops them. Single values go through
 * getOne with the caller's PDU type, while lists come from a walk whose values stay in walked_
 * until end, setup or the next countValues. Without a successful setup the requests return false
 * and countValues returns 0.
 */
#include "platform/maker/device/MibModule.h"

#include <cstring>

#include "platform/maker/device/DeviceScenario.h"

namespace maker {

namespace {

// What a walk asks when its caller gave no counts: 10 values a request, 5 requests.
constexpr uint32_t kWalkPerRequest = 10;
constexpr uint32_t kWalkRequests = 5;

bool copyText(const SnmpValue& value, char* buffer, uint32_t size) {
    std::string text;
    // The terminator must fit too: a text of 10 characters needs a size of 11.
    if (!buffer || !value.text(text) || text.size() + 1 > size)
        return false;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

}  // namespace

bool MibModule::setup(const std::string& address, const std::string& community,
                      const std::string& oid) {
    // Dropping the old session first means that a failed setup leaves no client or walked values
    // of an earlier identifier behind.
    end();
    if (address.empty() || !parseOid(oid, oid_))
        return false;
    const SnmpSettings settings = DeviceScenario::load().snmp();
    client_ = SnmpClient::open(address, snmpPortFor(address), community, settings.version,
                               settings.timeoutMs, settings.retries);
    return client_ != nullptr;
}

bool MibModule::end() {
    const bool wasSetUp = client_ != nullptr;
    client_.reset();
    walked_.clear();
    hasWalked_ = false;
    return wasSetUp;
}

bool MibModule::getOne(uint8_t pduType, SnmpValue& value) {
    std::vector<SnmpValue> values;
    if (!client_ || !client_->request(pduType, {oid_}, 0, 0, values) || values.size() != 1 ||
        values[0].exception)
        return false;
    value = values[0];
    return true;
}

bool MibModule::requestText(uint8_t pduType, char* buffer, uint32_t size) {
    SnmpValue value;
    return getOne(pduType, value) && copyText(value, buffer, size);
}

bool MibModule::requestNumber(uint8_t pduType, uint32_t* value) {
    SnmpValue v;
    uint32_t number = 0;
    if (!value || !getOne(pduType, v) || !v.number32(number))
        return false;
    *value = number;
    return true;
}

uint32_t MibModule::countValues(uint32_t perRequest, uint32_t maxRequests) {
    walked_.clear();
    hasWalked_ = false;
    if (!client_ || perRequest == 0 || maxRequests == 0)
        return 0;
    hasWalked_ = client_->walk(oid_, perRequest, maxRequests, walked_);
    return hasWalked_ ? static_cast<uint32_t>(walked_.size()) : 0;
}

// An earlier countValues is reused with the counts its caller chose. Otherwise the defaults ask
// for up to 10 x 5 = 50 values.
bool MibModule::ensureWalked() {
    if (!hasWalked_)
        countValues(kWalkPerRequest, kWalkRequests);
    return hasWalked_;
}

// Asking for fewer texts than were walked is fine, asking for more fails. When a text does not
// fit, the buffers before it are already filled.
bool MibModule::requestTexts(char** buffers, uint32_t size, uint32_t count) {
    if (!buffers || count == 0 || !ensureWalked() || count > walked_.size())
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        if (!copyText(walked_[i], buffers[i], size))
            return false;
    }
    return true;
}

bool MibModule::requestNumbers(uint32_t* values, uint32_t count) {
    if (!values || count == 0 || !ensureWalked() || count > walked_.size())
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        if (!walked_[i].number32(values[i]))
            return false;
    }
    return true;
}

}  // namespace maker
