// Expansion of "SZDD" files: exact streams written by hand from the format, round trips through
// the tests' compressor, plain files, and compressed files cut short or lying about their size.
#include <gtest/gtest.h>

#include <lzexpand.h>

#include <random>
#include <string>

#include <windows.h>

#include "platform/testing/Machine.h"
#include "platform/testing/Szdd.h"
#include "platform/testing/TempRoot.h"

namespace {

constexpr char kSource[] = "C:\\Temp\\source.dl_";
constexpr char kTarget[] = "C:\\Temp\\target.dll";

// Widens each byte to one character, which is enough for the ASCII paths used here, and gives the
// host's path for the same file.
std::string hostOf(const char* path) {
    return platform::hostPath(std::wstring(path, path + std::char_traits<char>::length(path)));
}

// Builds the 14 bytes before the data: 8 of signature, the method 'A', the last letter of the
// original name, and the expanded size with its lowest byte first, so 9 becomes 09 00 00 00.
std::string header(uint32_t size) {
    std::string bytes("SZDD\x88\xF0\x27\x33", 8);
    bytes += 'A';
    bytes += 'l';
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>((size >> (8 * i)) & 0xFF);
    return bytes;
}

// The result of LZCopy from a source file of these bytes, and the target's bytes.
LONG expandFile(const std::string& bytes, std::string& expanded) {
    platform::testing::writeFile(hostOf(kSource), bytes);
    OFSTRUCT of{};
    const INT source = LZOpenFileA(const_cast<LPSTR>(kSource), &of, OF_READ);
    // OF_CREATE empties a target left by an earlier case, so old bytes cannot pass for this
    // result.
    const INT target = LZOpenFileA(const_cast<LPSTR>(kTarget), &of, OF_CREATE);
    EXPECT_GE(source, 0);
    EXPECT_GE(target, 0);
    const LONG result = LZCopy(source, target);
    // Both handles are closed before the target is read back from the host.
    LZClose(source);
    LZClose(target);
    expanded = platform::testing::readFile(hostOf(kTarget));
    return result;
}

TEST(LzExpand, HandWrittenStreams) {
    // A flag byte governs the next eight items from its lowest bit up: 1 is a literal, 0 a
    // two-byte match. 0x07 therefore means three literals and then a match. In the match F0 F3 the
    // position is 0xFF0, from the first byte and the high half of the second, and the length is
    // the low half plus 3, here 6.
    struct Case {
        const char* name;
        // Lengths are passed explicitly because the streams contain NUL bytes. The literals are
        // split after the flag byte, since a hex escape would otherwise swallow following letters
        // such as a, b and c.
        std::string bytes;
        std::string expanded;
    } cases[] = {
        {"literals only",
         header(3) + std::string("\x07"
                                 "abc",
                                 4),
         "abc"},
        // Position 0 of the window is one of its initial spaces.
        {"match in the initial window", header(3) + std::string("\x00\x00\x00", 3), "   "},
        // "ABC" written from 4080 (0xFF0), then 6 bytes copied from there over themselves.
        {"overlapping match",
         header(9) + std::string("\x07"
                                 "ABC\xF0\xF3",
                                 6),
         "ABCABCABC"},
        {"stated size ends the stream",
         header(2) + std::string("\xFF"
                                 "abcdefgh",
                                 9),
         "ab"},
        {"empty file", header(0), ""},
    };
    for (const Case& c : cases) {
        std::string expanded;
        EXPECT_EQ(expandFile(c.bytes, expanded), static_cast<LONG>(c.expanded.size())) << c.name;
        EXPECT_EQ(expanded, c.expanded) << c.name;
    }
}

TEST(LzExpand, CompressorWritesTheFormat) {
    // Expects the same bytes as the hand-written overlapping match, so the compressor is tied to
    // the format and not only to the expander it is paired with below.
    const std::string compressed = platform::testing::szddCompress("ABCABCABC", 'l');
    EXPECT_EQ(compressed, header(9) + std::string("\x07"
                                                  "ABC\xF0\xF3",
                                                  6));
}

TEST(LzExpand, RoundTrips) {
    // The fixed seed gives the same noise on every run.
    std::mt19937 random(7);
    std::string noise(20000, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    // The lines repeat every 37, or 841 bytes, so an earlier copy lies well within the 4096
    // positions a match can name.
    std::string text;
    for (int i = 0; i < 800; ++i)
        text += "[QIVS_DRIVER] line " + std::to_string(i % 37) + "\r\n";
    // The run of one letter leads to matches that overlap themselves, noise leaves little to
    // match, and the joined input moves between both kinds of data.
    const std::string inputs[] = {"",    "x",  std::string(10000, 'a'),
                                  noise, text, text + noise + text};
    for (const std::string& input : inputs) {
        std::string expanded;
        EXPECT_EQ(expandFile(platform::testing::szddCompress(input, 'l'), expanded),
                  static_cast<LONG>(input.size()))
            << "input of " << input.size() << " bytes";
        // Compared as a bool so that a failure does not print thousands of bytes.
        EXPECT_TRUE(expanded == input) << "input of " << input.size() << " bytes";
    }
}

TEST(LzExpand, PlainFileIsCopied) {
    std::string expanded;
    // Without the signature the bytes pass through unchanged, and the result is their count.
    EXPECT_EQ(expandFile("MZ plain module bytes", expanded), 21);
    EXPECT_EQ(expanded, "MZ plain module bytes");
}

// Every cut of a compressed file fails (a cut header is a plain file and copies as such);
// none succeeds with fewer bytes than stated.
TEST(LzExpand, TruncationsSwept) {
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "tonvexcd.dll," + std::to_string(i);
    const std::string compressed = platform::testing::szddCompress(text, 'l');
    // The full length is left out, because the whole file expands successfully.
    for (size_t cut = 0; cut < compressed.size(); ++cut) {
        std::string expanded;
        const LONG result = expandFile(compressed.substr(0, cut), expanded);
        // Up to 13 bytes the header is incomplete, so the result is the cut itself. From 14 on the
        // header states a size that the remaining data cannot fill.
        if (cut < 14) {
            EXPECT_EQ(result, static_cast<LONG>(cut)) << "cut at " << cut;
        } else {
            EXPECT_LT(result, 0) << "cut at " << cut;
            // A failed expansion leaves no partial output in the target.
            EXPECT_TRUE(expanded.empty()) << "cut at " << cut;
        }
    }
}

TEST(LzExpand, StatedSizeIsCheckedFirst) {
    // The first stream holds a single match of at most 15 + 3 = 18 bytes against a stated million.
    // The last one is complete apart from its method 'B', so nothing else can make it fail.
    const struct {
        const char* name;
        std::string bytes;
        LONG result;
    } cases[] = {
        {"more than the data can give", header(1000000) + std::string("\x00\x00\x0F", 3),
         LZERROR_BADVALUE},
        {"beyond any file", header(0xFFFFFFFF) + std::string(1000, '\0'), LZERROR_BADVALUE},
        {"unknown method",
         std::string("SZDD\x88\xF0\x27\x33"
                     "Bl\x01\x00\x00\x00"
                     "\xFF"
                     "a",
                     16),
         LZERROR_UNKNOWNALG},
    };
    for (const auto& c : cases) {
        std::string expanded;
        EXPECT_EQ(expandFile(c.bytes, expanded), c.result) << c.name;
        EXPECT_TRUE(expanded.empty()) << c.name;
    }
}

TEST(LzExpand, HandlesAndMissingFiles) {
    OFSTRUCT of{};
    EXPECT_EQ(LZOpenFileA(const_cast<LPSTR>("C:\\Temp\\none.dl_"), &of, OF_READ),
              LZERROR_BADINHANDLE);
    EXPECT_NE(of.nErrCode, 0);
    platform::testing::writeFile(hostOf(kSource), "plain");
    const INT source = LZOpenFileA(const_cast<LPSTR>(kSource), &of, OF_READ);
    ASSERT_GE(source, 0);
    EXPECT_EQ(LZCopy(source, source), LZERROR_BADOUTHANDLE) << "a read handle is no target";
    EXPECT_EQ(LZCopy(source, 12345), LZERROR_BADOUTHANDLE);
    // Both arguments are bad here, since source is a read handle; the error shows that the source
    // is checked before the target.
    EXPECT_EQ(LZCopy(12345, source), LZERROR_BADINHANDLE);
    LZClose(source);
    LZClose(source);  // closing twice is harmless
    HMODULE lz32 = LoadLibraryA("lz32.dll");
    ASSERT_NE(lz32, nullptr);
    // Code that finds the function at run time must reach the same one as code linked to it.
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(lz32, "LZCopy")),
              reinterpret_cast<void*>(&LZCopy));
    FreeLibrary(lz32);
}

}  // namespace
