/*
 * Exercises Encrypt from settings file to translated bytes, with a real library loaded from the
 * driver folder. The fixture installs a host module, the translator library and a settings file
 * for each, then a test makes an Encrypt for that module and compares what it writes. The settings
 * files are the shared state: a test rewrites them before the call that should see the change.
 * Whether the library is in the process at a given moment is checked too, because loading is put
 * off until a translation needs it.
 */
#include "driver/ui/mono/ddi/interface/services/Encrypt.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "driver/ui/mono/ddi/interface/services/tests/DriverFolder.h"

using services_test::installHost;
using services_test::installMakerLibrary;
using services_test::kDriverFolder;
using services_test::writeText;

namespace {

const char kParameter[] = "5146A20C33D1E7094B8E61F0A2C455";
// Has the form and length of kParameter, so a test that swaps the two changes the value alone.
const char kOtherParameter[] = "000102030405060708090A0B0C0D0E";

// Writes the whole file, so a later call replaces the library name and the parameter together. An
// empty dllName leaves the key present with no value.
void writeModuleSettings(const std::wstring& file, const std::string& dllName,
                         const std::string& parameter = kParameter) {
    writeText(kDriverFolder + file, "[common_scope]\r\nJobCode_DllName=" + dllName +
                                        "\r\nJobCode_TranslationParameter=" + parameter + "\r\n");
}

// The translator's own settings hold the same parameter as the module settings do by default. The
// extra text follows inside the [translator] section, and a call without it drops an earlier extra
// line again.
void writeTranslatorSettings(const std::string& extra = "") {
    writeText(kDriverFolder + L"qjcode64.ini",
              std::string("[translator]\r\nParameter=") + kParameter + "\r\n" + extra);
}

// Takes the characters alone, with no NUL after them, so a NUL in a result was added by the code
// under test.
DataBuffer bytes(const std::string& text) {
    return DataBuffer(std::vector<BYTE>(text.begin(), text.end()));
}

// Copies the full length, NULs included. Expected values with a final NUL therefore need an
// explicit length, as in std::string("1234\0", 5).
std::string text(const DataBuffer& buffer) {
    const std::vector<BYTE> v = buffer.toVector();
    return std::string(v.begin(), v.end());
}

// GetModuleHandleW neither loads the library nor takes a reference, so asking does not change the
// answer. It looks through the whole process, so an Encrypt that still holds the library shows up
// here as well.
bool translatorLoaded() {
    return GetModuleHandleW(L"qjcode64.dll") != nullptr;
}

// Each test starts with matching parameters on both sides; failing cases are made by overwriting
// one settings file.
class EncryptTest : public ::testing::Test {
  protected:
    void SetUp() override {
        module_ = installHost(L"tonvexui.dll");
        installMakerLibrary(L"qjcode64.dll");
        writeTranslatorSettings();
        writeModuleSettings(L"tonvexcl.ini", "qjcode64.dll");
    }
    // An Encrypt made in a test body is a local and is destroyed before this runs, so the module
    // is still loaded for as long as an Encrypt refers to it.
    void TearDown() override { FreeLibrary(module_); }

    // The caller owns the result. Null selects the fixture's module; another handle selects the
    // settings belonging to that module.
    std::unique_ptr<Encrypt> make(HMODULE module = nullptr) {
        return std::unique_ptr<Encrypt>(Encrypt::create(module ? module : module_));
    }

    HMODULE module_ = nullptr;
};

}  // namespace

TEST_F(EncryptTest, DecodeOfEncodeGivesTheBytesBackWithOneNul) {
    auto encrypt = make();
    // The length 11 is given because the text has a NUL inside; without it the string would end
    // after "job".
    const std::string plain("job\0code 42", 11);
    DataBuffer encoded = encrypt->encode(bytes(plain));
    ASSERT_GT(encoded.length(), 0u);
    EXPECT_NE(text(encoded).find_first_not_of("0123456789ABCDEF"), 0u);
    EXPECT_EQ(text(encoded).find(plain), std::string::npos);  // translated, not copied

    // Decoding returns the 11 bytes, inner NUL kept, and one NUL more, so the length is 12.
    DataBuffer decoded = encrypt->decode(encoded);
    EXPECT_EQ(decoded.length(), plain.size() + 1);
    EXPECT_EQ(text(decoded), plain + std::string(1, '\0'));
}

