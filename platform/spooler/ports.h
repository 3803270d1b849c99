// Where a print job's bytes go: the transport of the printer's port, opened when the job starts
// and closed when it ends.
#pragma once

#include <memory>
#include <string>

#include <windows.h>

namespace platform::spooler {

class PortTransport {
  public:
    virtual ~PortTransport() = default;
    // Sends the bytes. *sent is what actually left (all of it on success); on failure the
    // answer is false with *error set, and the bytes before the failure stay sent.
    bool send(const BYTE* data, DWORD length, DWORD* sent, DWORD* error);

  protected:
    virtual bool sendBytes(const BYTE* data, DWORD length, DWORD* sent, DWORD* error) = 0;

  private:
    friend std::unique_ptr<PortTransport> openPort(const std::wstring& port, DWORD* error);
    std::wstring port_;  // the subject of the port's fault point
};

// The transport of a port: a local port that names a file ("C:\out\job.prn") writes the file,
// emptied here; a standard TCP/IP port sends raw over TCP to the address and port number of its
// configuration, connecting at the first send; any other port takes the bytes as sent. Null
// with *error when the port's file cannot be made.
std::unique_ptr<PortTransport> openPort(const std::wstring& port, DWORD* error);

}  // namespace platform::spooler
