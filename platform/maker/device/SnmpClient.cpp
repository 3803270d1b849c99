/*
 * Sends SNMP requests through net-snmp's single-session calls and turns the answers into SnmpValue
 * records that hold their own copies of the data. open creates a session that parses with
 * parseResponse, which marks integers too long for net-snmp. request sends one PDU, waits for the
 * answer, copies the bindings with valueOf and checks their names; walk repeats request to gather
 * a subtree. The readings text, number32 and number64 then accept or refuse a value by its type.
 * parseOid and symbolicOid convert identifiers from and to text.
 */
#include "platform/maker/device/SnmpClient.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/maker/device/DeviceScenario.h"

namespace maker {

namespace {

// The transports once per process. Not init_snmp: it would read configuration files and
// parse MIB files, and object identifiers are named here from a table of our own.
void initNetSnmp() {
    // call_once lets several threads open clients at the same time while the transports are
    // registered once.
    static std::once_flag once;
    std::call_once(once, [] { netsnmp_tdomain_init(); });
}

// The named arcs of the SMI tree: each row names one arc below its parent's path.
struct Arc {
    const char* parent;
    uint32_t number;
    const char* name;
};
// A parent must be spelled just as symbolicOid builds its path, with a leading dot and the names
// of the rows above. A row whose parent path no other rows produce would not be found.
constexpr Arc kArcs[] = {
    {"", 1, "iso"},
    {".iso", 3, "org"},
    {".iso.org", 6, "dod"},
    {".iso.org.dod", 1, "internet"},
    {".iso.org.dod.internet", 1, "directory"},
    {".iso.org.dod.internet", 2, "mgmt"},
    {".iso.org.dod.internet", 3, "experimental"},
    {".iso.org.dod.internet", 4, "private"},
    {".iso.org.dod.internet", 5, "security"},
    {".iso.org.dod.internet", 6, "snmpV2"},
    {".iso.org.dod.internet.mgmt", 1, "mib-2"},
    {".iso.org.dod.internet.private", 1, "enterprises"},
};

const char* arcName(const std::string& parent, uint32_t number) {
    for (const Arc& arc : kArcs) {
        if (arc.number == number && parent == arc.parent)
            return arc.name;
    }
    return nullptr;
}

// A cursor over the BER bytes of a message; a read fails once the bytes run out.
class BerReader {
  public:
    BerReader(const u_char* data, size_t size) : data_(data), size_(size) {}

    // Reads one tag, length and content, and moves past it. content is a view into the same
    // buffer, so the message must outlive it. After a failure the position may already be past the
    // header, so the callers stop reading there.
    bool next(u_char& tag, BerReader& content) {
        if (at_ + 2 > size_)
            return false;
        tag = data_[at_++];
        size_t length = data_[at_++];
        // In the long form the low seven bits count the length bytes that follow: 82 01 2C means
        // two bytes and a length of 300. A count of 0, the indefinite form, or one above 4 is
        // refused.
        if (length & 0x80) {
            const size_t count = length & 0x7F;
            if (count == 0 || count > 4 || at_ + count > size_)
                return false;
            length = 0;
            for (size_t i = 0; i < count; ++i)
                length = (length << 8) | data_[at_++];
        }
        // Comparing with the bytes left, instead of adding the length to the position, keeps a
        // huge length from wrapping around.
        if (length > size_ - at_)
            return false;
        content = BerReader(data_ + at_, length);
        at_ += length;
        return true;
    }
    bool skip(u_char wanted) {
        u_char tag = 0;
        BerReader content(nullptr, 0);
        return next(tag, content) && tag == wanted;
    }
    bool done() const { return at_ >= size_; }
    size_t size() const { return size_; }