// The data is encoded for tonvexui.dll, which reads tonvexcl.ini, and decoded for qivsgr.dll,
// which reads qivscl.ini. It can be read as long as both files hold the same parameter.
TEST_F(EncryptTest, TheGraphicsModuleDecodesWithTheParameterOfItsOwnSettings) {
    DataBuffer encoded = make()->encode(bytes("1234"));
    HMODULE graphics = installHost(L"qivsgr.dll");
    writeModuleSettings(L"qivscl.ini", "qjcode64.dll");
    EXPECT_EQ(text(make(graphics)->decode(encoded)), std::string("1234\0", 5));

    // A module whose settings hold another parameter cannot read the data.
    writeModuleSettings(L"qivscl.ini", "qjcode64.dll", kOtherParameter);
    // A wrong parameter shows as an empty buffer, not as garbled bytes, so callers can tell
    // failure by length 0. A new Encrypt is made after each change of the file.
    EXPECT_EQ(make(graphics)->decode(encoded).length(), 0u);
    // Nor one without the setting.
    writeText(kDriverFolder + L"qivscl.ini", "[common_scope]\r\nJobCode_DllName=qjcode64.dll\r\n");
    EXPECT_EQ(make(graphics)->decode(encoded).length(), 0u);
    FreeLibrary(graphics);
}

TEST_F(EncryptTest, AnEmptyLibraryNameFailsEveryTranslationAndTouchesNoOutput) {
    // Has to come before make(), so that the object never meets the library name written by SetUp.
    writeModuleSettings(L"tonvexcl.ini", "");
    auto encrypt = make();
    // Filled beforehand so that a failing call which cleared or resized its output would be
    // noticed.
    DataBuffer output = bytes("keep");
    EXPECT_FALSE(encrypt->load());
    EXPECT_FALSE(encrypt->translate(bytes("x"), output));
    EXPECT_FALSE(encrypt->translateText("x", output));
    EXPECT_FALSE(encrypt->translateWithAccount(L"user", "x", L"account", output));
    EXPECT_EQ(text(output), "keep");
    // encode and decode have no success flag; their failure is the empty buffer.
    EXPECT_EQ(encrypt->encode(bytes("x")).length(), 0u);
    EXPECT_EQ(encrypt->decode(bytes("AB")).length(), 0u);
    EXPECT_FALSE(translatorLoaded());
}

// The same Encrypt object is used for both attempts, which shows that a failed attempt is not
// remembered as final.
TEST_F(EncryptTest, ALibraryThatRefusesItsInterfaceIsTriedAgainLater) {
    writeTranslatorSettings("GetInterfaceResult=5\r\n");
    auto encrypt = make();
    DataBuffer output;
    EXPECT_FALSE(encrypt->translate(bytes("abc"), output));
    EXPECT_TRUE(translatorLoaded());  // loaded, kept for the next attempt
    EXPECT_EQ(output.length(), 0u);

    // Rewriting the file removes the refusal. The library was not reloaded in between, so it reads
    // its settings again when asked for its interface.
    writeTranslatorSettings();
    EXPECT_TRUE(encrypt->translate(bytes("abc"), output));
    // "abc" reversed is 63 62 61 in hexadecimal; XOR 0x5A gives 39 38 3B. Six digits and the NUL
    // make seven characters.
    EXPECT_EQ(text(output), std::string("39383B\0", 7));
}

TEST_F(EncryptTest, AMissingLibraryFailsAndAMissingExportToo) {
    writeModuleSettings(L"tonvexcl.ini", "nosuch.dll");
    DataBuffer output;
    EXPECT_FALSE(make()->translate(bytes("abc"), output));
    writeModuleSettings(L"tonvexcl.ini", "tonvexui.dll");  // a module without the exports
    EXPECT_FALSE(make()->translate(bytes("abc"), output));
    EXPECT_EQ(make()->encode(bytes("abc")).length(), 0u);
}

