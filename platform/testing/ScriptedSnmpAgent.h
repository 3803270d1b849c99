// An SNMP agent for the replies no real agent sends: a UDP socket on 127.0.0.1 and a free
// port, answering each request with the bytes its script gives (malformed, cut short, naming
// another object, out-of-range numbers, error statuses), or not at all.
//
// The script runs on the agent's thread, one request at a time; the destructor stops the
// thread and closes the socket.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace platform::testing {

using SnmpOid = std::vector<uint32_t>;

// What the agent read of a request; a request it cannot read goes unanswered.
struct SnmpRequest {
    int64_t version = 0;
    std::string community;
    uint8_t pduType = 0;
    int64_t requestId = 0;
    std::vector<SnmpOid> names;
};

// BER pieces to build replies from; each answers the whole encoding (tag, length, content).
namespace ber {
std::string tlv(uint8_t tag, const std::string& content);
// The shortest two's-complement form.
std::string integer(int64_t value);
// An INTEGER of exactly these content bytes, for values a 32-bit INTEGER cannot hold.
std::string integerBytes(const std::string& content);
std::string octets(const std::string& text);
std::string oid(const SnmpOid& arcs);
// A GetResponse to the request: its version, community and request id, the error status and
// index, and the bindings (name, encoded value).
std::string response(const SnmpRequest& request, int64_t errorStatus, int64_t errorIndex,
                     const std::vector<std::pair<SnmpOid, std::string>>& bindings);
}  // namespace ber

class ScriptedSnmpAgent {
  public:
    // The reply's bytes for a request, or nothing for silence.
    using Script = std::function<std::optional<std::string>(const SnmpRequest&)>;

    explicit ScriptedSnmpAgent(Script script);
    ~ScriptedSnmpAgent();
    ScriptedSnmpAgent(const ScriptedSnmpAgent&) = delete;
    ScriptedSnmpAgent& operator=(const ScriptedSnmpAgent&) = delete;

    bool running() const { return socket_ >= 0; }
    uint16_t port() const { return port_; }
    // Requests read so far.
    int requests() const { return requests_; }

  private:
    void serve();

    Script script_;
    int socket_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::thread thread_;
};

}  // namespace platform::testing
