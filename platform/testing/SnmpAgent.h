// A real SNMP agent for tests: Debian's snmpsim on 127.0.0.1 and a free port chosen per run,
// serving record files (.snmprec) of testdata/sample/device/ under the communities given.
// "@MAKER_ENTERPRISE@" in a record file becomes the build's maker enterprise number.
//
// The constructor waits at most 20 s for the agent to answer; the destructor stops it
// (SIGTERM, then SIGKILL after 2 s), so a failing test leaves no agent behind. Run as root,
// snmpsim must drop its privileges: it runs as nobody/nogroup, so its data and cache folders
// are made readable and writable for it. The agent also ends by itself after 10 minutes,
// should a test program die without running the destructor.
#pragma once

#include <sys/types.h>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace platform::testing {

class SnmpAgent {
  public:
    // (community, record file name below testdata/sample/device/)
    explicit SnmpAgent(const std::vector<std::pair<std::string, std::string>>& communities);
    // (community, the records themselves, one "oid|type|value" a line)
    struct Records {
        std::string community;
        std::string text;
    };
    static SnmpAgent serving(const std::vector<Records>& communities) {
        return SnmpAgent(communities, 0);
    }
    ~SnmpAgent();
    SnmpAgent(const SnmpAgent&) = delete;
    SnmpAgent& operator=(const SnmpAgent&) = delete;

    bool running() const { return running_; }
    uint16_t port() const { return port_; }
    // Why the agent did not start, with the end of its log.
    const std::string& failure() const { return failure_; }

  private:
    SnmpAgent(const std::vector<Records>& communities, int);
    bool start(const std::vector<Records>& communities);
    bool waitUntilAnswering(const std::vector<Records>& communities);
    void stop();

    std::string folder_;
    pid_t pid_ = -1;
    uint16_t port_ = 0;
    bool running_ = false;
    std::string failure_;
};

}  // namespace platform::testing
