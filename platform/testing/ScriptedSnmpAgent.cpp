/*
 * Builds and reads the small part of BER that SNMP messages need, and answers UDP requests on the
 * loopback address through a caller's script. The constructor binds a socket and starts one
 * thread; that thread takes a datagram, parses it into an SnmpRequest, hands it to the script and
 * sends back whatever bytes come out. The encoding helpers work from the inside out, since each
 * length depends on finished content, while parsing opens one nested element at a time. A datagram
 * that does not parse is dropped without being counted.
 */
#include "platform/testing/ScriptedSnmpAgent.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform::testing {

namespace ber {

// Content below 128 bytes gets a single length byte. Longer content gets a byte with the high bit
// set and the number of length bytes, then the length itself, high byte first: 300 bytes give 82
// 01 2C.
std::string tlv(uint8_t tag, const std::string& content) {
    std::string out(1, static_cast<char>(tag));
    const size_t size = content.size();
    if (size < 0x80) {
        out += static_cast<char>(size);
    } else {
        std::string length;
        for (size_t rest = size; rest; rest >>= 8)
            length.insert(length.begin(), static_cast<char>(rest & 0xFF));
        out += static_cast<char>(0x80 | length.size());
        out += length;
    }
    return out + content;
}

// Writes all eight bytes, then trims from the front while the sign stays readable: 128 keeps 00
// 80, because 80 alone would read as -128, and -1 shrinks to FF. One byte remains even for 0.
std::string integer(int64_t value) {
    std::string content;
    for (int shift = 56; shift >= 0; shift -= 8)
        content += static_cast<char>((static_cast<uint64_t>(value) >> shift) & 0xFF);
    // Drop leading bytes that only repeat the sign.
    while (content.size() > 1) {
        const uint8_t first = static_cast<uint8_t>(content[0]);
        const uint8_t second = static_cast<uint8_t>(content[1]);
        if ((first == 0x00 && !(second & 0x80)) || (first == 0xFF && (second & 0x80)))
            content.erase(0, 1);
        else
            break;
    }
    return tlv(0x02, content);
}

std::string integerBytes(const std::string& content) {
    return tlv(0x02, content);
}

std::string octets(const std::string& text) {
    return tlv(0x04, text);
}

// The first two arcs share one byte, so 1.3 becomes 43 (2B). Each later arc is split into 7-bit
// groups, high group first, with the high bit set on all but the last: 311 becomes 82 37.
std::string oid(const SnmpOid& arcs) {
    std::string content;
    if (arcs.size() >= 2)
        content += static_cast<char>(arcs[0] * 40 + arcs[1]);
    for (size_t i = 2; i < arcs.size(); ++i) {
        std::string arc(1, static_cast<char>(arcs[i] & 0x7F));
        for (uint32_t rest = arcs[i] >> 7; rest; rest >>= 7)
            arc.insert(arc.begin(), static_cast<char>(0x80 | (rest & 0x7F)));
        content += arc;
    }
    return tlv(0x06, content);
}

std::string response(const SnmpRequest& request, int64_t errorStatus, int64_t errorIndex,
                     const std::vector<std::pair<SnmpOid, std::string>>& bindings) {
    std::string list;
    // The value goes in as given, already encoded and unchecked, so a script can place a malformed
    // one inside an otherwise well-formed reply.
    for (const auto& [name, value] : bindings)
        list += tlv(0x30, oid(name) + value);
    const std::string pdu = tlv(0xA2, integer(request.requestId) + integer(errorStatus) +
                                          integer(errorIndex) + tlv(0x30, list));
    return tlv(0x30, integer(request.version) + octets(request.community) + pdu);
}

}  // namespace ber

namespace {

// A cursor over BER bytes; every read fails once the bytes run out or do not fit.
class Reader {
  public:
    // Keeps a reference, not a copy: the string must outlive the reader and stay unchanged while
    // it is read.
    explicit Reader(const std::string& bytes) : bytes_(bytes) {}

    // The next element's tag and content.
    bool next(uint8_t& tag, std::string& content) {
        if (at_ + 2 > bytes_.size())
            return false;
        tag = static_cast<uint8_t>(bytes_[at_++]);
        size_t length = static_cast<uint8_t>(bytes_[at_++]);
        if (length & 0x80) {
            const size_t count = length & 0x7F;
            // A count of 0 is BER's indefinite length, which is not read here; more than four
            // length bytes are refused too.
            if (count == 0 || count > 4 || at_ + count > bytes_.size())
                return false;
            length = 0;
            for (size_t i = 0; i < count; ++i)
                length = (length << 8) | static_cast<uint8_t>(bytes_[at_++]);
        }
        // at_ never passes the end, so this subtraction cannot wrap, and a huge claimed length is
        // refused before anything is copied.
        if (length > bytes_.size() - at_)
            return false;
        content = bytes_.substr(at_, length);
        at_ += length;
        return true;
    }
    // The element is consumed even when its tag is not the wanted one, so a failed call cannot be
    // retried with another tag.
    bool expect(uint8_t wanted, std::string& content) {
        uint8_t tag = 0;
        return next(tag, content) && tag == wanted;
    }
    bool done() const { return at_ == bytes_.size(); }

