// The port transports of the stand-in spooler: a file, a raw TCP connection (the port-9100
// protocol of the standard TCP/IP port monitor), or nothing for ports without a device here.
#include "platform/spooler/ports.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <tcpxcv.h>
#include <windows.h>

#include "platform/core/faults.h"
#include "platform/core/root.h"
#include "platform/core/text.h"
#include "platform/files/filesystem.h"
#include "platform/spooler/xcv.h"

namespace platform::spooler {

namespace {

// How long a connection to a printer may take before the write fails.
constexpr int kConnectTimeoutMs = 10000;

// Closes a descriptor when it goes out of scope.
class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    void reset(int fd = -1) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

  private:
    int fd_;
};

DWORD fileError(int error) {
    return error == ENOSPC ? ERROR_DISK_FULL : ERROR_WRITE_FAULT;
}

// The file port gathers the job's small writes (the post-processor sends 4 KB blocks) into
// pieces of this size: the file system takes a few large writes far faster than many small.
constexpr size_t kFilePieceBytes = 256 * 1024;

// Writes the bytes to the file; *written counts those that went, also when it fails.
bool writeAll(int fd, const BYTE* data, size_t length, size_t* written, DWORD* error) {
    *written = 0;
    while (*written < length) {
        const ssize_t n = ::write(fd, data + *written, length - *written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *error = fileError(n < 0 ? errno : ENOSPC);
            return false;
        }
        *written += static_cast<size_t>(n);
    }
    return true;
}

class FilePort : public PortTransport {
  public:
    explicit FilePort(int fd) : file_(fd) { held_.reserve(kFilePieceBytes); }
    // What the port took reaches the file also when the job is never ended.
    ~FilePort() override {
        DWORD error = ERROR_SUCCESS;
        flush(&error, nullptr);
    }

  protected:
    bool sendBytes(const BYTE* data, DWORD length, DWORD* sent, DWORD* error) override {
        if (lost_) {
            *error = lostError_;
            return false;
        }
        if (held_.size() + length > kFilePieceBytes && !flush(error, nullptr))
            return false;
        if (length >= kFilePieceBytes) {
            size_t written = 0;
            const bool ok = writeAll(file_.get(), data, length, &written, error);
            *sent = static_cast<DWORD>(written);
            return ok;
        }
        held_.insert(held_.end(), data, data + length);
        *sent = length;
        return true;
    }

    // Without *unwritten to count them, held bytes that did not go out were answered as taken:
    // the file now has a hole, so the port takes nothing more of this job.
    bool flush(DWORD* error, DWORD* unwritten) override {
        size_t written = 0;
        const bool ok = writeAll(file_.get(), held_.data(), held_.size(), &written, error);
        const DWORD left = static_cast<DWORD>(held_.size() - written);
        held_.clear();
        if (unwritten)
            *unwritten = left;
        else if (!ok) {
            lost_ = true;
            lostError_ = *error;
        }
        return ok;
    }

  private:
    Descriptor file_;
    std::vector<BYTE> held_;
    bool lost_ = false;
    DWORD lostError_ = ERROR_SUCCESS;
};

// A port with no device behind it on this machine (LPT1:, FILE:, ...).
class NullPort : public PortTransport {
  protected:
    bool sendBytes(const BYTE*, DWORD length, DWORD* sent, DWORD*) override {
        *sent = length;
        return true;
    }
};

// A port whose protocol the stand-in does not speak: its writes fail rather than vanish.
class UnsupportedPort : public PortTransport {
  protected:
    bool sendBytes(const BYTE*, DWORD, DWORD*, DWORD* error) override {
        *error = ERROR_NOT_SUPPORTED;
        return false;
    }
};

// Waits for a non-blocking connect to finish; 0 or the connection's errno.
int finishConnect(int fd) {
    pollfd p{fd, POLLOUT, 0};
    int ready;
    do {
        ready = ::poll(&p, 1, kConnectTimeoutMs);
    } while (ready < 0 && errno == EINTR);
    if (ready == 0)
        return ETIMEDOUT;
    if (ready < 0)
        return errno;
    int result = 0;
    socklen_t size = sizeof result;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &result, &size) != 0)
        return errno;
    return result;
}

// A connected blocking socket to the first address of host that answers, or -1 with *error.
int connectTo(const std::string& host, DWORD portNumber, DWORD* error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(portNumber);
    if (host.empty() || ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0) {
        *error = ERROR_HOST_UNREACHABLE;
        return -1;
    }
    *error = ERROR_HOST_UNREACHABLE;
    int connected = -1;
    for (addrinfo* a = found; a && connected < 0; a = a->ai_next) {
        Descriptor s(::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol));
        if (s.get() < 0)
            continue;
        const int flags = ::fcntl(s.get(), F_GETFL);
        ::fcntl(s.get(), F_SETFL, flags | O_NONBLOCK);
        int rc = ::connect(s.get(), a->ai_addr, a->ai_addrlen) == 0 ? 0 : errno;
        if (rc == EINPROGRESS)
            rc = finishConnect(s.get());
        if (rc != 0) {
            *error = rc == ECONNREFUSED ? ERROR_CONNECTION_REFUSED : ERROR_HOST_UNREACHABLE;
            continue;
        }
        ::fcntl(s.get(), F_SETFL, flags);
        connected = s.release();
    }
    ::freeaddrinfo(found);
    return connected;
}

