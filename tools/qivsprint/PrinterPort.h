// Where a printer's jobs leave, as the spooler of the stand-in machine has the printer: a local
// port that names a file, a raw TCP/IP port, or a port whose bytes this tool cannot see. A
// capture of a port takes what one job leaves there: the file's bytes, or the bytes a listener
// of its own received on a TCP/IP port of the loopback address.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qivsprint {

struct PrinterPort {
    enum class Kind { kFile, kTcp, kUnreadable };
    Kind kind = Kind::kUnreadable;
    std::wstring name;  // the spooler's port name
    std::string host;   // a TCP/IP port's address
    uint16_t tcpPort = 0;

    // "C:\QIVS 4536.prn", "IP_127.0.0.1 (127.0.0.1:9100)" or the name alone.
    std::string describe() const;
};

// The port the spooler has for the printer; false, with the reason, when the printer cannot be
// asked.
bool printerPort(const std::wstring& printer, PrinterPort* port, std::string* error);

class PortCapture {
  public:
    virtual ~PortCapture() = default;
    // The job's bytes as the port received them; false when the port holds no job.
    virtual bool take(std::vector<uint8_t>* job) = 0;
    // Whether the job is a file of the machine (whose name is the port's).
    virtual bool isFile() const { return false; }
};

// Ready to take the next job of the port: what an earlier job left in a file port is removed,
// and a TCP/IP port of the loopback address gets a listener. Null, with the reason, when the
// port's bytes cannot be had.
std::unique_ptr<PortCapture> capturePort(const PrinterPort& port, std::string* error);

}  // namespace qivsprint
