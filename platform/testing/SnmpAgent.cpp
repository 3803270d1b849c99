#include "platform/testing/SnmpAgent.h"

#include "platform/testing/DeviceLibraries.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/testing/TempRoot.h"

// net-snmp registers its transport domains once per process and never frees them; those
// allocations are the library's own, not leaks of the code under test.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libnetsnmp.so\n";
}

namespace platform::testing {

namespace {

constexpr auto kStartBound = std::chrono::seconds(20);
constexpr auto kStopBound = std::chrono::seconds(2);
// The agent's own end, should nobody stop it.
constexpr const char* kLifetimeSeconds = "600";

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

uint16_t freeUdpPort() {
    const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    uint16_t port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(s);
    return port;
}

// One GETNEXT; any answer means the agent is up.
bool agentAnswers(uint16_t port, const std::string& community) {
    // The transports only: no configuration or MIB files.
    static const bool initialised = [] {
        netsnmp_tdomain_init();
        return true;
    }();
    (void)initialised;
    netsnmp_session settings;
    snmp_sess_init(&settings);
    std::string peer = "udp:127.0.0.1:" + std::to_string(port);
    std::string name = community;
    settings.peername = peer.data();
    settings.version = SNMP_VERSION_2c;
    settings.community = reinterpret_cast<u_char*>(name.data());
    settings.community_len = name.size();
    settings.timeout = 100 * 1000;
    settings.retries = 0;
    void* session = snmp_sess_open(&settings);
    if (!session)
        return false;
    netsnmp_pdu* pdu = snmp_pdu_create(SNMP_MSG_GETNEXT);
    const oid start[] = {1, 3, 6};
    snmp_add_null_var(pdu, start, 3);
    netsnmp_pdu* response = nullptr;
    const bool answered = snmp_sess_synch_response(session, pdu, &response) == STAT_SUCCESS;
    if (response)
        snmp_free_pdu(response);
    snmp_sess_close(session);
    return answered;
}

}  // namespace

SnmpAgent::SnmpAgent(const std::vector<std::pair<std::string, std::string>>& communities)
    : SnmpAgent(
          [&] {
              std::vector<Records> records;
              for (const auto& [community, file] : communities)
                  records.push_back({community, readAll(sampleDeviceFile(file))});
              return records;
          }(),
          0) {}

SnmpAgent::SnmpAgent(const std::vector<Records>& communities, int) {
    // The free port may be taken by someone else before the agent binds it: the agent then
    // ends at once, and another port is tried.
    for (int attempt = 0; attempt < 3 && !running_; ++attempt) {
        if (attempt > 0) {
            std::error_code ec;
            std::filesystem::remove_all(folder_, ec);
            folder_.clear();
        }
        failure_.clear();
        running_ = start(communities) && waitUntilAnswering(communities);
        if (!running_) {
            failure_ += "\nagent log:\n" + readAll(folder_ + "/agent.log");
            stop();
            if (failure_.find("ended at start") == std::string::npos)
                break;
        }
    }
}

SnmpAgent::~SnmpAgent() {
    stop();
    std::error_code ec;
    if (!folder_.empty())
        std::filesystem::remove_all(folder_, ec);
}

bool SnmpAgent::start(const std::vector<Records>& communities) {
    std::string pattern = "/tmp/qivs-snmpsim-XXXXXX";
    if (communities.empty() || !::mkdtemp(pattern.data())) {
        failure_ = "no record files, or no temporary folder";
        return false;
    }
    folder_ = pattern;
    // snmpsim drops to nobody when started as root: it must read its data and write its cache.
    ::chmod(folder_.c_str(), 0755);
    const std::string data = folder_ + "/data";
    const std::string cache = folder_ + "/cache";
    ::mkdir(data.c_str(), 0755);
    ::mkdir(cache.c_str(), 0777);
    ::chmod(cache.c_str(), 0777);
    for (const Records& records : communities) {
        if (records.text.empty()) {
            failure_ = "no records for the community " + records.community;
            return false;
        }
        const std::string target = data + "/" + records.community + ".snmprec";
        writeFile(target, replaceAll(records.text, "@MAKER_ENTERPRISE@", makerEnterpriseNumber()));
        ::chmod(target.c_str(), 0644);
    }
    port_ = freeUdpPort();
    if (port_ == 0) {
        failure_ = "no free UDP port";
        return false;
    }

    std::vector<std::string> args = {"timeout",
                                     "-s",
                                     "KILL",
                                     kLifetimeSeconds,
                                     "snmpsimd",
                                     "--data-dir=" + data,
                                     "--cache-dir=" + cache,
                                     "--agent-udpv4-endpoint=127.0.0.1:" + std::to_string(port_),
                                     "--logging-method=stderr"};
    if (::geteuid() == 0) {
        args.push_back("--process-user=nobody");
        args.push_back(std::string("--process-group=") +
                       (::getgrnam("nogroup") ? "nogroup" : "nobody"));
    }
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    const std::string log = folder_ + "/agent.log";
    const int logFd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int nullFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    pid_ = ::fork();
    if (pid_ == 0) {
        // A group of its own, so stopping reaches the agent behind timeout; no pipe of the
        // test runner stays open in it.
        ::setpgid(0, 0);
        ::dup2(nullFd, 0);
        ::dup2(logFd, 1);
        ::dup2(logFd, 2);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(logFd);
    ::close(nullFd);
    if (pid_ < 0) {
        failure_ = "fork failed";
        return false;
    }
    ::setpgid(pid_, pid_);
    return true;
}

// Every community is asked once before the tests start: the agent reads a community's records
// at its first request, which on a loaded machine can take longer than a test's timeout.
bool SnmpAgent::waitUntilAnswering(const std::vector<Records>& communities) {
    const auto deadline = std::chrono::steady_clock::now() + kStartBound;
    size_t answered = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            failure_ = "snmpsimd ended at start (is the snmpsim package installed?)";
            return false;
        }
        while (answered < communities.size() &&
               agentAnswers(port_, communities[answered].community))
            ++answered;
        if (answered == communities.size())
            return true;
    }
    failure_ = "snmpsimd did not answer within 20 s";
    return false;
}

void SnmpAgent::stop() {
    if (pid_ <= 0)
        return;
    ::kill(-pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + kStopBound;
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(-pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Whatever of the group is left (the agent itself, once timeout is gone).
    ::kill(-pid_, SIGKILL);
    pid_ = -1;
    running_ = false;
}

}  // namespace platform::testing