  private:
    const u_char* data_;
    size_t size_;
    size_t at_ = 0;
};

// The positions of the response's bindings whose value is an INTEGER of more than four
// bytes: net-snmp cuts those to 32 bits as it parses, so they are found in the raw bytes.
std::vector<size_t> oversizedIntegers(const u_char* data, size_t size) {
    std::vector<size_t> positions;
    BerReader message(data, size);
    BerReader fields(nullptr, 0);
    BerReader pdu(nullptr, 0);
    BerReader list(nullptr, 0);
    u_char tag = 0;
    // The path to the bindings: the message sequence holds version, community and PDU, and the PDU
    // holds request id, error status, error index and the binding list. A message that does not
    // follow this layout reports no positions.
    if (!message.next(tag, fields) || tag != 0x30 || !fields.skip(ASN_INTEGER) ||
        !fields.skip(ASN_OCTET_STR) || !fields.next(tag, pdu) || !pdu.skip(ASN_INTEGER) ||
        !pdu.skip(ASN_INTEGER) || !pdu.skip(ASN_INTEGER) || !pdu.next(tag, list))
        return positions;
    for (size_t index = 0; !list.done(); ++index) {
        BerReader binding(nullptr, 0);
        BerReader value(nullptr, 0);
        if (!list.next(tag, binding) || !binding.skip(ASN_OBJECT_ID) || !binding.next(tag, value))
            break;
        // The size is that of the encoded content: 2147483648 takes the five bytes 00 80 00 00 00
        // and is reported, while 2147483647 takes four and is not.
        if (tag == ASN_INTEGER && value.size() > 4)
            positions.push_back(index);
    }
    return positions;
}

// Type of a value that no reading accepts.
constexpr u_char kRefusedValue = 0;

// net-snmp's parse, after which a cut INTEGER becomes a value no reading accepts.
int parseResponse(netsnmp_session* session, netsnmp_pdu* pdu, u_char* data, size_t size) {
    const std::vector<size_t> oversized = oversizedIntegers(data, size);
    // net-snmp's parser wants the session handle, which open stored in myvoid.
    const int result =
        snmp_parse(static_cast<session_list*>(session->myvoid), session, pdu, data, size);
    // Positions can be matched by counting because net-snmp keeps its variables in the order of
    // the bindings in the message.
    size_t index = 0;
    for (netsnmp_variable_list* v = pdu->variables; v; v = v->next_variable, ++index) {
        if (std::find(oversized.begin(), oversized.end(), index) != oversized.end())
            v->type = kRefusedValue;
    }
    return result;
}

// Whether the response's bindings answer the request's names: a GET the same names, a
// GETNEXT names that follow them (or the same name at the end of the agent's objects); a
// GETBULK is checked by its caller.
bool answersNames(uint8_t pduType, const std::vector<std::vector<uint32_t>>& asked,
                  const std::vector<SnmpValue>& values) {
    if (pduType == SNMP_MSG_GETBULK)
        return true;
    if (values.size() != asked.size())
        return false;
    for (size_t i = 0; i < asked.size(); ++i) {
        const bool follows =
            values[i].name > asked[i] || (values[i].exception && values[i].name == asked[i]);
        if (pduType == SNMP_MSG_GET ? values[i].name != asked[i] : !follows)
            return false;
    }
    return true;
}

// Copies a binding out of net-snmp's memory, since request frees the response right afterwards. A
// type not listed, including kRefusedValue, keeps its name and type but gets no data.
SnmpValue valueOf(const netsnmp_variable_list* v) {
    SnmpValue out;
    out.name.assign(v->name, v->name + v->name_length);
    out.type = v->type;
    switch (v->type) {
        case ASN_OCTET_STR:
        case ASN_OPAQUE:
            out.bytes.assign(reinterpret_cast<const char*>(v->val.string), v->val_len);
            break;
        case ASN_OBJECT_ID:
            // val_len counts bytes, not arcs: with 8-byte arcs, 80 bytes make 10 arcs.
            out.oid.assign(v->val.objid, v->val.objid + v->val_len / sizeof(oid));
            break;
        case ASN_INTEGER:
            out.integer = *v->val.integer;
            break;
        case ASN_COUNTER:
        case ASN_GAUGE:
        case ASN_TIMETICKS:
        case ASN_UINTEGER:
            // The cast keeps the low 32 bits as an unsigned number, so a counter at its maximum
            // reads 4294967295 and not -1.
            out.integer = static_cast<uint32_t>(*v->val.integer);
            break;
        case ASN_COUNTER64:
            // net-snmp delivers the two halves apart: high 1 and low 5 make 4294967301.
            out.integer = static_cast<int64_t>(
                (static_cast<uint64_t>(v->val.counter64->high) << 32) | v->val.counter64->low);
            break;
        case ASN_IPADDRESS:
            out.bytes.assign(reinterpret_cast<const char*>(v->val.string), v->val_len);
            break;
        case SNMP_NOSUCHOBJECT:
        case SNMP_NOSUCHINSTANCE:
        case SNMP_ENDOFMIBVIEW:
            out.exception = true;
            break;
        default:
            break;
    }
    return out;
}

}  // namespace

bool SnmpValue::text(std::string& out) const {
    switch (type) {
        case ASN_OCTET_STR:
        case ASN_OPAQUE:
            out = bytes;
            return true;
        case ASN_OBJECT_ID:
            out = symbolicOid(oid);
            return true;
        case ASN_INTEGER:
        case ASN_COUNTER:
        case ASN_GAUGE:
        case ASN_TIMETICKS:
        case ASN_UINTEGER:
        case ASN_COUNTER64:
            // A Counter64 is stored through a signed cast, so it is cast back here; otherwise
            // values from 2^63 up would print as negative.
            out = type == ASN_COUNTER64 ? std::to_string(static_cast<uint64_t>(integer))
                                        : std::to_string(integer);
            return true;
        case ASN_IPADDRESS:
            if (bytes.size() != 4)
                return false;
            out.clear();
            // Going through uint8_t keeps a byte such as 200 from printing as -56 where char is
            // signed.
            for (size_t i = 0; i < 4; ++i)
                out += (i ? "." : "") + std::to_string(static_cast<uint8_t>(bytes[i]));
            return true;
        default:
            return false;
    }
}

// Takes the low 32 bits, so an INTEGER of -1 reads as 4294967295. A Counter64 is refused and not
// shortened, and out stays untouched on failure.
bool SnmpValue::number32(uint32_t& out) const {
    switch (type) {
        case ASN_INTEGER:
        case ASN_COUNTER:
        case ASN_GAUGE:
        case ASN_TIMETICKS:
        case ASN_UINTEGER:
            out = static_cast<uint32_t>(integer);
            return true;
        default:
            return false;
    }
}

bool SnmpValue::number64(uint64_t& out) const {
    uint32_t small = 0;
    if (type == ASN_COUNTER64) {
        out = static_cast<uint64_t>(integer);
        return true;
    }
    // The other numeric types go through number32 and are widened without a sign: an INTEGER of -1
    // gives 4294967295 here too.
    if (!number32(small))
        return false;
    out = small;
    return true;
}

// Accepts decimal arcs with an optional leading dot: ".1.3.6" and "1.3.6" both give {1, 3, 6}.
// Empty text, a lone dot, "1..3", "1.3." and letters are refused. On failure out may hold the arcs
// read so far, so it is usable only after true.
bool parseOid(const std::string& text, std::vector<uint32_t>& out) {
    out.clear();
    size_t i = text.size() > 0 && text[0] == '.' ? 1 : 0;
    if (i >= text.size())
        return false;
    while (i < text.size()) {
        uint64_t arc = 0;
        const size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            arc = arc * 10 + static_cast<uint64_t>(text[i] - '0');
            // Testing after every digit keeps arc below 2^32 before the next multiplication, so
            // the 64-bit sum cannot overflow however long the digits run.
            if (arc > 0xFFFFFFFFu)
                return false;
            ++i;
        }
        // No digit since the last dot means an empty arc or a foreign character. The length limit
        // is net-snmp's own for an identifier.
        if (i == start || out.size() >= MAX_OID_LEN)
            return false;
        out.push_back(static_cast<uint32_t>(arc));
        if (i < text.size()) {
            if (text[i] != '.' || i + 1 == text.size())
                return false;
            ++i;
        }
    }
    return true;
}

