// Where a print job's bytes go: the transport of the printer's port, opened when the job starts
// and closed when it ends.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include <windows.h>

namespace platform::spooler {

class PortTransport {
  public:
    virtual ~PortTransport() = default;
    // Sends the bytes. *sent is what the port took (all of it on success); on failure the
    // answer is false with *error set, and the bytes before the failure stay sent. A port may
    // hold bytes back to write them in larger pieces: they go out before any failure is
    // answered, and at finish().
    bool send(const BYTE* data, DWORD length, DWORD* sent, DWORD* error);
    // Writes out what the port holds back, at the job's end; false with *error when the port
    // refused some of it.
    bool finish(DWORD* error);

  protected:
    virtual bool sendBytes(const BYTE* data, DWORD length, DWORD* sent, DWORD* error) = 0;
    // Writes out the bytes held back; on failure *unwritten (when asked) counts those that did
    // not go out, the last ones held.
    virtual bool flush(DWORD* error, DWORD* unwritten);

  private:
    friend std::unique_ptr<PortTransport> openPort(const std::wstring& port, DWORD* error);
    std::wstring port_;  // the subject of the port's fault point
    // A job's writer sends outside the spooler's lock, so its end or abort on another thread
    // can meet a send under way: one at a time reaches the port's state.
    std::mutex lock_;
};

// The transport of a port: a local port that names a file ("C:\out\job.prn") writes the file,
// emptied here, in pieces of up to 256 KB; a standard TCP/IP port sends raw over TCP to the
// address and port number of its configuration, connecting at the first send, each write as it
// comes; any other port takes the bytes as sent. Null
// with *error when the port's file cannot be made.
std::unique_ptr<PortTransport> openPort(const std::wstring& port, DWORD* error);

}  // namespace platform::spooler
