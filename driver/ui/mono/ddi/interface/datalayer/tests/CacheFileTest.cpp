/*
 * Checks the cache file of a StringHash at the level of its bytes: where it lies, what a write
 * puts into it, and which files a read accepts or refuses. A file holds an eight-byte count, then
 * key and value texts each led by a 16-bit length, then a four-byte checksum, low bytes first
 * throughout. Some tests write a table and compare the stored bytes; others build the bytes by
 * hand, store them with a chosen time and read them back. The file's time has to equal the archive
 * time given to the read, so the fixture sets it after each write.
 */
#include "driver/ui/mono/ddi/interface/datalayer/CacheFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/foundation/Checksum.h"
#include "common/foundation/LocalStorage.h"
#include "common/foundation/StorageFileAccess.h"
#include "driver/ui/mono/ddi/interface/datalayer/StringHash.h"
#include "driver/ui/mono/ddi/interface/datalayer/tests/DataLayerMachine.h"

using namespace datalayer_test;

namespace {

using Bytes = std::vector<unsigned char>;

// The second lies well inside the minute, so one more or one less is still a valid time.
const DateTime kArchiveTime{2026, 3, 14, 9, 26, 53};

class CacheFileTest : public DataLayerMachine {
  protected:
    // A new object for each call, so a write and the read after it share nothing but the file on
    // disk.
    CacheFile file() { return CacheFile(module_, &lock_, printer_.get(), L"test\\table.dat"); }
    // The answer of the read is not looked at; a failed one shows up in the comparison of the
    // bytes.
    Bytes stored() {
        Bytes bytes;
        StorageFileAccess::readFile(file().path(), bytes);
        return bytes;
    }
    // The time is set after the bytes, since writing gives the file a new one. A failed ASSERT
    // here leaves this helper, not the calling test.
    void store(const Bytes& bytes, const DateTime& time = kArchiveTime) {
        ASSERT_TRUE(StorageFileAccess::writeFile(file().path(), bytes));
        ASSERT_TRUE(StorageFileAccess::setFileTime(file().path(), time));
    }
};

// Takes a copy and appends the sum low byte first: 0x11223344 becomes 44 33 22 11.
Bytes withChecksum(Bytes payload) {
    const uint32_t sum = Checksum::compute(payload.data(), payload.size());
    for (int i = 0; i < 4; ++i)
        payload.push_back(static_cast<unsigned char>(sum >> (8 * i)));
    return payload;
}

}  // namespace

TEST_F(CacheFileTest, LiesInTheDriversCommonFolder) {
    EXPECT_EQ(file().path(),
              LocalStorage::makeFolderPath(kDriverName, L"_common", true) + L"test\\table.dat");
    // Without a printer the driver name in the path is empty.
    EXPECT_EQ(CacheFile(module_, &lock_, nullptr, L"x.dat").path(),
              LocalStorage::makeFolderPath(L"", L"_common", true) + L"x.dat");
}

TEST_F(CacheFileTest, WritesCountEntriesAndChecksumExactly) {
    StringHash table(true);
    table.add(L"duplex", L"devmode");
    table.add(L"memory", L"registory");
    ASSERT_TRUE(file().writeTable(table, 4, kArchiveTime));
    // Lengths count 16-bit units with the closing NUL: "memory" is 7 and "registory" 10. The
    // entries take 16 + 22 and 16 + 18 bytes, which with the count makes 80, and 84 with the
    // checksum.
    const Bytes expected = withChecksum({
        2,  0, 0,   0, 0,   0,   0,   0,                                          // count
        7,  0, 'm', 0, 'e', 0,   'm', 0,   'o', 0,   'r', 0,   'y', 0,   0,   0,  // newest first
        10, 0, 'r', 0, 'e', 0,   'g', 0,   'i', 0,   's', 0,   't', 0,   'o', 0,   'r', 0, 'y',
        0,  0, 0,   7, 0,   'd', 0,   'u', 0,   'p', 0,   'l', 0,   'e', 0,   'x', 0,   0, 0,
        8,  0, 'd', 0, 'e', 0,   'v', 0,   'm', 0,   'o', 0,   'd', 0,   'e', 0,   0,   0,
    });
    EXPECT_EQ(stored(), expected);
    EXPECT_EQ(StorageFileAccess::getFileTimeOf(file().path()), kArchiveTime);

    StringHash back(true);
    ASSERT_TRUE(file().readTable(back, kArchiveTime));
    EXPECT_STREQ(back.find(L"duplex"), L"devmode");
    EXPECT_STREQ(back.find(L"memory"), L"registory");
    // Read in file order, so the list is reversed once more.
    EXPECT_STREQ(back.begin()->key, L"duplex");
    // Refused for the missing list, not for being empty: the walk that writes the entries needs
    // the list, and an empty table that keeps one is written in the next test.
    EXPECT_FALSE(file().writeTable(StringHash(false), 16, kArchiveTime));
}

TEST_F(CacheFileTest, AnEmptyTableIsACountAndAChecksum) {
    ASSERT_TRUE(file().writeTable(StringHash(true), 0, kArchiveTime));
    EXPECT_EQ(stored(), withChecksum(Bytes(8, 0)));
    StringHash back(true);
    // True means that the file was accepted, not that it held a key.
    EXPECT_TRUE(file().readTable(back, kArchiveTime));
    EXPECT_EQ(back.count(), 0u);
}

