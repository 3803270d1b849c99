/*
 * Tests sealing and opening through the two public calls, from the plain round trip to damaged
 * blobs, users, processes and bad arguments. The helpers protect and unprotect wrap the calls:
 * they copy each result into a vector or string and free the returned blocks, so the tests
 * themselves own no raw memory. asUser runs either of them under another user's identity, which
 * decides the key file used for blobs without the machine flag.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include <windows.h>

#include "platform/testing/Machine.h"
#include "platform/testing/TempRoot.h"
#include "platform/testing/Users.h"

namespace {

std::vector<BYTE> bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// The blob only points into data, so the vector must outlive it and must not be resized meanwhile.
DATA_BLOB blobOf(std::vector<BYTE>& data) {
    return DATA_BLOB{static_cast<DWORD>(data.size()), data.data()};
}

// Seals data for the calling thread's user (or the machine); empty on failure.
std::vector<BYTE> protect(std::vector<BYTE> data, DWORD flags = CRYPTPROTECT_UI_FORBIDDEN,
                          const wchar_t* description = nullptr,
                          std::vector<BYTE>* entropy = nullptr) {
    DATA_BLOB in = blobOf(data);
    DATA_BLOB extra{};
    if (entropy)
        extra = blobOf(*entropy);
    DATA_BLOB out{};
    if (!CryptProtectData(&in, description, entropy ? &extra : nullptr, nullptr, nullptr, flags,
                          &out))
        return {};
    // Copied first, because the block belongs to this function and is freed on the next line.
    std::vector<BYTE> sealed(out.pbData, out.pbData + out.cbData);
    LocalFree(out.pbData);
    return sealed;
}

// The error has a meaning only when ok is false; it is recorded after a success too.
struct Opened {
    bool ok = false;
    DWORD error = 0;
    std::vector<BYTE> data;
    std::wstring description;
};

Opened unprotect(std::vector<BYTE> sealed, std::vector<BYTE>* entropy = nullptr) {
    DATA_BLOB in = blobOf(sealed);
    DATA_BLOB extra{};
    if (entropy)
        extra = blobOf(*entropy);
    DATA_BLOB out{};
    LPWSTR description = nullptr;
    Opened r;
    r.ok = CryptUnprotectData(&in, &description, entropy ? &extra : nullptr, nullptr, nullptr,
                              CRYPTPROTECT_UI_FORBIDDEN, &out) != FALSE;
    // Read directly after the call, before anything else can change the thread's last error.
    r.error = GetLastError();
    if (r.ok) {
        r.data.assign(out.pbData, out.pbData + out.cbData);
        // A successful call that was given a description pointer always returns a terminated
        // string, empty if the blob has no description.
        r.description = description;
        LocalFree(out.pbData);
        LocalFree(description);
    }
    return r;
}

// Runs fn while the calling thread acts as user.
template <typename Fn>
auto asUser(const wchar_t* user, Fn fn) {
    HANDLE token = platform::createUserToken(user);
    EXPECT_TRUE(ImpersonateLoggedOnUser(token));
    // The result is stored before RevertToSelf, so fn runs wholly as the user. For the same reason
    // fn has to return a value.
    auto result = fn();
    RevertToSelf();
    CloseHandle(token);
    return result;
}

bool contains(const std::vector<BYTE>& haystack, const std::string& needle) {
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) !=
           haystack.end();
}

}  // namespace

TEST(Crypt, SealedDataOpensWithItsDescriptionAndHidesThePlainText) {
    const std::string secret = "password=Sommer2024!";
    std::vector<BYTE> sealed = protect(bytes(secret), CRYPTPROTECT_UI_FORBIDDEN, L"Jobcode");
    ASSERT_FALSE(sealed.empty());
    EXPECT_FALSE(contains(sealed, secret));
    // A fragment is looked for too, so a blob that leaks only part of the secret also fails.
    EXPECT_FALSE(contains(sealed, "Sommer"));

    Opened r = unprotect(sealed);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.data, bytes(secret));
    EXPECT_EQ(r.description, L"Jobcode");

    // Each seal draws a fresh nonce.
    EXPECT_NE(protect(bytes(secret)), protect(bytes(secret)));
    // Empty data seals and opens too.
    Opened empty = unprotect(protect({}));
    // Here the blob is just header, nonce and tag, 64 bytes in all, the least that opening
    // accepts.
    ASSERT_TRUE(empty.ok);
    EXPECT_TRUE(empty.data.empty());
    EXPECT_TRUE(empty.description.empty());
}

TEST(Crypt, EntropyMustMatch) {
    std::vector<BYTE> entropy = bytes("printer-7");
    std::vector<BYTE> sealed = protect(bytes("1234"), CRYPTPROTECT_UI_FORBIDDEN, nullptr, &entropy);
    ASSERT_TRUE(unprotect(sealed, &entropy).ok);

    std::vector<BYTE> other = bytes("printer-8");
    // Missing and different entropy are reported alike, since both show up only when the tag is
    // checked.
    const struct {
        const char* what;
        std::vector<BYTE>* entropy;
    } cases[] = {{"none", nullptr}, {"other", &other}};
    for (const auto& c : cases) {
        Opened r = unprotect(sealed, c.entropy);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_EQ(r.error, ERROR_INVALID_DATA) << c.what;
    }
}

// The blob is 24 + 8 + 24 + 14 + 16 = 86 bytes. Changed header fields fail their own checks, such
// as the description size going from 8 to the odd 9; changes in the description, nonce or sealed
// data fail authentication. Cuts below 72 bytes are stopped by the size checks, longer ones by
// authentication.
TEST(Crypt, EveryChangedOrMissingByteIsRefused) {
    const std::vector<BYTE> sealed =
        protect(bytes("user code 4711"), CRYPTPROTECT_UI_FORBIDDEN, L"desc");
    ASSERT_FALSE(sealed.empty());
    for (size_t i = 0; i < sealed.size(); ++i) {
        std::vector<BYTE> changed = sealed;
        changed[i] ^= 0x01;
        EXPECT_FALSE(unprotect(changed).ok) << "byte " << i;
        std::vector<BYTE> cut(sealed.begin(), sealed.begin() + i);
        EXPECT_FALSE(unprotect(cut).ok) << "cut at " << i;
    }
}

TEST(Crypt, OneUserCannotOpenAnothersBlobButMachineBlobsOpenForAll) {
    platform::setMachineSetting(L"Users", L"alice;bob");
    std::vector<BYTE> ofAlice = asUser(L"alice", [] { return protect(bytes("alice's code")); });
    std::vector<BYTE> ofMachine = asUser(L"alice", [] {
        return protect(bytes("shared"), CRYPTPROTECT_LOCAL_MACHINE | CRYPTPROTECT_UI_FORBIDDEN);
    });
    ASSERT_FALSE(ofAlice.empty());
    ASSERT_FALSE(ofMachine.empty());

    Opened byBob = asUser(L"bob", [&] { return unprotect(ofAlice); });
    EXPECT_FALSE(byBob.ok);
    // The key ids already differ, so the refusal comes before any decryption and is not
    // ERROR_INVALID_DATA.
    EXPECT_EQ(byBob.error, NTE_BAD_KEY_STATE);
    EXPECT_FALSE(unprotect(ofAlice).ok);  // the process's own user, TestUser

    // The same blob still opens for alice, which shows that the refusals above were due to the
    // user and not to a bad blob.
    EXPECT_TRUE(asUser(L"alice", [&] { return unprotect(ofAlice); }).ok);
    // unprotect passes no machine flag; the scope stored in the blob is what selects the shared
    // key.
    Opened shared = asUser(L"bob", [&] { return unprotect(ofMachine); });
    ASSERT_TRUE(shared.ok);
    EXPECT_EQ(shared.data, bytes("shared"));

    // The user's key lies in the user's profile.
    DWORD attributes =
        GetFileAttributesW(L"C:\\Users\\alice\\AppData\\Roaming\\Microsoft\\Protect\\key");
    // The file exists because sealing as alice made her key on first use.
    EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES);
}

TEST(Crypt, ProcessesSealingAtOnceShareOneKey) {
    // Two processes make the user's key at the same moment; each must open the other's blob.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::vector<BYTE> sealed = protect(bytes("from the child"));
        ssize_t n = write(fds[1], sealed.data(), sealed.size());
        // _exit ends the child here, so it doesn't run the rest of the tests or the parent's exit
        // handlers.
        _exit(n == static_cast<ssize_t>(sealed.size()) ? 0 : 1);
    }
    // While the parent holds a write end, its read loop would never see the end of the pipe.
    close(fds[1]);
    // Sealed before the pipe is read, as waiting for the child first would take away the overlap
    // this test is after.
    std::vector<BYTE> mine = protect(bytes("from the parent"));
    std::vector<BYTE> theirs;
    BYTE buffer[512];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
        theirs.insert(theirs.end(), buffer, buffer + n);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // Opening the child's blob proves that both hold the same key; with two keys the ids would
    // differ.
    Opened r = unprotect(theirs);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.data, bytes("from the child"));
    EXPECT_TRUE(unprotect(mine).ok);
}

TEST(Crypt, MissingArgumentsAreInvalidParameters) {
    std::vector<BYTE> data = bytes("x");
    DATA_BLOB in = blobOf(data);
    DATA_BLOB out{};
    EXPECT_FALSE(CryptProtectData(nullptr, nullptr, nullptr, nullptr, nullptr, 0, &out));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, 0, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // The null description is allowed; it is the missing output blob that is refused.
    EXPECT_FALSE(CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, 0, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // A blob that is no sealed data at all.
    EXPECT_FALSE(CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &out));
    // The single byte "x" is a valid argument but far below the 64-byte minimum, hence a data
    // error and not a parameter error.
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
}
