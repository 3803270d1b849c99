/*
 * Tests the SHA-256 provider calls against known digests and refused arguments. The fixture opens
 * a provider before each of its tests and closes it afterwards, checking both results. The last
 * test does without the fixture because it is about opening itself.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <bcrypt.h>

namespace {

std::string hex(const std::vector<UCHAR>& bytes) {
    std::string text;
    // Two digits and the terminator. The %02x keeps leading zeros, so byte 0x0a becomes "0a" and a
    // digest always has 64 characters.
    char two[3];
    for (UCHAR b : bytes) {
        std::snprintf(two, sizeof two, "%02x", b);
        text += two;
    }
    return text;
}

class Sha256 : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0),
                  STATUS_SUCCESS);
    }
    void TearDown() override {
        EXPECT_EQ(BCryptCloseAlgorithmProvider(algorithm, 0), STATUS_SUCCESS);
    }
    std::string digest(const std::string& text) {
        std::vector<UCHAR> input(text.begin(), text.end()), output(32);
        // Empty text is passed as a null pointer with size 0, which covers the one case where a
        // null input is accepted.
        EXPECT_EQ(BCryptHash(algorithm, nullptr, 0, input.empty() ? nullptr : input.data(),
                             static_cast<ULONG>(input.size()), output.data(), 32),
                  STATUS_SUCCESS);
        return hex(output);
    }

    BCRYPT_ALG_HANDLE algorithm = nullptr;
};

TEST_F(Sha256, KnownDigests) {
    EXPECT_EQ(digest(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(digest("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(digest("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

TEST_F(Sha256, RefusesWhatItCannotHash) {
    // output has 33 bytes so that the largest size claimed below is real; 31 and 33 lie on either
    // side of the exact 32.
    UCHAR input[4] = {1, 2, 3, 4}, secret[4] = {}, output[33] = {};
    EXPECT_EQ(BCryptHash(algorithm, nullptr, 0, input, 4, output, 31), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(BCryptHash(algorithm, nullptr, 0, input, 4, output, 33), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(BCryptHash(algorithm, secret, 4, input, 4, output, 32), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(BCryptHash(algorithm, nullptr, 0, nullptr, 4, output, 32), STATUS_INVALID_PARAMETER);
    // Readable memory whose first four bytes differ from the provider's tag, so the handle check
    // can compare and refuse it.
    int notAProvider[4] = {};
    EXPECT_EQ(BCryptHash(notAProvider, nullptr, 0, input, 4, output, 32), STATUS_INVALID_HANDLE);
    EXPECT_EQ(BCryptHash(nullptr, nullptr, 0, input, 4, output, 32), STATUS_INVALID_HANDLE);
}

TEST(Sha256Provider, OnlySha256IsProvided) {
    // Starts as a non-null value so that the check for nullptr proves the failed call cleared it.
    BCRYPT_ALG_HANDLE algorithm = reinterpret_cast<BCRYPT_ALG_HANDLE>(1);
    EXPECT_EQ(BCryptOpenAlgorithmProvider(&algorithm, L"MD5", nullptr, 0), STATUS_NOT_FOUND);
    EXPECT_EQ(algorithm, nullptr);
    EXPECT_EQ(BCryptOpenAlgorithmProvider(nullptr, BCRYPT_SHA256_ALGORITHM, nullptr, 0),
              STATUS_INVALID_PARAMETER);
}

}  // namespace
