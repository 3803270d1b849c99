/*
 * Checks how values travel between DataAccessAdapter and the host's read and write callbacks, in
 * both directions. HostDataFake plays the host: it keeps the values by name and logs the calls, so
 * a test can inspect the stored bytes as well as the number and sizes of the requests. Numbers,
 * texts and raw bytes each have their own encoding on the host's side. The last test puts
 * SsdStream on top, which stores its compressed form through the same adapter.
 */
#include <windows.h>

#include "driver/capsdb/capsdb/DataAccessAdapter.h"

#include <gtest/gtest.h>

#include "driver/capsdb/capsdb/SsdStream.h"
#include "driver/capsdb/capsdb/tests/HostDataFake.h"
#include "platform/testing/Machine.h"

using Bytes = std::vector<BYTE>;

TEST(DataAccessAdapter, BinaryAskSizeThenRead) {
    HostDataFake host;
    host.values[L"CDB_SERIALIZEDPSD"] = {1, 2, 3};
    DataAccessAdapter access(host.block());
    Bytes out;
    ASSERT_TRUE(access.readBinary("CDB_SERIALIZEDPSD", out));
    EXPECT_EQ(out, (Bytes{1, 2, 3}));
    // The first call passes size 0 to learn the length, the second reads exactly the 3 bytes
    // reported.
    EXPECT_EQ(host.calls, (std::vector<std::wstring>{L"read:CDB_SERIALIZEDPSD:0",
                                                     L"read:CDB_SERIALIZEDPSD:3"}));
    // A missing value (size 0) leaves the vector as it was.
    Bytes kept = {9};
    EXPECT_FALSE(access.readBinary("missing", kept));
    EXPECT_EQ(kept, Bytes{9});

    char buffer[8] = {};
    EXPECT_EQ(access.readBuffer("CDB_SERIALIZEDPSD", buffer, sizeof(buffer)), 3u);
    // The answer is the number of bytes read. A buffer shorter than the value yields 0, the same
    // as a missing value, so the caller cannot tell the two apart.
    EXPECT_EQ(access.readBuffer("CDB_SERIALIZEDPSD", buffer, 2), 0u);
    EXPECT_EQ(access.readBuffer("missing", buffer, sizeof(buffer)), 0u);
}

TEST(DataAccessAdapter, NumbersAreFourLittleEndianBytes) {
    HostDataFake host;
    DataAccessAdapter access(host.block());
    ASSERT_TRUE(access.writeDword("count", 0x01020304u));
    EXPECT_EQ(host.values[L"count"], (Bytes{4, 3, 2, 1}));
    DWORD value = 0;
    ASSERT_TRUE(access.readDword("count", &value));
    EXPECT_EQ(value, 0x01020304u);
    // A null target is answered with false.
    EXPECT_FALSE(access.readDword("count", nullptr));
    EXPECT_FALSE(access.readDword("missing", &value));
}

TEST(DataAccessAdapter, TextsAreUtf16WithoutTerminator) {
    HostDataFake host;
    DataAccessAdapter access(host.block());
    ASSERT_TRUE(access.writeString(L"UI_Name", L"A\u00e9"));
    // Two characters give four bytes, low byte first, and no terminating zero is stored.
    EXPECT_EQ(host.values[L"UI_Name"], (Bytes{'A', 0, 0xE9, 0}));
    std::wstring text;
    ASSERT_TRUE(access.readString(L"UI_Name", &text));
    EXPECT_EQ(text, L"A\u00e9");

    ASSERT_TRUE(access.writeString(L"empty", L""));
    EXPECT_EQ(host.calls.back(), L"write:empty:0");
    // An empty text counts as present: it is stored with size 0 and reads back as true, whereas
    // readBinary treats size 0 as missing.
    ASSERT_TRUE(access.readString(L"empty", &text));
    EXPECT_EQ(text, L"");

    // 511 characters fit with the host's terminating zeros; a 600-character value does not
    // fit the 1024-byte buffer and reads as absent from a host that refuses short buffers.
    const std::wstring longest(511, L'x');
    // 511 characters are 1022 bytes, and the terminating zero brings them to exactly 1024.
    ASSERT_TRUE(access.writeString(L"l", longest));
    ASSERT_TRUE(access.readString(L"l", &text));
    EXPECT_EQ(text, longest);
    ASSERT_TRUE(access.writeString(L"l2", std::wstring(600, L'y')));
    text = L"keep";
    EXPECT_FALSE(access.readString(L"l2", &text));
    // A failed read leaves the caller's text untouched.
    EXPECT_EQ(text, L"keep");
    // A host that fills what fits: the text is cut at the buffer's 512 units.
    host.refuseShortBuffers = false;
    ASSERT_TRUE(access.readString(L"l2", &text));
    EXPECT_EQ(text, std::wstring(512, L'y'));
    EXPECT_FALSE(access.readString(L"l2", nullptr));
}

