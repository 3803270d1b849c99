/*
 * Sends one SNMP request per call for a list of textual identifiers and spreads the answers over
 * the caller's output slots. create opens the client with timeout and retries bounded by the
 * scenario. The three request methods share fetch, which parses the identifiers, sends the request
 * and checks the number of values; each method then converts the values to its own slot type.
 * Output slots are written in order, so a failed conversion can leave earlier slots filled.
 */
#include "platform/maker/device/QSnmpSession.h"

#include <cstring>

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include "platform/maker/device/DeviceScenario.h"

namespace maker {

std::unique_ptr<QSnmpSession> QSnmpSession::create(const std::string& address,
                                                   const std::string& community, uint32_t retries,
                                                   uint32_t timeoutMs) {
    if (address.empty())
        return nullptr;
    // The settings are read when the session is created and are not looked up again, so a later
    // change to the scenario reaches only new sessions.
    const SnmpSettings settings = DeviceScenario::load().snmp();
    // The scenario's bound wins when it is shorter: tests keep non-answering agents quick.
    const long timeout =
        timeoutMs && timeoutMs < settings.timeoutMs ? timeoutMs : settings.timeoutMs;
    // With 3 retries in the scenario, a caller's 2 gives 2, while 5 or 0 gives 3.
    const int tries = retries && static_cast<int>(retries) < settings.retries
                          ? static_cast<int>(retries)
                          : settings.retries;
    std::unique_ptr<SnmpClient> client = SnmpClient::open(address, snmpPortFor(address), community,
                                                          settings.version, timeout, tries);
    if (!client)
        return nullptr;
    std::unique_ptr<QSnmpSession> session(new QSnmpSession);
    session->client_ = std::move(client);
    return session;
}

bool QSnmpSession::fetch(uint8_t pduType, const char* const* oids, uint32_t oidCount,
                         uint32_t nonRepeaters, uint32_t maxRepetitions, uint32_t valueCount,
                         std::vector<SnmpValue>& values, uint32_t* returned) {
    if (!oids || oidCount == 0)
        return false;
    // The identifiers are all parsed before anything is sent, so one null or malformed entry fails
    // the call without network traffic.
    std::vector<std::vector<uint32_t>> names(oidCount);
    for (uint32_t i = 0; i < oidCount; ++i) {
        if (!oids[i] || !parseOid(oids[i], names[i]))
            return false;
    }
    if (!client_->request(pduType, names, nonRepeaters, maxRepetitions, values))
        return false;
    // The count is stored before it is compared with the slots: 12 values for 10 slots fail the
    // call, but the caller still reads 12. Failures before this line leave returned untouched.
    if (returned)
        *returned = static_cast<uint32_t>(values.size());
    if (values.size() > valueCount)
        return false;
    // A GET names objects that must exist; a walk may run past the agent's last object,
    // and such a slot is left empty.
    for (const SnmpValue& v : values) {
        if (v.exception && pduType == SNMP_MSG_GET)
            return false;
    }
    // An empty answer is a failure, so the request methods have at least one value to convert when
    // fetch succeeds.
    return !values.empty();
}

bool QSnmpSession::requestTexts(uint8_t pduType, const char* const* oids, uint32_t oidCount,
                                char** values, uint32_t valueSize, uint32_t valueCount,
                                uint32_t* returned, uint32_t nonRepeaters,
                                uint32_t maxRepetitions) {
    std::vector<SnmpValue> got;
    if (!values ||
        !fetch(pduType, oids, oidCount, nonRepeaters, maxRepetitions, valueCount, got, returned))
        return false;
    for (size_t i = 0; i < got.size(); ++i) {
        std::string text;
        // An exception value skips the conversion and leaves text empty, so its slot gets just the
        // terminator and valueSize must be at least 1.
        if (!values[i] || (!got[i].exception && !got[i].text(text)) || text.size() + 1 > valueSize)
            return false;
        std::memcpy(values[i], text.c_str(), text.size() + 1);
    }
    return true;
}

bool QSnmpSession::requestNumbers32(uint8_t pduType, const char* const* oids, uint32_t oidCount,
                                    uint32_t* values, uint32_t valueCount, uint32_t* returned,
                                    uint32_t nonRepeaters, uint32_t maxRepetitions) {
    std::vector<SnmpValue> got;
    if (!values ||
        !fetch(pduType, oids, oidCount, nonRepeaters, maxRepetitions, valueCount, got, returned))
        return false;
    for (size_t i = 0; i < got.size(); ++i) {
        // Zero is what an exception slot keeps, since the conversion is not called for it. A value
        // of the wrong type fails the call.
        values[i] = 0;
        if (!got[i].exception && !got[i].number32(values[i]))
            return false;
    }
    return true;
}

bool QSnmpSession::requestNumbers64(uint8_t pduType, const char* const* oids, uint32_t oidCount,
                                    uint64_t* values, uint32_t valueCount, uint32_t* returned,
                                    uint32_t nonRepeaters, uint32_t maxRepetitions) {
    std::vector<SnmpValue> got;
    if (!values ||
        !fetch(pduType, oids, oidCount, nonRepeaters, maxRepetitions, valueCount, got, returned))
        return false;
    for (size_t i = 0; i < got.size(); ++i) {
        // Same rule as for 32 bits, but number64 also accepts a Counter64, which number32 refuses.
        values[i] = 0;
        if (!got[i].exception && !got[i].number64(values[i]))
            return false;
    }
    return true;
}

}  // namespace maker
