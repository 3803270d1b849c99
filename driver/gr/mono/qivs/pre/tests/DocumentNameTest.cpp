// The document name's bytes: ASCII as it is, the single-byte table, and the code page for the
// rest.
#include <gtest/gtest.h>

#include <string>

#include "driver/gr/mono/qivs/pre/DocumentName.h"

namespace {

std::string bytesOf(const std::wstring& name, size_t max = 100) {
    return documentNameBytes(name.c_str(), max);
}

TEST(DocumentName, Bytes) {
    struct Case {
        std::wstring name;
        std::string bytes;
    };
    const Case cases[] = {
        {L"abc", "abc"},
        {L"", ""},
        {L"\u0080", "\x80"},              // in the table, no lead byte
        {L"\u2122", "\x99"},              // a lead byte in the table: the code page's byte
        {L"\u00e9t\u00e9", "\xe9t\xe9"},  // 0xA0-0xFF: the code page
    };
    for (const Case& c : cases)
        EXPECT_EQ(bytesOf(c.name), c.bytes) << std::string(c.name.begin(), c.name.end());
}

TEST(DocumentName, CutAtTheLimitAndNullGivesNothing) {
    EXPECT_EQ(bytesOf(L"abcdef", 4), "abcd");
    EXPECT_EQ(documentNameBytes(nullptr, 10), "");
}

}  // namespace
