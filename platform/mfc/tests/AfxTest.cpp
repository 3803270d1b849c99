// The class library's strings, lists, maps and text files.
#include <gtest/gtest.h>

#include <afx.h>

#include "platform/testing/Machine.h"
#include "platform/testing/TempRoot.h"

namespace {

TEST(AfxTest, StringOperations) {
    // The backslashes are at 2, 10 and 14, "X64" starts at 11 and "Model.inf" fills 15 to 23, 24
    // characters in all.
    CString s = "C:\\Drivers\\X64\\Model.inf";
    EXPECT_EQ(s.GetLength(), 24);
    EXPECT_EQ(s.Find('\\'), 2);
    EXPECT_EQ(s.Find("X64"), 11);
    // The start index skips the backslash at 2, so the next one is found; the result still counts
    // from the string's beginning.
    EXPECT_EQ(s.Find('\\', 3), 10);
    EXPECT_EQ(s.ReverseFind('\\'), 14);
    EXPECT_EQ(s.Find('?'), -1);
    EXPECT_STREQ(s.Left(2), "C:");
    EXPECT_STREQ(s.Right(3), "inf");
    EXPECT_STREQ(s.Mid(15), "Model.inf");
    EXPECT_STREQ(s.Mid(15, 5), "Model");
    // A negative count or a start past the end gives an empty string instead of an error.
    EXPECT_STREQ(s.Left(-1), "");
    EXPECT_STREQ(s.Mid(99), "");
    EXPECT_EQ(s.CompareNoCase("c:\\drivers\\x64\\MODEL.INF"), 0);
    // The text holds a backslash and an "n" as two characters; Replace turns each pair into a real
    // newline and returns how many it replaced.
    CString text = "one\\ntwo\\n";
    EXPECT_EQ(text.Replace("\\n", "\n"), 2);
    EXPECT_STREQ(text, "one\ntwo\n");
    CString upper = "ja-jp";
    EXPECT_STREQ(upper.MakeUpper(), "JA-JP");
    CString formatted;
    // I64 is the Microsoft length prefix for a 64-bit argument; 0x10 prints as hexadecimal 10.
    formatted.Format("%s=[%d] %I64X", "dwIndex", 3, 0x10ull);
    EXPECT_STREQ(formatted, "dwIndex=[3] 10");
    EXPECT_STREQ(CString('?', 3) + "K1", "???K1");
    CString buffer;
    strcpy(buffer.GetBuffer(16), "abc");
    // Measures the text up to its terminating null, so the length becomes 3 and not the 16 asked
    // for.
    buffer.ReleaseBuffer();
    EXPECT_EQ(buffer.GetLength(), 3);
}

TEST(AfxTest, UpperCaseKeepsTheTrailBytesOfDoubleByteText) {
    // Needed before MakeUpper: only a double-byte code page makes 0x83 a lead byte. Under a
    // single-byte one the "a" after it would become "A".
    platform::setMachineSetting(L"AnsiCodePage", L"932");
    // "\x83\x61" is a katakana letter whose trail byte is a lower-case "a".
    CString text = "ja\x83\x61";
    EXPECT_STREQ(text.MakeUpper(), "JA\x83\x61");
}

TEST(AfxTest, WideAndNarrowConvertThroughTheAnsiCodePage) {
    // The byte 0xE9 stands for U+00E9 in code page 1252, and the way back must give the same byte.
    const CStringW wide(CString("Caf\xE9"));
    EXPECT_EQ(std::wstring(wide), L"Caf\u00E9");
    const CString narrow(wide);
    EXPECT_STREQ(narrow, "Caf\xE9");
    CStringW formatted;
    formatted.Format(L"%s-%d", L"IDS", 4);
    EXPECT_EQ(std::wstring(formatted), L"IDS-4");
}

TEST(AfxTest, ListsKeepOrderAndPositions) {
    CStringList list;
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
    list.AddTail("b");
    list.AddTail("c");
    list.AddHead("a");
    EXPECT_EQ(list.GetCount(), 3);
    std::string joined;
    // GetNext returns the element at pos and moves pos on; it becomes null after the last one,
    // which ends the loop.
    for (POSITION pos = list.GetHeadPosition(); pos;)
        joined += list.GetNext(pos).GetString();
    EXPECT_EQ(joined, "abc");
    EXPECT_STREQ(list.GetAt(list.Find("c")), "c");
    EXPECT_EQ(list.Find("d"), nullptr);
    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
}

TEST(AfxTest, MapsCompareKeysExactly) {
    CMap<CString, LPCSTR, int, int> map;
    map.SetAt("IDS_ERRKIND", 1);
    // Assigns through the existing entry, so the value changes while the count stays 1.
    map["IDS_ERRKIND"] = 2;
    int value = 0;
    EXPECT_TRUE(map.Lookup("IDS_ERRKIND", value));
    EXPECT_EQ(value, 2);
    EXPECT_FALSE(map.Lookup("ids_errkind", value));
    EXPECT_EQ(map.GetCount(), 1);
    map.RemoveAll();
    EXPECT_TRUE(map.IsEmpty());
}

TEST(AfxTest, TextFilesReadLineByLine) {
    // Covers both line endings, an empty line and a last line without a newline.
    platform::testing::writeFile(platform::hostPath(L"C:\\DI_EN.txt"),
                                 "first\r\nsecond\n\r\nlast without end");
    CStdioFile file;
    ASSERT_TRUE(file.Open("C:\\DI_EN.txt", CStdioFile::modeRead | CStdioFile::typeText));
    CString line;
    std::vector<std::string> lines;
    // An empty line still returns TRUE, so the third line does not end the loop early.
    while (file.ReadString(line))
        lines.push_back(line.GetString());
    EXPECT_EQ(lines, (std::vector<std::string>{"first", "second", "", "last without end"}));
    file.Close();
    // A missing file is reported by the return value, not by an exception.
    CStdioFile missing;
    EXPECT_FALSE(missing.Open("C:\\missing.txt", CStdioFile::modeRead));
}

}  // namespace
