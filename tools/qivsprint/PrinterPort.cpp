/*
 * Finds which port the spooler has for a printer, sorts it into file, raw TCP/IP or neither, and
 * builds the capture that collects one job there. printerPort fills the PrinterPort that
 * capturePort turns into a FileCapture or a TcpCapture. The capture has to exist before the job is
 * printed, because making it deletes the old file or opens the listener. For TCP/IP a thread
 * receives bytes while the caller prints; take waits for it, joins it and hands the bytes over.
 */
#include "tools/qivsprint/PrinterPort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <tcpxcv.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "common/foundation/StorageFileAccess.h"
#include "common/foundation/StringUtil.h"

namespace qivsprint {

namespace {

// A local port that names a file: a full path with a drive ("C:\out\job.prn").
bool namesAFile(const std::wstring& port) {
    // The length test comes first, so both index reads stay inside the string. "LPT1:" fails at
    // its second character, and a bare "C:\" is too short to name a file.
    return port.size() > 3 && port[1] == L':' && port[2] == L'\\';
}

// The standard TCP/IP port monitor's configuration of the port; false when it is none of its.
bool tcpConfiguration(const std::wstring& port, PORT_DATA_1* config) {
    std::wstring name = L",XcvPort " + port;
    PRINTER_DEFAULTSW access{nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
    HANDLE xcv = nullptr;
    if (!OpenPrinterW(name.data(), &xcv, &access) || !xcv)
        return false;
    CONFIG_INFO_DATA_1 request{};
    request.dwVersion = 1;
    DWORD needed = 0, status = ERROR_SUCCESS;
    const BOOL ok =
        XcvDataW(xcv, L"GetConfigInfo", reinterpret_cast<PBYTE>(&request), sizeof request,
                 reinterpret_cast<PBYTE>(config), sizeof *config, &needed, &status);
    ClosePrinter(xcv);
    return ok && status == ERROR_SUCCESS;
}

std::string hostOf(const PORT_DATA_1& config) {
    std::u16string host;
    for (char16_t c : config.sztHostAddress) {
        if (c == 0)
            break;
        host += c;
    }
    return StringUtil::wideToUtf8(std::wstring(host.begin(), host.end()));
}

bool isLoopback(const std::string& host) {
    return host == "localhost" || host.compare(0, 4, "127.") == 0;
}

// A file port: the job is the file, emptied before the job.
class FileCapture : public PortCapture {
  public:
    // Deleting the file here keeps take() from returning an earlier job when the new one writes
    // nothing.
    explicit FileCapture(std::wstring file) : file_(std::move(file)) { DeleteFileW(file_.c_str()); }
    bool take(std::vector<uint8_t>* job) override {
        job->clear();
        return StorageFileAccess::readFile(file_, *job) && !job->empty();
    }
    bool isFile() const override { return true; }

  private:
    std::wstring file_;
};

// A listener on the loopback address that keeps what the connections of one job carried.
class TcpCapture : public PortCapture {
  public:
    ~TcpCapture() override { stop(); }

    bool listen(uint16_t port, std::string* error) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port);
        // The tests stop at the first failure, so no later call gets a socket that was not made. A
        // socket left open by a failed step is closed by the destructor through stop().
        if (listener_ < 0 ||
            ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
            ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(listener_, 4) != 0) {
            *error = "cannot listen on 127.0.0.1:" + std::to_string(port) +
                     " (another program may be listening there)";
            return false;
        }
        thread_ = std::thread([this] { serve(); });
        return true;
    }

