// The access lists that CreateFileW and CreateDirectoryW are given. Linux files have no such
// lists, so the DACL of a new file or folder is kept beside the machine's state, keyed by the
// object's inode (it follows renames, as a Windows descriptor does), for tests to read back.
// Nothing is enforced with it.
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/core/export.h"
#include "platform/core/root.h"
#include "platform/files/filesystem.h"
#include "platform/testing/FileSecurity.h"

namespace platform {

namespace {

std::string keptListPath(const struct stat& st) {
    std::ostringstream name;
    name << rootDirectory() << "/.machine/security/" << st.st_dev << '-' << st.st_ino;
    return name.str();
}

// The descriptor's control word (2 bytes) and DACL bytes; empty when it has no DACL.
std::vector<BYTE> daclBytes(LPSECURITY_ATTRIBUTES attributes) {
    if (!attributes || !attributes->lpSecurityDescriptor)
        return {};
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    if (!GetSecurityDescriptorDacl(attributes->lpSecurityDescriptor, &present, &dacl, &defaulted) ||
        !present || !dacl || dacl->AclSize < sizeof(ACL))
        return {};
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(attributes->lpSecurityDescriptor, &control, &revision);
    std::vector<BYTE> kept(sizeof(control));
    std::memcpy(kept.data(), &control, sizeof(control));
    const BYTE* bytes = reinterpret_cast<const BYTE*>(dacl);
    kept.insert(kept.end(), bytes, bytes + dacl->AclSize);
    return kept;
}

std::wstring sidText(const BYTE* sidBytes, size_t size) {
    if (size < 8)
        return L"";
    const BYTE count = sidBytes[1];
    if (size < 8 + 4u * count)
        return L"";
    unsigned long long authority = 0;
    for (int i = 2; i < 8; ++i)
        authority = (authority << 8) | sidBytes[i];
    std::wstring text = L"S-" + std::to_wstring(sidBytes[0]) + L"-" + std::to_wstring(authority);
    for (BYTE i = 0; i < count; ++i) {
        DWORD sub;
        std::memcpy(&sub, sidBytes + 8 + 4 * i, 4);
        text += L"-" + std::to_wstring(sub);
    }
    return text;
}

std::vector<KeptAce> parseAcl(const std::vector<BYTE>& bytes) {
    std::vector<KeptAce> aces;
    if (bytes.size() < sizeof(ACL))
        return aces;
    ACL header;
    std::memcpy(&header, bytes.data(), sizeof(ACL));
    size_t at = sizeof(ACL);
    for (WORD i = 0; i < header.AceCount && at + sizeof(ACE_HEADER) <= bytes.size(); ++i) {
        ACE_HEADER ace;
        std::memcpy(&ace, bytes.data() + at, sizeof(ace));
        if (ace.AceSize < 8 || at + ace.AceSize > bytes.size())
            break;
        KeptAce kept;
        kept.type = ace.AceType;
        kept.flags = ace.AceFlags;
        std::memcpy(&kept.mask, bytes.data() + at + 4, 4);
        kept.sid = sidText(bytes.data() + at + 8, ace.AceSize - 8);
        aces.push_back(kept);
        at += ace.AceSize;
    }
    return aces;
}

}  // namespace

void keepAccessList(const std::string& host, LPSECURITY_ATTRIBUTES attributes) {
    struct stat st;
    if (::stat(host.c_str(), &st) != 0)
        return;
    const std::string kept = keptListPath(st);
    const std::vector<BYTE> dacl = daclBytes(attributes);
    if (dacl.empty()) {
        // A new object without a list: drop one an earlier object of the same inode left.
        ::unlink(kept.c_str());
        return;
    }
    makeHostDirectories(rootDirectory() + "/.machine/security");
    std::ofstream out(kept, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(dacl.data()),
              static_cast<std::streamsize>(dacl.size()));
}

QIVS_PLATFORM_API bool keptAccessList(const std::wstring& windowsPath, KeptAccessList& list) {
    list = KeptAccessList();
    std::string host;
    struct stat st;
    if (!toHostPath(windowsPath, host) || ::stat(host.c_str(), &st) != 0)
        return false;
    std::ifstream in(keptListPath(st), std::ios::binary);
    if (!in)
        return false;
    std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < sizeof(SECURITY_DESCRIPTOR_CONTROL))
        return false;
    SECURITY_DESCRIPTOR_CONTROL control;
    std::memcpy(&control, bytes.data(), sizeof(control));
    list.isProtected = (control & SE_DACL_PROTECTED) != 0;
    list.aces = parseAcl(std::vector<BYTE>(bytes.begin() + sizeof(control), bytes.end()));
    return true;
}

}  // namespace platform