TEST_F(CacheFileTest, StaleDamagedOrShortFilesAreNotRead) {
    StringHash table(true);
    table.add(L"duplex", L"devmode");
    ASSERT_TRUE(file().writeTable(table, 64, kArchiveTime));
    const Bytes good = stored();
    Bytes changed = good;
    // Byte 12 is the low byte of the key's second letter: 8 for the count, 2 for the length, 2 for
    // 'd'. "duplex" becomes "dtplex", still well formed, so the checksum alone can give it away.
    changed[12] ^= 1;
    DateTime secondLater = kArchiveTime;
    ++secondLater.second;
    DateTime secondEarlier = kArchiveTime;
    --secondEarlier.second;
    // A file newer than the archive is refused like an older one. The "checksum of nothing" has a
    // matching sum but lacks the eight-byte count.
    const struct {
        const char* what;
        Bytes bytes;
        DateTime time;
    } cases[] = {
        {"one second newer", good, secondLater},
        {"one second older", good, secondEarlier},
        {"one byte changed", changed, kArchiveTime},
        {"checksum of nothing", withChecksum({}), kArchiveTime},
        {"shorter than a checksum", Bytes{1, 2, 3}, kArchiveTime},
    };
    for (const auto& c : cases) {
        store(c.bytes, c.time);
        StringHash back(true);
        EXPECT_FALSE(file().readTable(back, kArchiveTime)) << c.what;
        // A refused file must not leave some of its entries behind in the table.
        EXPECT_EQ(back.count(), 0u) << c.what;
    }
    StorageFileAccess::remove(file().path());
    StringHash back(true);
    EXPECT_FALSE(file().readTable(back, kArchiveTime));
}

TEST_F(CacheFileTest, EntriesCutOffByTheEndAreLeftOut) {
    // The count claims three entries; the second one's value runs past the data.
    const Bytes file = withChecksum({3, 0,   0, 0, 0, 0, 0, 0,   2, 0, 'a', 0, 0, 0,   2,
                                     0, '1', 0, 0, 0, 2, 0, 'b', 0, 0, 0,   9, 0, '2', 0});
    // The second value claims 9 units, 18 bytes, where 2 are left before the checksum. Its key "b"
    // is dropped with it, while the first entry stays and the read still answers true.
    store(file);
    StringHash back(true);
    EXPECT_TRUE(this->file().readTable(back, kArchiveTime));
    EXPECT_EQ(back.count(), 1u);
    EXPECT_STREQ(back.find(L"a"), L"1");
    EXPECT_EQ(back.find(L"b"), nullptr);
}

TEST_F(CacheFileTest, TextsAreReadUpToTheirNulWithSurrogatePairsJoined) {
    // 300 is 0x012C, so this length needs its high byte too, and the text is longer than the
    // table's first text block.
    const std::wstring longText(300, L'w');
    // A pair is joined as 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which takes a wchar_t wider
    // than 16 bits; a half without its partner is kept as it is. A text ends at its length or at
    // its first NUL, whichever comes first.
    const struct {
        std::vector<uint16_t> units;  // as the file holds them, after the count
        std::wstring text;
    } cases[] = {
        {{'a', 0}, L"a"},
        {{'n', 'o', 'n', 'u', 'l'}, L"nonul"},
        {{'c', 'u', 't', 0, 'x', 'y', 0}, L"cut"},
        {{}, L""},
        {{0}, L""},
        {{0xD83D, 0xDE00, '!', 0}, std::wstring(1, static_cast<wchar_t>(0x1F600)) + L"!"},
        {{'h', 0xD83D, 0}, std::wstring(L"h") + static_cast<wchar_t>(0xD83D)},
        {{0xDE00, 'l', 0}, std::wstring(1, static_cast<wchar_t>(0xDE00)) + L"l"},
        {{0x00E9, 0x65E5, 0}, L"\u00E9\u65E5"},
        {std::vector<uint16_t>(longText.begin(), longText.end()), longText},
    };
    Bytes payload(8, 0);
    // The ten cases fit in the lowest byte of the count; the other seven stay zero.
    payload[0] = static_cast<unsigned char>(std::size(cases));
    auto put = [&payload](const std::vector<uint16_t>& units) {
        payload.push_back(static_cast<unsigned char>(units.size() & 0xFF));
        payload.push_back(static_cast<unsigned char>(units.size() >> 8));
        for (uint16_t unit : units) {
            payload.push_back(static_cast<unsigned char>(unit & 0xFF));
            payload.push_back(static_cast<unsigned char>(unit >> 8));
        }
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each text once as a key (behind a marker) and once as its value.
        const std::wstring key = std::to_wstring(n++) + L"#";
        std::vector<uint16_t> keyUnits(key.begin(), key.end());
        keyUnits.insert(keyUnits.end(), c.units.begin(), c.units.end());
        put(keyUnits);
        put(c.units);
    }
    store(withChecksum(payload));
    StringHash back(true);
    ASSERT_TRUE(file().readTable(back, kArchiveTime));
    ASSERT_EQ(back.count(), std::size(cases));
    n = 0;
    for (const auto& c : cases) {
        // Built from the expected text, so a key that was cut or joined differently from its value
        // would not be found.
        const std::wstring key = std::to_wstring(n++) + L"#" + c.text;
        const wchar_t* value = back.find(key);
        ASSERT_NE(value, nullptr) << n;
        EXPECT_EQ(std::wstring(value), c.text) << n;
    }
}
