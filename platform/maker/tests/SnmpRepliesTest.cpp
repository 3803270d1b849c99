// The device-communication library's SNMP client against replies no real agent sends: each
// request fails in its own time rather than answering what the agent did not say.
#include <gtest/gtest.h>

#include <MakerDeviceLibraries.h>

#include <chrono>
#include <string>
#include <vector>

#include "common/foundation/ProcCast.h"
#include "platform/testing/DeviceLibraries.h"
#include "platform/testing/ScriptedSnmpAgent.h"

using platform::testing::ScriptedSnmpAgent;
using platform::testing::SnmpOid;
using platform::testing::SnmpRequest;
namespace ber = platform::testing::ber;

namespace {

const SnmpOid kSysName = {1, 3, 6, 1, 2, 1, 1, 5, 0};
const SnmpOid kSysDescr = {1, 3, 6, 1, 2, 1, 1, 1, 0};
const SnmpOid kColorants = {1, 3, 6, 1, 2, 1, 43, 10, 2, 1, 6, 1, 1};
// This name stops at the column and leaves out the last row number, which row() appends. Asking
// for what follows it therefore leads to the first row.
const SnmpOid kInterpreters = {1, 3, 6, 1, 2, 1, 43, 15, 1, 1, 5, 1};

// Works on a copy, so the shared column constants stay unchanged.
SnmpOid row(const SnmpOid& column, uint32_t index) {
    SnmpOid name = column;
    name.push_back(index);
    return name;
}

// Binds each asked name to the value.
std::string answer(const SnmpRequest& request, const std::string& value) {
    std::vector<std::pair<SnmpOid, std::string>> bindings;
    for (const SnmpOid& name : request.names)
        bindings.emplace_back(name, value);
    // The two zeros are the error status and error index of a successful reply.
    return ber::response(request, 0, 0, bindings);
}

// Each test scripts an agent on the local machine, writes a scenario that points the printer at
// its port, and then sends requests through the library's exported functions. The helpers wrap one
// exchange each: set up the communication, request, end it. useAgent() has to run before them, as
// the library calls pass an address but no port.
class SnmpRepliesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        module_ = LoadLibraryW(platform::testing::builtDeviceLibrary("tonvexcb.dll").c_str());
        ASSERT_NE(module_, nullptr);
        ASSERT_TRUE(get<MIBLoadModule_t>("MIBLoadModule")(&mib_));
    }
    // TearDown also runs after a failed assertion in SetUp, hence the two checks. The MIB module
    // is unloaded first, while the library that holds its unload function is still in memory.
    void TearDown() override {
        if (mib_)
            get<MIBUnloadModule_t>("MIBUnloadModule")(mib_);
        if (module_)
            FreeLibrary(module_);
    }
    template <typename F>
    F get(const char* name) const {
        return procCast<F>(GetProcAddress(module_, name));
    }

    // The printer at 127.0.0.1 with the agent's port; 200 ms a request, no retry.
    void useAgent(const ScriptedSnmpAgent& agent, const std::string& version = "") {
        ASSERT_TRUE(agent.running());
        // The version argument is a piece of JSON with its own leading comma, such as , "version":
        // "1", placed directly after the retries value. An empty one leaves the version unstated.
        scenario_.write(R"({"snmp": {"timeoutMs": 200, "retries": 0)" + version +
                        R"(}, "printers": [{"name": "QIVS 4536", "address": "127.0.0.1",
            "snmpPort": )" +
                        std::to_string(agent.port()) +
                        R"(, "device": {"modelName": "QIVS 4536"}}]})");
    }
    bool setup(const SnmpOid& oid) {
        // Builds the dotted form with a leading dot, so {1, 3, 6} becomes ".1.3.6".
        std::string text;
        for (uint32_t arc : oid)
            text += "." + std::to_string(arc);
        return get<MIBSetupCommunication_t>("MIBSetupCommunication")(mib_, "127.0.0.1", "public",
                                                                     text.c_str(), 0, 0);
    }
    bool text(const SnmpOid& oid, std::string& out) {
        std::vector<char> buffer(256, '\0');
        // 0xA0 is the SNMP tag of a GET request. If the setup fails, no request is sent, and the
        // zeroed buffer gives an empty text.
        const bool ok = setup(oid) && get<MIBRequestValue_t>("MIBRequestValue")(
                                          mib_, 0xA0, buffer.data(), 256, 0);
        get<MIBEndCommunication_t>("MIBEndCommunication")(mib_);
        out = buffer.data();
        return ok;
    }
    bool number(const SnmpOid& oid, DWORD& out) {
        const bool ok =
            setup(oid) && get<MIBRequestdwValue_t>("MIBRequestdwValue")(mib_, 0xA0, &out, 0);
        // The communication is ended on failure too, so the next request on the same handle starts
        // afresh.
        get<MIBEndCommunication_t>("MIBEndCommunication")(mib_);
        return ok;
    }
    // A count of 0 can mean a failed setup, a failed walk or an empty column; the caller cannot
    // tell them apart.
    DWORD walkCount(const SnmpOid& oid, DWORD perRequest, DWORD requests) {
        DWORD count = 0;
        if (setup(oid))
            count = get<GetValueNum_t>("GetValueNum")(mib_, perRequest, requests);
        get<MIBEndCommunication_t>("MIBEndCommunication")(mib_);
        return count;
    }

    HMODULE module_ = nullptr;
    HANDLE mib_ = nullptr;
    platform::testing::MakerScenario scenario_;
};

