/*
 * Pins the byte layout of the model header and of the model list, and what reading does with
 * damaged data. Expected streams are put together by hand from small byte blocks, so a change in
 * layout fails even if writing and reading still agree. The two formats treat damage differently:
 * a cut header fails as a whole, while a cut list keeps the records read before the cut.
 */
#include <gtest/gtest.h>

#include <vector>

#include "driver/capsdb/capsdb/ModelSsdList.h"
#include "driver/capsdb/capsdb/SsdModelHeader.h"
#include "driver/capsdb/capsdb/SsdStream.h"

namespace {

using Bytes = std::vector<BYTE>;

// "x" as a stored text: length 4, 'x', NUL.
const Bytes kX = {4, 0, 0, 0, 'x', 0, 0, 0};
// The length counts bytes and includes the two-byte terminator, so an empty text has length 2, not
// 0.
const Bytes kEmpty = {2, 0, 0, 0, 0, 0};

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

}  // namespace

TEST(SsdModelHeader, BytesAndRoundTrip) {
    SsdModelHeader h;
    h.modelId = L"x";
    h.cloneIds = {L"", L"x"};
    h.documentEntry = L"x";
    h.checksum = 0x11223344;
    SsdStream w;
    h.write(w);
    // The leading 3 counts the model id together with the two clone ids. The checksum is stored
    // lowest byte first.
    EXPECT_EQ(w.bytes(), cat({{3, 0, 0, 0}, kX, kEmpty, kX, kX, {0x44, 0x33, 0x22, 0x11}}));

    SsdStream r;
    r.assign(w.bytes());
    SsdModelHeader back;
    ASSERT_TRUE(back.read(r));
    EXPECT_EQ(back.modelId, h.modelId);
    EXPECT_EQ(back.cloneIds, h.cloneIds);
    EXPECT_EQ(back.documentEntry, h.documentEntry);
    EXPECT_EQ(back.checksum, h.checksum);
    EXPECT_TRUE(r.atEnd());
}

TEST(SsdModelHeader, TruncatedOrImpossibleHeadersFail) {
    SsdModelHeader h;
    h.modelId = L"model";
    h.cloneIds = {L"clone"};
    h.documentEntry = L"m.psd";
    SsdStream w;
    h.write(w);
    const Bytes full = w.bytes();
    // Tries every length short of the full header, so a cut inside any field, or exactly between
    // two fields, must be noticed.
    for (size_t n = 0; n < full.size(); ++n) {
        SsdStream r;
        r.assign(Bytes(full.begin(), full.begin() + n));
        SsdModelHeader back;
        EXPECT_FALSE(back.read(r)) << n;
        EXPECT_LE(r.position(), r.readSize());
    }
    // A count of 0 is impossible because the model id is itself counted. The second block claims
    // 0x7FFFFFFF ids but holds a single empty one.
    const Bytes impossible[] = {{0, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0x7F, 2, 0, 0, 0, 0, 0}};
    for (const Bytes& b : impossible) {
        SsdStream r;
        r.assign(b);
        SsdModelHeader back;
        EXPECT_FALSE(back.read(r));
        EXPECT_TRUE(back.cloneIds.empty());
    }
}

TEST(ModelSsdList, BytesAndBlockRoundTrip) {
    const std::vector<ModelSsdRecord> records = {{L"x", L"x", L"", 1}, {L"x", L"x", L"x", -2}};
    SsdStream w;
    ModelSsdList::write(w, records);
    // The last field is a signed 32-bit number, so -2 is stored as FE FF FF FF.
    EXPECT_EQ(
        w.bytes(),
        cat({{2, 0, 0, 0}, kX, kX, kEmpty, {1, 0, 0, 0}, kX, kX, kX, {0xFE, 0xFF, 0xFF, 0xFF}}));
    EXPECT_EQ(ModelSsdList::fromBlock(ModelSsdList::toBlock(records)), records);
}

TEST(ModelSsdList, BadListsGiveWhatTheyHold) {
    EXPECT_TRUE(ModelSsdList::fromBlock({}).empty());
    EXPECT_TRUE(ModelSsdList::fromBlock({1, 0, 0, 0, 9}).empty());
    EXPECT_TRUE(ModelSsdList::fromBlock(ModelSsdList::toBlock({})).empty());

    // A count larger than the data: the records present are read, nothing past them.
    SsdStream w;
    ModelSsdList::write(w, {{L"a", L"a.psd", L"a.ssd", 5}, {L"b", L"b.psd", L"", 6}});
    Bytes bytes = w.bytes();
    // The count was 2; with the low two bytes set it becomes 65535, far more than the two records
    // present.
    bytes[0] = 0xFF;
    bytes[1] = 0xFF;
    SsdStream r;
    r.assign(bytes);
    EXPECT_EQ(ModelSsdList::read(r), (std::vector<ModelSsdRecord>{{L"a", L"a.psd", L"a.ssd", 5},
                                                                  {L"b", L"b.psd", L"", 6}}));
    EXPECT_TRUE(r.atEnd());
    bytes[3] = 0x80;  // a negative count reads nothing
    r.assign(bytes);
    EXPECT_TRUE(ModelSsdList::read(r).empty());

    // A list cut inside its second record keeps the first.
    SsdStream two;
    ModelSsdList::write(two, {{L"a", L"a.psd", L"", 5}, {L"b", L"b.psd", L"", 6}});
    // Removes two bytes of the second record's closing four-byte number, so that record is
    // incomplete although all its texts are there.
    Bytes cut(two.bytes().begin(), two.bytes().end() - 2);
    SsdStream r2;
    r2.assign(cut);
    std::vector<ModelSsdRecord> got = ModelSsdList::read(r2);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].modelId, L"a");
}
