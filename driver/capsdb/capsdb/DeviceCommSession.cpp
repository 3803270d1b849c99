/*
 * Gives hook code and updaters a standard-container view of a borrowed DeviceCommDll. Calls that
 * deal in plain values or library blocks go straight through, so their codes, pointers and release
 * duties are exactly those of the DeviceCommDll. Reads of variable size first fill a local buffer,
 * which is copied into the caller's container before the code is returned. The SNMP requests
 * bypass those operations and go to the requester that createSnmpSession leaves in the
 * DeviceCommDll. No state is kept here beyond the pointer, so several adapters over one
 * DeviceCommDll share its open channels, and it must outlive them all.
 */
#include "driver/capsdb/capsdb/DeviceCommSession.h"

#include <new>

std::unique_ptr<DeviceCommSession> DeviceCommSession::create(DeviceCommDll* deviceComm) {
    if (!deviceComm)
        return nullptr;
    // The constructor is protected, which rules out make_unique; with nothrow, running out of
    // memory also ends in a null result instead of an exception.
    return std::unique_ptr<DeviceCommSession>(new (std::nothrow) DeviceCommSession(deviceComm));
}

DWORD DeviceCommSession::openPort(DWORD* kind) {
    return deviceComm_->openPort(kind);
}

DWORD DeviceCommSession::openDevice() {
    return deviceComm_->openDevice();
}

DWORD DeviceCommSession::openMib() {
    return deviceComm_->openMib();
}

DWORD DeviceCommSession::createSnmpSession() {
    return deviceComm_->createSnmpSession();
}

// The copy happens whatever the code is, so a caller must test the result before using the bytes.
// Existing content stays in front: a vector that already holds 4 bytes has the address starting at
// index 4.
DWORD DeviceCommSession::getPrinterAddress(std::vector<BYTE>* bytes) {
    if (!bytes)
        return 2;
    ByteValueBuffer buffer;
    const DWORD result = deviceComm_->getPrinterAddress(&buffer);
    bytes->insert(bytes->end(), buffer.data(), buffer.data() + buffer.length());
    return result;
}

// The handle stored in function is what the getBidi reads below expect, so this call comes before
// them.
DWORD DeviceCommSession::bidiRequest(HANDLE* function, DWORD functionId) {
    return deviceComm_->bidiRequest(function, functionId);
}

DWORD DeviceCommSession::getBidiBytes(HANDLE function, DWORD valueId, std::vector<BYTE>* bytes) {
    if (!bytes)
        return 2;
    ByteValueBuffer buffer;
    const DWORD result = deviceComm_->getBidiBytes(function, valueId, &buffer);
    bytes->insert(bytes->end(), buffer.data(), buffer.data() + buffer.length());
    return result;
}

// The length of a DwordBuffer is used here as a count of elements, not of bytes, since it is added
// to a DWORD pointer.
DWORD DeviceCommSession::getBidiInts(HANDLE function, DWORD valueId, std::vector<DWORD>* values) {
    if (!values)
        return 2;
    DwordBuffer buffer;
    const DWORD result = deviceComm_->getBidiInts(function, valueId, &buffer);
    values->insert(values->end(), buffer.data(), buffer.data() + buffer.length());
    return result;
}

DWORD DeviceCommSession::getBidiStrings(HANDLE function, DWORD valueId,
                                        std::vector<std::string>* texts) {
    if (!texts)
        return 2;
    TextBufferArray buffer;
    const DWORD result = deviceComm_->getBidiStrings(function, valueId, &buffer);
    // Each text becomes its own std::string, so the results stay valid after the local array is
    // gone.
    for (uint32_t i = 0; i < buffer.count(); ++i)
        texts->push_back(buffer.at(i).str());
    return result;
}

// Unlike the vector reads, this replaces the caller's text, even when the code reports a failure;
// an earlier value does not survive a failed call.
DWORD DeviceCommSession::getBidiString(HANDLE function, DWORD valueId, std::string* text) {
    if (!text)
        return 2;
    TextBuffer buffer;
    const DWORD result = deviceComm_->getBidiString(function, valueId, &buffer);
    *text = buffer.str();
    return result;
}

