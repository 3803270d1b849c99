// The plug-in sections of the setup options file: programs that accompany the driver, each
// for the systems its "SupportOS" names.
#include <vector>

#include "installer/catalogue/ZQISetupIniInfo.h"
#include "installer/catalogue/ZQISetupIniKeys.h"
#include "installer/support/CommonFunction.h"
#include "installer/support/DetailLog.h"
#include "installer/support/Environment.h"

using setupini::KeyRead;

namespace {

// Turns the plug-in sections of the options file into entries of m_listPlugin. kPluginList walks
// the section names, lets checkSupportOS decide whether a section concerns the running system, and
// has readPlugin fill and check an entry for those that do. A section for other systems is passed
// over, but the first refused one ends the step with FALSE. The Refusal carries its exit number
// and key back to the log and to m_strErrorKeyName.
const char* const kSystemNames[] = {"WIN95", "WINNT4", "WIN2K", "WINXP", "WINVISTA"};

// Vista answers kIsWinXP too, so it is asked first.
const char* runningSystemName() {
    if (CEnvironment::kIsWin9x())
        return "WIN95";
    if (CEnvironment::kIsWinnt())
        return "WINNT4";
    if (CEnvironment::kIsWinVista())
        return "WINVISTA";
    if (CEnvironment::kIsWinXP())
        return "WINXP";
    // Reached by whatever system none of the four questions above claims, so Windows 2000 needs no
    // question of its own.
    return "WIN2K";
}

// Compares whole names without regard to case. An empty part matches nothing, so a stray comma in
// the list counts as an unknown name.
bool isSystemName(const CString& part) {
    for (const char* name : kSystemNames)
        if (part.CompareNoCase(name) == 0)
            return true;
    return false;
}

CString installerFolder() {
    // Zeroed and one character longer than the size passed on, so the path stays terminated even
    // when it is cut at MAX_PATH.
    char path[MAX_PATH + 1] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    CString folder;
    CCommonFunction::kStdAfxGetPathElement(path, 10, folder);
    return folder;
}

// Why a plug-in section was refused: the step's exit number and the key at fault.
struct Refusal {
    int exit = 0;
    const char* key = nullptr;
};

enum class Applies { kYes, kNo, kRefused };

// Names are checked only up to the first match: on Windows 2000 "WIN2K,FOO" answers kYes, while on
// XP it goes on to FOO and is refused.
Applies checkSupportOS(const CString& section, const char* systemName, Refusal& refusal) {
    CString value;
    if (setupini::readKey(section, "SupportOS", value) != KeyRead::kValue || value.IsEmpty())
        return Applies::kYes;
    int start = 0;
    for (;;) {
        const int comma = value.Find(',', start);
        CString part = comma < 0 ? value.Mid(start) : value.Mid(start, comma - start);
        part.TrimLeft();
        part.TrimRight();
        if (!isSystemName(part)) {
            // Exit 2 is a bad last or only part, 3 a bad part with a comma after it. "WIN2K," read
            // on XP leaves an empty last part and so exits with 2.
            refusal = {comma < 0 ? 2 : 3, "SupportOS"};
            return Applies::kRefused;
        }
        if (part.CompareNoCase(systemName) == 0)
            return Applies::kYes;
        if (comma < 0)
            return Applies::kNo;
        start = comma + 1;
    }
}

// The program ends at the first space: "setup.exe /s" looks for setup.exe. A program path with a
// space in it would be cut there too.
bool programExists(const CString& folder, const CString& setup) {
    const int space = setup.Find(' ');
    const CString program = space < 0 ? setup : setup.Left(space);
    CString fullPath;
    if (!CCommonFunction::kStdAfxGetFullPath(folder, program, fullPath) || fullPath.IsEmpty())
        return false;
    WIN32_FIND_DATAA found = {};
    HANDLE find = FindFirstFileA(fullPath, &found);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    FindClose(find);
    return true;
}

// An optional key: absent is empty, present must carry a value.
bool readOptional(const CString& section, const char* key, int exit, CString& value,
                  Refusal& refusal) {
    const KeyRead read = setupini::readKey(section, key, value);
    if (read == KeyRead::kAbsent)
        return true;
    if (read == KeyRead::kValue && !value.IsEmpty())
        return true;
    refusal = {exit, key};
    return false;
}

// The checks run in a fixed order, so the exit number names the first fault when there are
// several. On FALSE the plug-in is half filled and the caller drops it.
bool readPlugin(const CString& section, const CString& folder, CPluginInfo& plugin,
                Refusal& refusal) {
    plugin.m_strSectionName = section;
    if (setupini::readKey(section, "ComponentName", plugin.m_strComponentName) != KeyRead::kValue ||
        plugin.m_strComponentName.IsEmpty()) {
        refusal = {4, "ComponentName"};
        return false;
    }
    if (setupini::readKey(section, "Setup", plugin.m_strSetup) != KeyRead::kValue ||
        plugin.m_strSetup.IsEmpty()) {
        refusal = {5, "Setup"};
        return false;
    }
    if (!programExists(folder, plugin.m_strSetup)) {
        refusal = {7, "Setup"};
        return false;
    }
    if (!readOptional(section, "StatusMonitorSupport", 8, plugin.m_strStatusMonitorSupport,
                      refusal))
        return false;
    if (!readOptional(section, "Platform", 9, plugin.m_strPlatform, refusal))
        return false;
    // Empty can only mean an absent key here, since readOptional has already refused a key without
    // a value.
    if (!plugin.m_strPlatform.IsEmpty() && plugin.m_strPlatform.CompareNoCase("NTx86") != 0 &&
        plugin.m_strPlatform.CompareNoCase("NTamd64") != 0) {
        refusal = {10, "Platform"};
        return false;
    }
    return true;
}

}  // namespace

BOOL CZQISetupIniInfo::kPluginList() {
    m_strErrorKeyName = "PLUGIN.";
    const char* systemName = runningSystemName();
    const CString folder = installerFolder();
    CStringList sections;
    // With no section named, the call yields the section names. If it fails the step still
    // succeeds and leaves the list as it was.
    if (!CCommonFunction::kStdAfxEnumPrivateProfileKeys(m_strIniFile, nullptr, sections)) {
        kWriteDetailLog("CZQISetupIniInfo::kPluginList() return TRUE (1) LastError=%u\n",
                        GetLastError());
        return TRUE;
    }
    m_listPlugin.RemoveAll();
    for (POSITION pos = sections.GetHeadPosition(); pos;) {
        CString section = sections.GetNext(pos);
        // Makes the search below independent of case. INI lookups ignore case, so the changed name
        // still finds its section.
        section.MakeUpper();
        if (section.Find("PLUGIN.") < 0)
            continue;
        Refusal refusal;
        const Applies applies = checkSupportOS(section, systemName, refusal);
        if (applies == Applies::kNo)
            continue;
        CPluginInfo plugin;
        // A refused SupportOS skips readPlugin, which keeps the exit number and key already in the
        // refusal.
        if (applies == Applies::kYes && readPlugin(section, folder, plugin, refusal)) {
            m_listPlugin.AddTail(plugin);
            continue;
        }
        m_strErrorKeyName = refusal.key;
        kWriteDetailLog("CZQISetupIniInfo::kPluginList() return FALSE (%d) LastError=%u\n",
                        refusal.exit, GetLastError());
        kWriteDetailLog("  m_strIniFile=[%s]\n", m_strIniFile.GetString());
        kWriteDetailLog("  Section=[%s]\n", section.GetString());
        kWriteDetailLog("  Key=[%s]\n", refusal.key);
        return FALSE;
    }
    return TRUE;
}
