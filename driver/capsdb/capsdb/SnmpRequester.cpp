/*
 * Sends SNMP requests through functions looked up by name in an already loaded library. create
 * fills the function table before opening the session, and the requests rely on both without
 * checking them again. Each request first works out how many values to expect, sizes its buffers
 * from that, and passes the library pointers to them together with the count.
 */
#include "driver/capsdb/capsdb/SnmpRequester.h"

#include <vector>

#include "common/foundation/ProcCast.h"

namespace {

// The pointers refer to the texts held by oids and are not copies, so oids must stay unchanged
// until the library call returns.
std::vector<LPCSTR> oidPointers(const TextBufferArray& oids) {
    std::vector<LPCSTR> pointers;
    pointers.reserve(oids.count());
    for (uint32_t i = 0; i < oids.count(); ++i)
        pointers.push_back(oids.at(i).c_str());
    return pointers;
}

}  // namespace

std::unique_ptr<SnmpRequester> SnmpRequester::create(HMODULE module, const char* address,
                                                     const char* community) {
    if (!module || !address || !community)
        return nullptr;
    std::unique_ptr<SnmpRequester> requester(new (std::nothrow) SnmpRequester);
    if (!requester)
        return nullptr;
    // Value-initialised, so the entries are null until looked up. An early return below destroys
    // the requester with session_ still null, and the destructor then calls nothing.
    requester->library_.reset(new (std::nothrow) Functions_S{});
    Functions_S* f = requester->library_.get();
    if (!f)
        return nullptr;
    f->module = module;
    f->createSession = procCast<QSnmpCreateSession_t>(GetProcAddress(module, "QSnmpCreateSession"));
    f->closeSession = procCast<QSnmpCloseSession_t>(GetProcAddress(module, "QSnmpCloseSession"));
    f->requestszValue =
        procCast<QSnmpRequestszValue_t>(GetProcAddress(module, "QSnmpRequestszValue"));
    f->requestdwValue =
        procCast<QSnmpRequestdwValue_t>(GetProcAddress(module, "QSnmpRequestdwValue"));
    f->requestqwValue =
        procCast<QSnmpRequestqwValue_t>(GetProcAddress(module, "QSnmpRequestqwValue"));
    // All five are required up front, which lets the request methods call them without a null
    // test.
    if (!f->createSession || !f->closeSession || !f->requestszValue || !f->requestdwValue ||
        !f->requestqwValue)
        return nullptr;
    requester->session_ = f->createSession(address, community, 3, 0);
    if (!requester->session_)
        return nullptr;
    return requester;
}

// Closing calls into the library, so the caller must keep the module loaded for as long as the
// requester lives. The module handle itself is not released here.
SnmpRequester::~SnmpRequester() {
    if (session_ && library_ && library_->closeSession)
        library_->closeSession(session_);
}

uint32_t SnmpRequester::expectedValueCount(DWORD pduType, uint32_t oidCount, DWORD nonRepeaters,
                                           DWORD maxRepetitions) {
    if (pduType != SNMP_PDU_GETBULK_REQUEST)
        return oidCount;
    // Without this test the unsigned subtraction below would wrap round to a huge number.
    if (oidCount < nonRepeaters)
        return 0;
    // Five identifiers with one non-repeater and ten repetitions give 1 + 4 * 10 = 41. The product
    // is formed in 64 bits so that an overflow can be seen: 70000 repeaters with 70000 repetitions
    // make 4900000000, which does not fit 32 bits and gives 0.
    const uint64_t count =
        nonRepeaters + static_cast<uint64_t>(oidCount - nonRepeaters) * maxRepetitions;
    return count > UINT32_MAX ? 0 : static_cast<uint32_t>(count);
}

bool SnmpRequester::requestStrings(DWORD pduType, const TextBufferArray& oids,
                                   TextBufferArray* values, DWORD valueSize, DWORD nonRepeaters,
                                   DWORD maxRepetitions) {
    const uint32_t count = expectedValueCount(pduType, oids.count(), nonRepeaters, maxRepetitions);
    if (!values || count == 0 || valueSize == 0)
        return false;
    // One buffer of valueSize bytes per expected value. storage must not be resized after this,
    // because buffers holds the addresses of its rows.
    std::vector<std::vector<char>> storage(count, std::vector<char>(valueSize, '\0'));
    std::vector<LPSTR> buffers;
    buffers.reserve(count);
    for (std::vector<char>& b : storage)
        buffers.push_back(b.data());
    std::vector<LPCSTR> names = oidPointers(oids);
    DWORD returned = 0;
    // Texts are appended only after success, so a failed request leaves the caller's array as it
    // was.
    if (!library_->requestszValue(session_, pduType, names.data(), oids.count(), buffers.data(),
                                  valueSize, count, &returned, nonRepeaters, maxRepetitions))
        return false;
    // The library writes NUL-terminated texts; a full buffer is cut at its size.
    for (const std::vector<char>& b : storage)
        values->append(b.data(), b.size());
    return true;
}

bool SnmpRequester::requestDwords(DWORD pduType, const TextBufferArray& oids, DwordBuffer* values,
                                  DWORD nonRepeaters, DWORD maxRepetitions) {
    const uint32_t count = expectedValueCount(pduType, oids.count(), nonRepeaters, maxRepetitions);
    if (!values || count == 0)
        return false;
    // The old numbers are replaced before the request is sent, so they are lost even if it fails;
    // a request refused by the checks above leaves them in place.
    values->resizeZeroed(count);
    std::vector<LPCSTR> names = oidPointers(oids);
    DWORD returned = 0;
    return library_->requestdwValue(session_, pduType, names.data(), oids.count(), values->data(),
                                    count, &returned, nonRepeaters, maxRepetitions) != 0;
}

bool SnmpRequester::requestQwords(DWORD pduType, const TextBufferArray& oids, QwordBuffer* values,
                                  DWORD nonRepeaters, DWORD maxRepetitions) {
    const uint32_t count = expectedValueCount(pduType, oids.count(), nonRepeaters, maxRepetitions);
    if (!values || count == 0)
        return false;
    // count is in elements, not bytes, both here and in the library call.
    values->resizeZeroed(count);
    std::vector<LPCSTR> names = oidPointers(oids);
    DWORD returned = 0;
    return library_->requestqwValue(session_, pduType, names.data(), oids.count(), values->data(),
                                    count, &returned, nonRepeaters, maxRepetitions) != 0;
}