  private:
    const std::string& bytes_;
    size_t at_ = 0;
};

// The first byte is taken as signed and carries the sign; the rest are added unsigned: FF 7F gives
// -1 * 256 + 127 = -129. More than eight bytes would not fit the result.
bool integerOf(const std::string& content, int64_t& value) {
    if (content.empty() || content.size() > 8)
        return false;
    value = static_cast<int8_t>(content[0]);
    for (size_t i = 1; i < content.size(); ++i)
        value = value * 256 + static_cast<uint8_t>(content[i]);
    return true;
}

bool oidOf(const std::string& content, SnmpOid& arcs) {
    if (content.empty())
        return false;
    const uint8_t first = static_cast<uint8_t>(content[0]);
    arcs = {static_cast<uint32_t>(first / 40), static_cast<uint32_t>(first % 40)};
    uint32_t arc = 0;
    for (size_t i = 1; i < content.size(); ++i) {
        const uint8_t byte = static_cast<uint8_t>(content[i]);
        arc = (arc << 7) | (byte & 0x7F);
        if (!(byte & 0x80)) {
            arcs.push_back(arc);
            arc = 0;
        }
    }
    return true;
}

// Keeps just the names, in request order; the value after each name is not looked at. An empty
// list succeeds and adds no names.
bool readBindings(const std::string& list, SnmpRequest& request) {
    Reader bindings(list);
    std::string binding;
    while (!bindings.done()) {
        if (!bindings.expect(0x30, binding))
            return false;
        Reader fields(binding);
        std::string name;
        SnmpOid arcs;
        if (!fields.expect(0x06, name) || !oidOf(name, arcs))
            return false;
        request.names.push_back(arcs);
    }
    return true;
}

bool readRequest(const std::string& bytes, SnmpRequest& request) {
    std::string message;
    std::string field;
    Reader outer(bytes);
    if (!outer.expect(0x30, message))
        return false;
    Reader fields(message);
    if (!fields.expect(0x02, field) || !integerOf(field, request.version) ||
        !fields.expect(0x04, request.community))
        return false;
    std::string pdu;
    // Any PDU tag is accepted and passed on, leaving it to the script to tell the request types
    // apart.
    if (!fields.next(request.pduType, pdu))
        return false;
    Reader pduFields(pdu);
    int64_t ignored = 0;
    std::string list;
    return pduFields.expect(0x02, field) && integerOf(field, request.requestId) &&
           pduFields.expect(0x02, field) && integerOf(field, ignored) &&
           pduFields.expect(0x02, field) && integerOf(field, ignored) &&
           pduFields.expect(0x30, list) && readBindings(list, request);
}

}  // namespace

ScriptedSnmpAgent::ScriptedSnmpAgent(Script script) : script_(std::move(script)) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        ::close(fd);
        return;
    }
    // The members are set before the thread starts because serve() reads socket_. On the earlier
    // returns socket_ stays -1, so running() is false and there is no thread to join.
    socket_ = fd;
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

ScriptedSnmpAgent::~ScriptedSnmpAgent() {
    stop_ = true;
    // The join comes before the close, so the thread never polls a descriptor that is already
    // closed.
    if (thread_.joinable())
        thread_.join();
    if (socket_ >= 0)
        ::close(socket_);
}

void ScriptedSnmpAgent::serve() {
    std::string buffer(65536, '\0');
    while (!stop_) {
        pollfd ready{socket_, POLLIN, 0};
        // The 20 ms limit lets the loop notice stop_ when no request arrives.
        if (::poll(&ready, 1, 20) <= 0)
            continue;
        sockaddr_in peer{};
        socklen_t peerSize = sizeof peer;
        const ssize_t got = ::recvfrom(socket_, buffer.data(), buffer.size(), 0,
                                       reinterpret_cast<sockaddr*>(&peer), &peerSize);
        if (got <= 0)
            continue;
        SnmpRequest request;
        if (!readRequest(buffer.substr(0, static_cast<size_t>(got)), request))
            continue;
        // Counted before the script runs, so requests left unanswered count too, and the count is
        // already up when a reply reaches the sender.
        ++requests_;
        const std::optional<std::string> reply = script_(request);
        if (reply)
            ::sendto(socket_, reply->data(), reply->size(), 0, reinterpret_cast<sockaddr*>(&peer),
                     peerSize);
    }
}

}  // namespace platform::testing