TEST_F(SnmpRepliesTest, AReplyNamingAnotherObjectIsNoAnswer) {
    ScriptedSnmpAgent agent([](const SnmpRequest& request) -> std::optional<std::string> {
        // The reply is well formed and belongs to the request; just the object name is wrong, so
        // the client has to compare names to refuse it.
        return ber::response(request, 0, 0, {{kSysDescr, ber::octets("QIVS 4536")}});
    });
    useAgent(agent);
    std::string name;
    EXPECT_FALSE(text(kSysName, name)) << name;
    // Nor is a reply with more values than were asked.
    ScriptedSnmpAgent twice([](const SnmpRequest& request) -> std::optional<std::string> {
        return ber::response(request, 0, 0,
                             {{kSysName, ber::octets("A")}, {kSysName, ber::octets("B")}});
    });
    useAgent(twice);
    EXPECT_FALSE(text(kSysName, name)) << name;
}

// A GETNEXT answer must name an object after the one asked, or the same one at the end of
// the agent's objects (an empty slot).
TEST_F(SnmpRepliesTest, AGetNextAnswerFollowsTheNameAsked) {
    struct Case {
        const char* kind;
        SnmpOid named;
        std::string value;
        bool taken;
    };
    // Names are compared arc by arc. Row 1 extends the column asked and so comes after it, while
    // kSysName comes before it, because 1 is less than 43 at the seventh arc. The same name is
    // taken only with the value tag 0x82, which marks the end of the agent's objects; with a real
    // value it would make a walk loop.
    const Case cases[] = {
        {"next", row(kInterpreters, 1), ber::octets("PCL XL"), true},
        {"end of objects", kInterpreters, ber::tlv(0x82, ""), true},
        {"the same", kInterpreters, ber::octets("PCL XL"), false},
        {"before", kSysName, ber::octets("PCL XL"), false},
    };
    for (const Case& c : cases) {
        ScriptedSnmpAgent agent([&](const SnmpRequest& request) -> std::optional<std::string> {
            return ber::response(request, 0, 0, {{c.named, c.value}});
        });
        useAgent(agent);
        HANDLE session =
            get<QSnmpCreateSession_t>("QSnmpCreateSession")("127.0.0.1", "public", 0, 0);
        ASSERT_NE(session, nullptr) << c.kind;
        const std::string asked = ".1.3.6.1.2.1.43.15.1.1.5.1";
        const char* oids[] = {asked.c_str()};
        std::vector<char> value(64, 'x');
        char* values[] = {value.data()};
        DWORD returned = 0;
        // 0xA1 is the GETNEXT tag; one name is asked, with room for 64 characters.
        EXPECT_EQ(get<QSnmpRequestszValue_t>("QSnmpRequestszValue")(session, 0xA1, oids, 1, values,
                                                                    64, 1, &returned, 0, 0),
                  c.taken)
            << c.kind;
        get<QSnmpCloseSession_t>("QSnmpCloseSession")(session);
    }
}

TEST_F(SnmpRepliesTest, AnIntegerBeyondThirtyTwoBitsIsRefused) {
    struct Case {
        std::string content;
        bool taken;
        DWORD value;
    };
    // The limit is on the length of the content, not on the number it stands for: five bytes are
    // refused even for 00 00 00 00 04, which is just 4. Four bytes of FF are -1 and arrive as
    // 0xFFFFFFFF. The explicit lengths keep the zero bytes, at which a plain C string would end.
    const Case cases[] = {
        {std::string("\x04", 1), true, 4},
        {std::string("\x7F\xFF\xFF\xFF", 4), true, 0x7FFFFFFF},
        {std::string("\xFF\xFF\xFF\xFF", 4), true, 0xFFFFFFFF},  // -1
        {std::string("\x01\x00\x00\x00\x04", 5), false, 0},
        {std::string("\x00\xFF\xFF\xFF\xFF", 5), false, 0},
        {std::string("\x00\x00\x00\x00\x04", 5), false, 0},
    };
    for (const Case& c : cases) {
        ScriptedSnmpAgent agent([&](const SnmpRequest& request) -> std::optional<std::string> {
            return answer(request, ber::integerBytes(c.content));
        });
        useAgent(agent);
        // 7 is none of the expected values, so finding it afterwards shows that a refused reply
        // left the output untouched.
        DWORD value = 7;
        EXPECT_EQ(number(kColorants, value), c.taken) << c.content.size() << " bytes";
        EXPECT_EQ(value, c.taken ? c.value : 7u) << c.content.size() << " bytes";
    }
}