// Names arcs from the root for as long as the table knows them, then writes numbers: {1, 3, 6, 1,
// 2, 1, 1} becomes ".iso.org.dod.internet.mgmt.mib-2.1". After the first unnamed arc the table is
// not asked again.
std::string symbolicOid(const std::vector<uint32_t>& oidArcs) {
    std::string path;
    bool named = true;
    for (uint32_t arc : oidArcs) {
        const char* name = named ? arcName(path, arc) : nullptr;
        named = name != nullptr;
        path += ".";
        path += name ? name : std::to_string(arc);
    }
    return path;
}

bool oidInSubtree(const std::vector<uint32_t>& oidArcs, const std::vector<uint32_t>& subtree) {
    // The size test must come first, because std::equal reads as many arcs from oidArcs as subtree
    // has. An identifier lies within its own subtree.
    return oidArcs.size() >= subtree.size() &&
           std::equal(subtree.begin(), subtree.end(), oidArcs.begin());
}

std::unique_ptr<SnmpClient> SnmpClient::open(const std::string& host, uint16_t port,
                                             const std::string& community, long version,
                                             long timeoutMs, int retries) {
    initNetSnmp();
    netsnmp_session settings;
    snmp_sess_init(&settings);
    const std::string peer = "udp:" + host + ":" + std::to_string(port);
    // The session fields take pointers to writable memory, hence the copies. net-snmp duplicates
    // the peer name and community, so these buffers may end with the call.
    std::vector<char> peerName(peer.begin(), peer.end());
    peerName.push_back('\0');
    std::vector<u_char> communityBytes(community.begin(), community.end());
    settings.peername = peerName.data();
    settings.version = version;
    settings.community = communityBytes.data();
    settings.community_len = communityBytes.size();
    settings.timeout = timeoutMs * 1000;  // microseconds
    settings.retries = retries;
    // As snmp_sess_open, with a parse that sees the raw response.
    netsnmp_transport* transport =
        netsnmp_tdomain_transport_full("snmp", peerName.data(), 0, "udp", nullptr);
    if (!transport)
        return nullptr;
    void* handle = snmp_sess_add_ex(&settings, transport, nullptr, parseResponse, nullptr, nullptr,
                                    nullptr, nullptr, nullptr);
    if (!handle)
        return nullptr;
    // parseResponse reads the handle from myvoid when a response arrives, so it must be set before
    // the first request.
    snmp_sess_session(handle)->myvoid = handle;
    std::unique_ptr<SnmpClient> client(new SnmpClient);
    client->session_ = handle;
    client->version_ = version;
    return client;
}

