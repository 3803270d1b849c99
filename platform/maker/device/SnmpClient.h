// SNMP v1/v2c requests over UDP with net-snmp's client library, for the MIB and QSnmp
// functions of the stand-in device-communication library.
//
// A request waits at most timeoutMs for each of 1 + retries sends (the scenario's "snmp"
// settings; 1000 ms and one retry unless it says otherwise), so an agent that does not answer
// costs at most (1 + retries) * timeoutMs per request, never a hang.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace maker {

// One value of a response, as the agent sent it.
struct SnmpValue {
    std::vector<uint32_t> name;  // the object identifier
    uint8_t type = 0;            // ASN type (ASN_OCTET_STR, ASN_INTEGER, ...)
    std::string bytes;           // octet strings
    std::vector<uint32_t> oid;   // object identifier values
    int64_t integer = 0;         // every integer type, counters and time ticks
    bool exception = false;      // noSuchObject, noSuchInstance, endOfMibView

    // The value as text: octet strings as they are, identifiers in symbolic form,
    // numbers in decimal, addresses dotted; false for a type with no text.
    bool text(std::string& out) const;
    // The value as a 32-bit (or 64-bit) number: false for a type that is not a number.
    bool number32(uint32_t& out) const;
    bool number64(uint64_t& out) const;
};

// Parses a dotted object identifier (".1.3.6.1.2.1.1.5.0" or "1.3.6..."); false when it is
// not one.
bool parseOid(const std::string& text, std::vector<uint32_t>& out);
// ".iso.org.dod.internet.private.enterprises.32473.1.1": the standard SMI arcs by name,
// the rest in numbers.
std::string symbolicOid(const std::vector<uint32_t>& oid);
// True when oid lies inside the subtree (or is the subtree itself).
bool oidInSubtree(const std::vector<uint32_t>& oid, const std::vector<uint32_t>& subtree);

class SnmpClient {
  public:
    // A session to host:port with the community; null when net-snmp cannot open one.
    static std::unique_ptr<SnmpClient> open(const std::string& host, uint16_t port,
                                            const std::string& community, long version,
                                            long timeoutMs, int retries);
    ~SnmpClient();
    SnmpClient(const SnmpClient&) = delete;
    SnmpClient& operator=(const SnmpClient&) = delete;

    // One request (GET 0xA0, GETNEXT 0xA1, GETBULK 0xA5) for the identifiers; true with the
    // response's values when the agent answered without an error status and, for GET and
    // GETNEXT, with one value per identifier, named as asked (GET) or after it (GETNEXT).
    // An INTEGER of more than 32 bits comes back as a value of no readable type.
    bool request(uint8_t pduType, const std::vector<std::vector<uint32_t>>& oids, long nonRepeaters,
                 long maxRepetitions, std::vector<SnmpValue>& values);
    // The values under a subtree, with GETBULK (v2c) or GETNEXT (v1) requests of up to
    // perRequest values, at most maxRequests of them. False, with no values, when a request
    // fails (other than a version-1 noSuchName, which ends the agent's objects).
    bool walk(const std::vector<uint32_t>& subtree, uint32_t perRequest, uint32_t maxRequests,
              std::vector<SnmpValue>& values);

    long version() const { return version_; }

  private:
    SnmpClient() = default;
    void* session_ = nullptr;  // net-snmp single-session handle
    long version_ = 0;
    long lastErrorStatus_ = 0;  // of the last response; -1 when there was none
};

// The host and port the stand-in sends to for a printer address: the scenario's snmpPort of
// the printer with that address, else 161.
uint16_t snmpPortFor(const std::string& address);

}  // namespace maker