// A walk whose second request gets no answer did not read the column: it counts nothing.
TEST_F(SnmpRepliesTest, AWalkWithAFailedLaterRequestFails) {
    ScriptedSnmpAgent agent([](const SnmpRequest& request) -> std::optional<std::string> {
        const SnmpOid& asked = request.names.at(0);
        // Only the request for the column itself is answered. The follow-up asks for what comes
        // after row 1 and meets silence.
        if (asked != kInterpreters)
            return std::nullopt;
        return ber::response(request, 0, 0, {{row(kInterpreters, 1), ber::octets("PCL XL")}});
    });
    useAgent(agent);
    // One value a request and at most five requests: the first brings row 1, the second times out.
    // The row already read must not be reported as a count of 1.
    EXPECT_EQ(walkCount(kInterpreters, 1, 5), 0u);
    // Two requests show that the walk stopped at the failure, with no retry and no third request.
    EXPECT_EQ(agent.requests(), 2);
}

// Over version 1 an agent ends its objects with the error noSuchName: that ends the walk.
TEST_F(SnmpRepliesTest, NoSuchNameEndsAVersionOneWalk) {
    ScriptedSnmpAgent agent([](const SnmpRequest& request) -> std::optional<std::string> {
        const SnmpOid& asked = request.names.at(0);
        if (asked == kInterpreters)
            return ber::response(request, 0, 0, {{row(kInterpreters, 1), ber::octets("PCL XL")}});
        if (asked == row(kInterpreters, 1))
            return ber::response(request, 0, 0, {{row(kInterpreters, 2), ber::octets("PDF")}});
        // Error status 2 is noSuchName, and index 1 points at the first name asked. The name comes
        // back with a null value (tag 0x05).
        return ber::response(request, 2, 1, {{asked, ber::tlv(0x05, "")}});
    });
    useAgent(agent, R"(, "version": "1")");
    // The column leads to row 1, row 1 to row 2, and row 2 to the error. Both rows count, unlike
    // in a walk that breaks off in silence.
    EXPECT_EQ(walkCount(kInterpreters, 10, 5), 2u);
}

// Bytes that are no reply, a reply cut short, an error status and silence: each request fails
// within its 200 ms.
TEST_F(SnmpRepliesTest, BrokenRepliesFailWithinTheTimeout) {
    const std::vector<std::pair<const char*, ScriptedSnmpAgent::Script>> agents = {
        {"malformed",
         [](const SnmpRequest&) -> std::optional<std::string> {
             // The header promises three bytes of content, but just two follow. The explicit
             // length of 4 states how many bytes are sent.
             return std::string("\x30\x03\x02\x01", 4);
         }},
        {"truncated",
         [](const SnmpRequest& request) -> std::optional<std::string> {
             const std::string whole = answer(request, ber::octets("QIVS 4536"));
             // The length fields still describe the whole reply, so the missing three bytes show
             // up only when they are checked against what arrived.
             return whole.substr(0, whole.size() - 3);
         }},
        {"error status",
         [](const SnmpRequest& request) -> std::optional<std::string> {
             // The reply carries a usable name and value besides error status 5, so the client
             // must look at the status before taking the value.
             return ber::response(request, 5, 1, {{kSysName, ber::octets("QIVS 4536")}});
         }},
        {"silent", [](const SnmpRequest&) -> std::optional<std::string> { return std::nullopt; }},
    };
    for (const auto& [kind, script] : agents) {
        ScriptedSnmpAgent agent(script);
        useAgent(agent);
        const auto start = std::chrono::steady_clock::now();
        std::string name;
        EXPECT_FALSE(text(kSysName, name)) << kind;
        // The bound is far above the single 200 ms attempt to allow for a slow machine, yet it
        // still catches a client that hangs.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500))
            << kind;
        // Shows that the request did reach the agent, so the failure comes from the reply and not
        // from a request that was never sent.
        EXPECT_GE(agent.requests(), 1) << kind;
    }
}

}  // namespace