SnmpClient::~SnmpClient() {
    if (session_)
        snmp_sess_close(session_);
}

// Blocks until an answer arrives or the retries are used up. values is replaced on success and
// left alone on failure.
bool SnmpClient::request(uint8_t pduType, const std::vector<std::vector<uint32_t>>& oids,
                         long nonRepeaters, long maxRepetitions, std::vector<SnmpValue>& values) {
    // Version 1 has no GETBULK, so it is refused before a PDU is built.
    if (pduType == SNMP_MSG_GETBULK && version_ == SNMP_VERSION_1)
        return false;
    if (pduType != SNMP_MSG_GET && pduType != SNMP_MSG_GETNEXT && pduType != SNMP_MSG_GETBULK)
        return false;
    netsnmp_pdu* pdu = snmp_pdu_create(pduType);
    if (!pdu)
        return false;
    if (pduType == SNMP_MSG_GETBULK) {
        pdu->non_repeaters = nonRepeaters;
        pdu->max_repetitions = maxRepetitions;
    }
    for (const std::vector<uint32_t>& name : oids) {
        // net-snmp's arc type can be wider than 32 bits, so the name is converted first.
        // snmp_add_null_var copies it, and arcs may end with this round of the loop.
        std::vector<oid> arcs(name.begin(), name.end());
        snmp_add_null_var(pdu, arcs.data(), arcs.size());
    }
    netsnmp_pdu* response = nullptr;
    // The call takes over the request PDU, even when sending fails, so it is not freed here. The
    // response belongs to this method.
    const int status = snmp_sess_synch_response(session_, pdu, &response);
    // -1 means that no response came, which sets it apart from an agent's error status; walk
    // relies on this to recognise noSuchName.
    lastErrorStatus_ = status == STAT_SUCCESS && response ? response->errstat : -1;
    std::vector<SnmpValue> answered;
    if (lastErrorStatus_ == SNMP_ERR_NOERROR) {
        for (netsnmp_variable_list* v = response->variables; v; v = v->next_variable)
            answered.push_back(valueOf(v));
    }
    if (response)
        snmp_free_pdu(response);
    // Names that do not fit the request also fail it, although lastErrorStatus_ then still says no
    // error.
    if (lastErrorStatus_ != SNMP_ERR_NOERROR || !answersNames(pduType, oids, answered))
        return false;
    values = std::move(answered);
    return true;
}

