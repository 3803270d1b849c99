// Places the sample package's installer resources on the test's machine: the program
// "C:\Setup\drvinstall.exe" with Resource.ini and ResourceDef.ini beside it, the message files
// in DrvInst as UTF-16 (made from their UTF-8 sources) and the agreement texts in
// DrvInst\License in the machine's ANSI code page.
#pragma once

#include <string>
#include <vector>

#include <windows.h>

#include "installer/support/tests/InstallerTestSupport.h"

namespace installertest {

constexpr char kProgramFolder[] = "C:\\Setup";

inline std::string sampleFile(const std::string& relative) {
    return platform::testing::readFile(std::string(QIVS_TESTDATA_DIR) + "/sample/installer/" +
                                       relative);
}

inline std::wstring fromUtf8(const std::string& text) {
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], length);
    return wide;
}

// UTF-16LE with its byte-order mark, as the wide profile functions read a file.
inline std::string utf16File(const std::wstring& text) {
    std::string bytes = "\xFF\xFE";
    auto unit = [&](unsigned u) {
        bytes.push_back(static_cast<char>(u & 0xFF));
        bytes.push_back(static_cast<char>(u >> 8));
    };
    for (wchar_t c : text) {
        const unsigned code = static_cast<unsigned>(c);
        if (code >= 0x10000) {
            unit(0xD800 + ((code - 0x10000) >> 10));
            unit(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            unit(code);
        }
    }
    return bytes;
}

inline std::string ansiText(const std::wstring& text) {
    if (text.empty())
        return std::string();
    const int length =
        WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, &narrow[0], length, nullptr, nullptr);
    narrow.resize(static_cast<size_t>(length) - 1);
    return narrow;
}

inline std::string inProgram(const std::string& relative) {
    return std::string(kProgramFolder) + "\\" + relative;
}

inline void writeMessageFile(const std::string& name, const std::string& utf8Source) {
    writeMachineFile(inProgram("DrvInst\\ZQ_" + name).c_str(), utf16File(fromUtf8(utf8Source)));
}

// What a test leaves out: the resource files it means to be missing.
struct SampleParts {
    bool resourceIni = true;
    bool resourceDefIni = true;
    bool englishMessages = true;
    bool japaneseMessages = true;
    bool licenses = true;
};

inline void installSampleResources(const SampleParts& parts = SampleParts()) {
    platform::setMachineSetting(L"ProgramFile", L"C:\\Setup\\drvinstall.exe");
    writeMachineFile(inProgram("drvinstall.exe").c_str(), "");
    makeFolder(inProgram("DrvInst").c_str());
    if (parts.resourceIni)
        writeMachineFile(inProgram("Resource.ini").c_str(), sampleFile("Resource.ini"));
    if (parts.resourceDefIni)
        writeMachineFile(inProgram("ResourceDef.ini").c_str(), sampleFile("ResourceDef.ini"));
    if (parts.englishMessages)
        writeMessageFile("DrvInstEN.irc", sampleFile("messages/DrvInstEN.irc.txt"));
    if (parts.japaneseMessages)
        writeMessageFile("DrvInstJP.irc", sampleFile("messages/DrvInstJP.irc.txt"));
    if (parts.licenses) {
        for (const char* name : {"DI_EN.txt", "DI_JP.txt"})
            writeMachineFile(inProgram(std::string("DrvInst\\License\\") + name).c_str(),
                             ansiText(fromUtf8(sampleFile(std::string("license/") + name))));
    }
}

}  // namespace installertest