    // The job has ended by the time this is asked: what its connections carried, once they are
    // closed (a few seconds at most).
    bool take(std::vector<uint8_t>* job) override {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // Waits until at least one connection has come and none is open. Without the count, a job
        // whose connection had not been accepted yet would look finished.
        while (!idle() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // This must come before the guard: stop() joins the thread, and the thread needs lock_ to
        // finish its last connection.
        stop();
        std::lock_guard<std::mutex> guard(lock_);
        *job = bytes_;
        return !job->empty();
    }

  private:
    bool idle() {
        std::lock_guard<std::mutex> guard(lock_);
        return connections_ > 0 && !open_;
    }
    void stop() {
        // The flag goes first so that the thread leaves its loop, then the join; the socket closes
        // last because the thread polls it until then. A second call, from the destructor after
        // take(), finds nothing to join and listener_ at -1.
        stopping_ = true;
        if (thread_.joinable())
            thread_.join();
        if (listener_ >= 0)
            ::close(listener_);
        listener_ = -1;
    }
    void serve() {
        while (!stopping_) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const int connection = ::accept(listener_, nullptr, nullptr);
            if (connection < 0)
                continue;
            {
                std::lock_guard<std::mutex> guard(lock_);
                ++connections_;
                open_ = true;
            }
            // Connections are served one after another, so bytes_ keeps them in the order
            // accepted. lock_ must be free here, since receive() takes it for each block.
            receive(connection);
            ::close(connection);
            std::lock_guard<std::mutex> guard(lock_);
            open_ = false;
        }
    }
    void receive(int connection) {
        char buffer[65536];
        for (;;) {
            pollfd p{connection, POLLIN, 0};
            const int ready = ::poll(&p, 1, 20);
            if (ready == 0) {
                if (stopping_)
                    return;
                continue;
            }
            const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
            if (got <= 0)
                return;
            std::lock_guard<std::mutex> guard(lock_);
            bytes_.insert(bytes_.end(), buffer, buffer + got);
        }
    }

    int listener_ = -1;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::mutex lock_;
    std::vector<uint8_t> bytes_;
    int connections_ = 0;
    bool open_ = false;
};

}  // namespace

std::string PrinterPort::describe() const {
    const std::string text = StringUtil::wideToUtf8(name);
    if (kind == Kind::kTcp)
        return text + " (" + host + ":" + std::to_string(tcpPort) + ")";
    return text;
}

bool printerPort(const std::wstring& printer, PrinterPort* port, std::string* error) {
    std::wstring name = printer;
    HANDLE h = nullptr;
    if (!OpenPrinterW(name.data(), &h, nullptr)) {
        *error = "cannot open the printer (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    DWORD needed = 0;
    GetPrinterW(h, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    const bool read =
        needed >= sizeof(PRINTER_INFO_2W) && GetPrinterW(h, 2, info.data(), needed, &needed);
    ClosePrinter(h);
    // pPortName points into info, not into the printer handle, so it can still be read after
    // ClosePrinter. The read flag is tested before it because info may be empty.
    const auto* printerInfo = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
    if (!read || !printerInfo->pPortName) {
        *error = "the spooler tells no port of the printer";
        return false;
    }
    *port = PrinterPort{};
    port->name = printerInfo->pPortName;
    PORT_DATA_1 config{};
    // A port that passes neither test, such as a TCP/IP port with a protocol other than raw, keeps
    // the kUnreadable set by the reset above.
    if (namesAFile(port->name)) {
        port->kind = PrinterPort::Kind::kFile;
    } else if (tcpConfiguration(port->name, &config) && config.dwProtocol == PROTOCOL_RAWTCP_TYPE) {
        port->kind = PrinterPort::Kind::kTcp;
        port->host = hostOf(config);
        port->tcpPort = static_cast<uint16_t>(config.dwPortNumber);
    }
    return true;
}

std::unique_ptr<PortCapture> capturePort(const PrinterPort& port, std::string* error) {
    switch (port.kind) {
        case PrinterPort::Kind::kFile:
            return std::make_unique<FileCapture>(port.name);
        case PrinterPort::Kind::kTcp: {
            if (!isLoopback(port.host)) {
                *error = "the printer's port " + port.describe() +
                         " sends to another computer: its job cannot be read here";
                return nullptr;
            }
            auto capture = std::make_unique<TcpCapture>();
            if (!capture->listen(port.tcpPort, error))
                return nullptr;
            return capture;
        }
        case PrinterPort::Kind::kUnreadable:
            break;
    }
    *error = "the printer's port " + port.describe() +
             " is neither a file nor a raw TCP/IP port: its job cannot be read";
    return nullptr;
}

}  // namespace qivsprint