// Starts at the subtree's root and asks each time for what follows the last name received. It asks
// for at most perRequest x maxRequests values, returned in identifier order.
bool SnmpClient::walk(const std::vector<uint32_t>& subtree, uint32_t perRequest,
                      uint32_t maxRequests, std::vector<SnmpValue>& values) {
    values.clear();
    std::vector<uint32_t> next = subtree;
    const bool bulk = version_ != SNMP_VERSION_1;
    for (uint32_t round = 0; round < maxRequests; ++round) {
        std::vector<SnmpValue> got;
        // With counts 10 and 5, later versions send up to 5 GETBULK requests of 10 repetitions,
        // while version 1 sends up to 50 single GETNEXT requests.
        const uint32_t count = bulk ? 1 : perRequest;
        for (uint32_t i = 0; i < count; ++i) {
            if (!request(bulk ? SNMP_MSG_GETBULK : SNMP_MSG_GETNEXT, {next}, 0,
                         static_cast<long>(perRequest), got)) {
                // Version 1 ends the agent's objects with noSuchName; any other failure
                // leaves the walk unfinished.
                if (!bulk && lastErrorStatus_ == SNMP_ERR_NOSUCHNAME) {
                    // The values gathered so far are kept. If the first request already ends this
                    // way, the walk succeeds with an empty list.
                    return true;
                }
                values.clear();
                return false;
            }
            for (const SnmpValue& v : got) {
                // Outside the subtree, at the end of the agent's view, or not moving on.
                if (v.exception || !oidInSubtree(v.name, subtree) || v.name <= next)
                    return true;
                values.push_back(v);
                // Moving next with each value lets the test above also stop at a name repeated
                // within one GETBULK answer, so no value is stored twice.
                next = v.name;
            }
            // Without a value next has not moved, and another round would ask the same question
            // again.
            if (got.empty())
                return true;
        }
    }
    // Reaching maxRequests is a success as well, so true does not mean that the subtree was read
    // to its end.
    return true;
}

// Reads the scenario at each call, so a changed port applies to the next client opened. An address
// that no printer has gets 161, the standard SNMP port.
uint16_t snmpPortFor(const std::string& address) {
    const std::optional<PrinterScenario> printer = DeviceScenario::load().printerByAddress(address);
    return printer ? printer->snmpPort : 161;
}

}  // namespace maker
