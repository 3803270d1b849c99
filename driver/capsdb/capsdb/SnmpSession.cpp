/*
 * Reads single values and whole lists over SNMP on top of a DeviceCommSession whose MIB module
 * create has opened. Each read is a setup, a request and an end of communication, and the request
 * is skipped when the setup fails. walk combines two such exchanges, one to count the values and
 * one to fetch them.
 */
#include "driver/capsdb/capsdb/SnmpSession.h"

#include <new>

#include "driver/capsdb/capsdb/CapsDBError.h"

namespace {
const char* const kCannotAllocate = "[Session]Cannot allocate memories\n";
}

std::unique_ptr<SnmpSession> SnmpSession::create(DeviceCommDll* deviceComm, int32_t* code) {
    // Stays 2 for failures before openMib is reached; after that it holds openMib's answer, which
    // is 0 on success.
    int32_t result = 2;
    std::unique_ptr<SnmpSession> session;
    try {
        std::unique_ptr<DeviceCommSession> comm = DeviceCommSession::create(deviceComm);
        if (!comm)
            throw CapsDBError(kCannotAllocate);
        session.reset(new (std::nothrow) SnmpSession(std::move(comm)));
        if (!session)
            throw CapsDBError(kCannotAllocate);
        result = static_cast<int32_t>(session->session_->openMib());
        if (result != 0)
            throw CapsDBError(kCannotAllocate);
    } catch (const CapsDBError&) {
        // Every failure above arrives here as an exception, so a session whose MIB did not open is
        // dropped in one place.
        session.reset();
    }
    if (code)
        *code = result;
    return session;
}

bool SnmpSession::getString(const std::string& oid, std::string* text) {
    std::vector<char> buffer(kValueSize, '\0');
    const bool read = session_->setupCommunication(oid.c_str()) &&
                      session_->requestValue(buffer.data(), kValueSize);
    // Runs whether or not the setup succeeded, so no path leaves the exchange open.
    session_->endCommunication();
    if (read && text) {
        // Guarantees a terminator even if the value filled the buffer, so a text has at most 255
        // characters.
        buffer.back() = '\0';
        *text = buffer.data();
    }
    return read;
}

bool SnmpSession::getNumber(const std::string& oid, DWORD* value) {
    DWORD number = 0;
    const bool read =
        session_->setupCommunication(oid.c_str()) && session_->requestDwordValue(&number);
    session_->endCommunication();
    if (read && value)
        *value = number;
    return read;
}

DWORD SnmpSession::countValues(const std::string& oid, DWORD maxRepetitions, DWORD maxRequests) {
    DWORD count = 0;
    if (session_->setupCommunication(oid.c_str()))
        count = session_->getValueCount(maxRepetitions, maxRequests);
    session_->endCommunication();
    // 0 stands for a failed setup as well as for no values.
    return count;
}

// Each buffer must hold at least kValueSize bytes, as that is the size the library is told for all
// of them.
bool SnmpSession::getValues(const std::string& oid, std::vector<std::vector<char>>* buffers) {
    if (!buffers)
        return false;
    std::vector<LPSTR> addresses;
    for (std::vector<char>& b : *buffers)
        addresses.push_back(b.data());
    // requestValues takes the address of the array pointer, so the pointer needs a variable of its
    // own.
    LPSTR* array = addresses.data();
    const bool read =
        session_->setupCommunication(oid.c_str()) &&
        session_->requestValues(&array, kValueSize, static_cast<DWORD>(addresses.size()));
    session_->endCommunication();
    return read;
}

bool SnmpSession::walk(const std::string& oid, std::vector<std::string>* values,
                       DWORD maxRepetitions, DWORD maxRequests) {
    // The count sizes the buffers for the second exchange; three values need three buffers of 256
    // bytes.
    const DWORD count = countValues(oid, maxRepetitions, maxRequests);
    if (count == 0)
        return false;
    std::vector<std::vector<char>> buffers(count, std::vector<char>(kValueSize, '\0'));
    const bool read = getValues(oid, &buffers);
    if (read && values) {
        for (std::vector<char>& b : buffers) {
            b.back() = '\0';
            values->emplace_back(b.data());
        }
    }
    return read;
}