TEST_F(EncryptTest, TranslateAppendsOneNulAndAnEmptyInputSucceedsUntouched) {
    auto encrypt = make();
    DataBuffer output = bytes("old");
    // Empty input counts as success, is settled before the library is loaded, and leaves the old
    // output in place.
    EXPECT_TRUE(encrypt->translate(DataBuffer(), output));
    EXPECT_EQ(text(output), "old");
    EXPECT_FALSE(translatorLoaded());

    // Kind 1 of the stand-in: reversed, XOR 0x5A, as hexadecimal.
    EXPECT_TRUE(encrypt->translate(bytes("AB"), output));
    // Two input bytes give four digits, and the appended NUL makes five. The earlier "old" is
    // replaced, not extended.
    EXPECT_EQ(output.length(), 5u);
    EXPECT_EQ(text(output), std::string("181B\0", 5));
}

TEST_F(EncryptTest, TranslateTextGivesExactlyTheTranslation) {
    auto encrypt = make();
    DataBuffer output;
    EXPECT_TRUE(encrypt->translateText("AB", output));
    // The same input as for translate gives the same four digits here, but without the NUL.
    EXPECT_EQ(text(output), "181B");
    EXPECT_FALSE(encrypt->translateText(nullptr, output));
    // Differs from translate, where an empty input succeeds.
    EXPECT_FALSE(encrypt->translateText("", output));  // nothing to translate
}

// a and b differ in the last text alone; a and c share all three texts, so equal input must give
// equal output.
TEST_F(EncryptTest, TranslateWithAccountDependsOnBothAccountTexts) {
    auto encrypt = make();
    DataBuffer a, b, c;
    ASSERT_TRUE(encrypt->translateWithAccount(L"alice", "secret", L"sales", a));
    ASSERT_TRUE(encrypt->translateWithAccount(L"alice", "secret", L"admin", b));
    ASSERT_TRUE(encrypt->translateWithAccount(L"alice", "secret", L"sales", c));
    // Two digits for each of the six characters of "secret", with no NUL after them.
    EXPECT_EQ(a.length(), 12u);
    EXPECT_NE(text(a), text(b));
    EXPECT_EQ(text(a), text(c));
    EXPECT_FALSE(encrypt->translateWithAccount(nullptr, "x", L"y", a));
    EXPECT_FALSE(encrypt->translateWithAccount(L"x", nullptr, L"y", a));
    EXPECT_FALSE(encrypt->translateWithAccount(L"x", "y", nullptr, a));
}

TEST_F(EncryptTest, AnAccountTextOver128CharactersFailsWithoutLoadingTheLibrary) {
    auto encrypt = make();
    // 128 is the last accepted length and 129 the first refused, for the first text as well as the
    // third.
    const std::wstring longest(128, L'u');
    const std::wstring tooLong(129, L'u');
    DataBuffer output;
    EXPECT_FALSE(encrypt->translateWithAccount(tooLong.c_str(), "x", L"a", output));
    EXPECT_FALSE(encrypt->translateWithAccount(L"a", "x", tooLong.c_str(), output));
    EXPECT_FALSE(translatorLoaded());
    // Comes last because this accepted call may load the library, which would spoil the check
    // before it.
    EXPECT_TRUE(encrypt->translateWithAccount(longest.c_str(), "x", longest.c_str(), output));
}

// Two load calls are undone by one unload or by the destructor: after the round trip has loaded
// the library again, destroying the object takes it out of the process.
TEST_F(EncryptTest, UnloadGivesTheInterfaceBackAndALaterCallLoadsAgain) {
    auto encrypt = make();
    EXPECT_TRUE(encrypt->load());
    EXPECT_TRUE(encrypt->load());
    encrypt->unload();
    EXPECT_EQ(text(encrypt->decode(encrypt->encode(bytes("z")))), std::string("z\0", 2));
    encrypt.reset();
    EXPECT_FALSE(translatorLoaded());
}