// The bytes are passed on as UTF-8; turning them into wide text is left to the caller.
DWORD DeviceCommSession::getModelName(std::string* text) {
    if (!text)
        return 2;
    TextBuffer buffer;
    const DWORD result = deviceComm_->getModelName(&buffer);
    *text = buffer.str();
    return result;
}

DWORD DeviceCommSession::getFuncCategory(DWORD kind, DWORD* category) {
    return deviceComm_->getFuncCategory(kind, category);
}

DWORD DeviceCommSession::getFuncInfo(DWORD category, DWORD reserved, DWORD level, DWORD index,
                                     void** block) {
    return deviceComm_->getFuncInfo(category, reserved, level, index, block);
}

// The level must be the one given to getFuncInfo for this block, as the block's layout depends on
// it.
void DeviceCommSession::freeFuncInfo(void* block, DWORD level) {
    deviceComm_->freeFuncInfo(block, level);
}

DWORD DeviceCommSession::getMediaTypeList(DWORD kind, DWORD index, void** list) {
    return deviceComm_->getMediaTypeList(kind, index, list);
}

// Takes the pointer that getMediaTypeList stored; the adapter does not track it, so releasing it
// is up to the caller.
void DeviceCommSession::freeMediaTypeList(void* list) {
    deviceComm_->freeMediaTypeList(list);
}

DWORD DeviceCommSession::getCategory(DWORD kind, DWORD* category) {
    return deviceComm_->getCategory(kind, category);
}

DWORD DeviceCommSession::getInfo(DWORD category, DWORD reserved, DWORD level, DWORD index,
                                 void** block) {
    return deviceComm_->getInfo(category, reserved, level, index, block);
}

// Pairs with getInfo in the same way: same block, same level, once per successful read.
void DeviceCommSession::freeInfo(void* block, DWORD level) {
    deviceComm_->freeInfo(block, level);
}

bool DeviceCommSession::endCommunication() {
    return deviceComm_->endCommunication();
}

// The value requests that follow take no object identifier of their own, so they depend on the one
// set here.
bool DeviceCommSession::setupCommunication(const char* oid) {
    return deviceComm_->setupCommunication(oid);
}

bool DeviceCommSession::requestValue(char* buffer, DWORD size) {
    return deviceComm_->requestValue(buffer, size);
}

bool DeviceCommSession::requestDwordValue(DWORD* value) {
    return deviceComm_->requestDwordValue(value);
}

DWORD DeviceCommSession::getValueCount(DWORD maxRepetitions, DWORD maxRequests) {
    return deviceComm_->getValueCount(maxRepetitions, maxRequests);
}

bool DeviceCommSession::requestValues(LPSTR** buffers, DWORD size, DWORD count) {
    return deviceComm_->requestValues(buffers, size, count);
}

bool DeviceCommSession::requestDwordValues(DWORD* values, DWORD count) {
    return deviceComm_->requestDwordValues(values, count);
}

// The requester is looked up on each call, so a session created after this adapter is still found.
// A false result does not tell a missing session from a failed request.
bool DeviceCommSession::requestSnmpStrings(DWORD pduType, const TextBufferArray& oids,
                                           TextBufferArray* values, DWORD valueSize,
                                           DWORD nonRepeaters, DWORD maxRepetitions) {
    SnmpRequester* requester = deviceComm_->snmpRequester();
    return requester && requester->requestStrings(pduType, oids, values, valueSize, nonRepeaters,
                                                  maxRepetitions);
}

bool DeviceCommSession::requestSnmpDwords(DWORD pduType, const TextBufferArray& oids,
                                          DwordBuffer* values, DWORD nonRepeaters,
                                          DWORD maxRepetitions) {
    SnmpRequester* requester = deviceComm_->snmpRequester();
    return requester &&
           requester->requestDwords(pduType, oids, values, nonRepeaters, maxRepetitions);
}

// For 64-bit values, such as counters too large for requestSnmpDwords. Without a session the
// caller's buffer is left as it was.
bool DeviceCommSession::requestSnmpQwords(DWORD pduType, const TextBufferArray& oids,
                                          QwordBuffer* values, DWORD nonRepeaters,
                                          DWORD maxRepetitions) {
    SnmpRequester* requester = deviceComm_->snmpRequester();
    return requester &&
           requester->requestQwords(pduType, oids, values, nonRepeaters, maxRepetitions);
}
