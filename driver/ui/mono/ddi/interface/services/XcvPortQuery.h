// One question to a port's monitor through the spooler's XcvData interface: the standard
// TCP/IP port monitor's "GetConfigInfo", for the port's SNMP community.
#pragma once

#include <tcpxcv.h>
#include <windows.h>

#include <string>

class XcvPortQuery {
  public:
    XcvPortQuery(const std::wstring& portName, const std::wstring& serverName)
        : portName_(portName), serverName_(serverName) {}
    ~XcvPortQuery() { close(); }
    XcvPortQuery(const XcvPortQuery&) = delete;
    XcvPortQuery& operator=(const XcvPortQuery&) = delete;

    // Opens ",XcvPort <port>", after "<server>\" for a printer on a server. Throws
    // "Error in OpenPrinter." when the spooler refuses it.
    void open();
    // The monitor's PORT_DATA_1 reply (zeroed where the monitor wrote nothing). Throws
    // "Error in XcvData(GetConfigInfo)." when XcvDataW answers FALSE.
    PORT_DATA_1 getConfigInfo();
    // The community of the reply; empty on any error.
    std::wstring getSnmpCommunity();
    void close();

    // The name open() opens.
    std::wstring monitorName() const;

  private:
    std::wstring portName_;
    std::wstring serverName_;
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};