// A send buffer of a fixed size, as Windows sockets keep, instead of one the kernel grows to
// megabytes: a printer that goes away mid-job then fails the writes still under way, where a
// grown buffer would have taken the rest of the job and counted it sent.
void boundSendBuffer(int fd) {
    const int size = 64 * 1024;
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
}

// Raw TCP: one connection per job, made at the first send and kept to the job's end. A
// connection that failed in the middle of the job stays failed: sending the rest on a new one
// would hand the printer a job with a hole in it.
class RawTcpPort : public PortTransport {
  public:
    RawTcpPort(std::string host, DWORD portNumber) : host_(std::move(host)), number_(portNumber) {}

  protected:
    bool sendBytes(const BYTE* data, DWORD length, DWORD* sent, DWORD* error) override {
        if (broken_) {
            *error = ERROR_NETNAME_DELETED;
            return false;
        }
        if (socket_.get() < 0) {
            const int fd = connectTo(host_, number_, error);
            if (fd < 0)
                return false;
            socket_.reset(fd);
            boundSendBuffer(fd);
        }
        while (*sent < length) {
            const ssize_t n = ::send(socket_.get(), data + *sent, length - *sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                broken_ = true;
                *error = ERROR_NETNAME_DELETED;
                return false;
            }
            *sent += static_cast<DWORD>(n);
        }
        return true;
    }

  private:
    std::string host_;
    DWORD number_;
    Descriptor socket_;
    bool broken_ = false;
};

// A local port that names a file: a full path with a drive ("C:\out\job.prn").
bool portFileOf(const std::wstring& port, std::string& host) {
    const bool drivePath = port.size() > 3 && port[1] == L':' && port[2] == L'\\';
    return drivePath && platform::toHostPath(port, host);
}

// The configuration the standard TCP/IP port monitor answers for the port; false when the
// port is none of its ports.
bool tcpIpConfiguration(const std::wstring& port, PORT_DATA_1& config) {
    HANDLE xcv = nullptr;
    DWORD error = 0;
    if (!openXcv(L",XcvPort " + port, &xcv, &error) || !xcv)
        return false;
    CONFIG_INFO_DATA_1 request{};
    request.dwVersion = 1;
    DWORD needed = 0, status = ERROR_SUCCESS;
    const BOOL ok =
        XcvDataW(xcv, L"GetConfigInfo", reinterpret_cast<PBYTE>(&request), sizeof request,
                 reinterpret_cast<PBYTE>(&config), sizeof config, &needed, &status);
    ClosePrinter(xcv);
    return ok && status == ERROR_SUCCESS;
}

std::unique_ptr<PortTransport> tcpIpPort(const PORT_DATA_1& config) {
    if (config.dwProtocol != PROTOCOL_RAWTCP_TYPE)
        return std::make_unique<UnsupportedPort>();
    const std::wstring host = platform::fromUtf16z(
        config.sztHostAddress, sizeof config.sztHostAddress / sizeof config.sztHostAddress[0]);
    return std::make_unique<RawTcpPort>(platform::toUtf8(host), config.dwPortNumber);
}

}  // namespace

bool PortTransport::flush(DWORD*, DWORD* unwritten) {
    if (unwritten)
        *unwritten = 0;
    return true;
}

bool PortTransport::finish(DWORD* error) {
    std::lock_guard<std::mutex> guard(lock_);
    return flush(error, nullptr);
}

bool PortTransport::send(const BYTE* data, DWORD length, DWORD* sent, DWORD* error) {
    std::lock_guard<std::mutex> guard(lock_);
    *sent = 0;
    platform::faults::Fault fault;
    if (platform::faults::hit("WritePort", port_, &fault)) {
        // The port takes the armed part of the bytes, then fails; what it took, and what it
        // held back before, is in the port when the failure is answered.
        if (!flush(error, nullptr))
            return false;
        if (fault.partialBytes > 0) {
            const DWORD part = fault.partialBytes < length ? DWORD(fault.partialBytes) : length;
            if (!sendBytes(data, part, sent, error))
                return false;
            DWORD unwritten = 0;
            if (!flush(error, &unwritten)) {
                *sent -= unwritten < *sent ? unwritten : *sent;
                return false;
            }
        }
        *error = fault.error;
        return false;
    }
    return sendBytes(data, length, sent, error);
}

std::unique_ptr<PortTransport> openPort(const std::wstring& port, DWORD* error) {
    std::unique_ptr<PortTransport> transport;
    std::string file;
    PORT_DATA_1 config{};
    if (portFileOf(port, file)) {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) {
            // A file being made is missing only when its folder is.
            *error = errno == ENOENT ? DWORD{ERROR_PATH_NOT_FOUND}
                                     : platform::errorFromErrno(errno, true);
            return nullptr;
        }
        transport = std::make_unique<FilePort>(fd);
    } else if (tcpIpConfiguration(port, config)) {
        transport = tcpIpPort(config);
    } else {
        transport = std::make_unique<NullPort>();
    }
    transport->port_ = port;
    return transport;
}

}  // namespace platform::spooler
