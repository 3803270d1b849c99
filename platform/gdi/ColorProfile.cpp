// The destination profile the engine hands a driver that does its own colour matching: an ICC
// version 2 display profile of sRGB (D50-adapted primaries, gamma 2.2 curves), written here
// byte by byte in the ICC layout (big-endian).
#include "platform/gdi/ColorProfile.h"

#include <cmath>
#include <cstring>
#include <string>

namespace platform::gdi {

namespace {

// Writes the highest byte first, whatever the byte order of the machine: 0x02100000 goes out as 02
// 10 00 00.
void be32(std::vector<BYTE>& b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8)
        b.push_back(static_cast<BYTE>(v >> s));
}

void be16(std::vector<BYTE>& b, uint16_t v) {
    b.push_back(static_cast<BYTE>(v >> 8));
    b.push_back(static_cast<BYTE>(v));
}

// Copies exactly four characters and no terminator, so shorter names need trailing spaces, as in
// "XYZ ".
void sig(std::vector<BYTE>& b, const char* s) {
    b.insert(b.end(), s, s + 4);
}

// Signed 16.16 fixed point: 0.9642 * 65536 rounds to 63190, or 0x0000F6D6. Going through int32_t
// keeps a negative value in two's complement.
void s15(std::vector<BYTE>& b, double v) {
    be32(b, static_cast<uint32_t>(static_cast<int32_t>(std::lround(v * 65536.0))));
}

std::vector<BYTE> xyzTag(double x, double y, double z) {
    std::vector<BYTE> t;
    sig(t, "XYZ ");
    be32(t, 0);
    s15(t, x);
    s15(t, y);
    s15(t, z);
    return t;
}

// A curve with a count of 1 holds a single gamma in 8.8 fixed point instead of a table: 2.2 * 256
// rounds to 563, or 0x0233.
std::vector<BYTE> gammaTag(double gamma) {
    std::vector<BYTE> t;
    sig(t, "curv");
    be32(t, 0);
    be32(t, 1);
    be16(t, static_cast<uint16_t>(std::lround(gamma * 256.0)));
    return t;
}

std::vector<BYTE> descTag(const std::string& text) {
    std::vector<BYTE> t;
    sig(t, "desc");
    be32(t, 0);
    // The length counts the terminating zero, so "sRGB" is stored as 5.
    be32(t, static_cast<uint32_t>(text.size() + 1));
    t.insert(t.end(), text.begin(), text.end());
    t.push_back(0);
    be32(t, 0);  // Unicode language
    be32(t, 0);  // Unicode count
    be16(t, 0);  // ScriptCode code
    t.push_back(0);
    // The ScriptCode text has a fixed 67-byte field, which must be there even when its length is
    // 0.
    t.insert(t.end(), 67, 0);
    return t;
}

std::vector<BYTE> textTag(const std::string& text) {
    std::vector<BYTE> t;
    sig(t, "text");
    be32(t, 0);
    t.insert(t.end(), text.begin(), text.end());
    t.push_back(0);
    return t;
}

}  // namespace

// Built on the first call and kept for the life of the program, so the reference stays valid.
const std::vector<BYTE>& srgbProfile() {
    static const std::vector<BYTE> profile = [] {
        struct Tag {
            const char* sig;
            std::vector<BYTE> data;
        };
        std::vector<Tag> tags = {
            {"desc", descTag("sRGB")},
            {"cprt", textTag("No copyright, use freely")},
            {"wtpt", xyzTag(0.9642, 1.0, 0.8249)},
            {"rXYZ", xyzTag(0.4361, 0.2225, 0.0139)},
            {"gXYZ", xyzTag(0.3851, 0.7169, 0.0971)},
            {"bXYZ", xyzTag(0.1431, 0.0606, 0.7141)},
            {"rTRC", gammaTag(2.2)},
            {"gTRC", gammaTag(2.2)},
            {"bTRC", gammaTag(2.2)},
        };
        std::vector<BYTE> tagTable;
        be32(tagTable, static_cast<uint32_t>(tags.size()));
        // Tag data starts after the header, the tag count and 12 bytes per tag: 128 + 4 + 12 * 9 =
        // 240.
        size_t at = 128 + 4 + 12 * tags.size();
        std::vector<BYTE> data;
        for (const Tag& t : tags) {
            // Each tag starts on a multiple of 4. The 95 bytes of "desc" at 240 end at 335, so
            // "cprt" starts at 336; the table keeps the unpadded size.
            while ((at + data.size()) % 4)
                data.push_back(0);
            sig(tagTable, t.sig);
            be32(tagTable, static_cast<uint32_t>(at + data.size()));
            be32(tagTable, static_cast<uint32_t>(t.data.size()));
            data.insert(data.end(), t.data.begin(), t.data.end());
        }
        while (data.size() % 4)
            data.push_back(0);
        std::vector<BYTE> h;
        // The header opens with the size of the whole profile, so the table and data have to be
        // finished before it.
        be32(h, static_cast<uint32_t>(128 + tagTable.size() + data.size()));
        be32(h, 0);           // preferred CMM
        be32(h, 0x02100000);  // version 2.1
        sig(h, "mntr");
        sig(h, "RGB ");
        sig(h, "XYZ ");
        for (uint16_t v : {2000, 1, 1, 0, 0, 0})
            be16(h, v);
        sig(h, "acsp");
        h.resize(64, 0);  // platform, flags, manufacturer, model, attributes
        be32(h, 0);       // perceptual intent
        s15(h, 0.9642);
        s15(h, 1.0);
        s15(h, 0.8249);
        // The offsets in the tag table count on a header of exactly 128 bytes; fields added above
        // must stay within it.
        h.resize(128, 0);
        h.insert(h.end(), tagTable.begin(), tagTable.end());
        h.insert(h.end(), data.begin(), data.end());
        return h;
    }();
    return profile;
}

}  // namespace platform::gdi