TEST(DataAccessAdapter, NarrowNamesUseTheAnsiCodePage) {
    // Set before the write, since the narrow name is converted through this code page: byte E9
    // becomes U+00E9 under 1252.
    platform::setMachineSetting(L"AnsiCodePage", L"1252");
    HostDataFake host;
    DataAccessAdapter access(host.block());
    ASSERT_TRUE(access.writeDword("caf\xE9", 1));
    EXPECT_EQ(host.values.count(L"caf\u00e9"), 1u);
}

TEST(DataAccessAdapter, MissingCallbacksAnswerFalseWithoutCalling) {
    HostDataFake host;
    // A block made with false offers no write callback, so the writes fail before anything reaches
    // the host.
    DataAccessAdapter readOnly(host.block(false));
    const BYTE data[1] = {1};
    EXPECT_FALSE(readOnly.writeBinary("a", data, 1));
    EXPECT_FALSE(readOnly.writeDword("a", 1));
    EXPECT_FALSE(readOnly.writeString(L"a", L"x"));
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(host.values.empty());

    // Without a host block, reads and writes alike answer false or 0.
    DataAccessAdapter none;
    Bytes out;
    DWORD value = 0;
    std::wstring text;
    EXPECT_FALSE(none.readBinary("a", out));
    EXPECT_EQ(none.readBuffer("a", &value, 4), 0u);
    EXPECT_FALSE(none.readDword("a", &value));
    EXPECT_FALSE(none.readString(L"a", &text));
    EXPECT_FALSE(none.writeDword("a", 1));

    DataAccessAdapter writable(host.block());
    // The write callback exists here; the null data pointer is what stops the call.
    EXPECT_FALSE(writable.writeBinary("a", nullptr, 1));
    EXPECT_TRUE(host.calls.empty());
}

TEST(DataAccessAdapter, StreamStoredAsHostValue) {
    HostDataFake host;
    DataAccessAdapter access(host.block());
    SsdStream w;
    w.writeString(L"pickone");
    w.writeInt(3);
    w.compressTo(access, "CDB_ACTIONPSD");
    ASSERT_EQ(host.values.count(L"CDB_ACTIONPSD"), 1u);
    // The host holds the same bytes that compressToVector gives, with no extra framing from the
    // adapter.
    EXPECT_EQ(host.values[L"CDB_ACTIONPSD"], w.compressToVector());

    SsdStream r;
    ASSERT_TRUE(r.uncompressFrom(access, "CDB_ACTIONPSD"));
    EXPECT_EQ(r.bytes(), w.bytes());

    // Nothing is written for an empty stream; missing or short values do not load.
    SsdStream().compressTo(access, "empty");
    EXPECT_EQ(host.values.count(L"empty"), 0u);
    // r still held the stream loaded above; a failed load empties it instead of keeping the old
    // content.
    EXPECT_FALSE(r.uncompressFrom(access, "missing"));
    EXPECT_TRUE(r.empty());
    host.values[L"short"] = {1, 0, 0, 0};
    EXPECT_FALSE(r.uncompressFrom(access, "short"));
    host.values[L"corrupt"] = {8, 0, 0, 0, 0x78, 0x9C, 1, 2, 3};
    EXPECT_FALSE(r.uncompressFrom(access, "corrupt"));
    // Reading on after a failed load gives 0 rather than leftovers.
    EXPECT_EQ(r.readSize(), 0u);

    // Read-only host: nothing written.
    HostDataFake ro;
    DataAccessAdapter roAccess(ro.block(false));
    w.compressTo(roAccess, "CDB_ACTIONPSD");
    EXPECT_TRUE(ro.values.empty());
}
