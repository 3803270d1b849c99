// A driver module's settings file: the INI file beside the module, named after it (the base
// name less its last two characters, then "cl.ini"; "tonvexcl.ini" for a base name of two
// characters or fewer). Values are read afresh on every call (inside one driver call's CallMemo
// scope a value read once answers again); nothing is written.
#pragma once

#include <string>

#include <windows.h>

// The sections and keys of the settings files.
namespace ModuleIniKeys {
inline constexpr wchar_t common_scope[] = L"common_scope";
inline constexpr wchar_t ui_scope[] = L"ui_scope";
inline constexpr wchar_t gr_scope[] = L"gr_scope";

inline constexpr wchar_t CapsDB_DllName[] = L"CapsDB_DllName";
inline constexpr wchar_t JobCode_DllName[] = L"JobCode_DllName";
inline constexpr wchar_t IPP_DllName[] = L"IPP_DllName";
inline constexpr wchar_t Archive_FileName[] = L"Archive_FileName";
inline constexpr wchar_t Plugin_Repository_Filename[] = L"Plugin_Repository_Filename";
inline constexpr wchar_t Extension_Info_Filename[] = L"Extension_Info_Filename";
inline constexpr wchar_t GUI_DllName[] = L"GUI_DllName";
inline constexpr wchar_t Resource_DllName[] = L"Resource_DllName";
inline constexpr wchar_t UICore_DllName[] = L"UICore_DllName";
inline constexpr wchar_t MachineImage_FileName[] = L"MachineImage_FileName";
inline constexpr wchar_t GraphicsCore_DllName[] = L"GraphicsCore_DllName";
inline constexpr wchar_t TrackID_DllName[] = L"TrackID_DllName";
inline constexpr wchar_t CLPVivid_FileName[] = L"CLPVivid_FileName";
inline constexpr wchar_t CLPTone_FileName[] = L"CLPTone_FileName";
inline constexpr wchar_t CLPCharVivid_FileName[] = L"CLPCharVivid_FileName";
inline constexpr wchar_t CLPSimulationC_FileName[] = L"CLPSimulationC_FileName";
inline constexpr wchar_t CLPSimulationFX_FileName[] = L"CLPSimulationFX_FileName";
}  // namespace ModuleIniKeys

// The data files ModuleIni::getDataFilePath selects; any other value selects nothing.
enum class DataFileKind : int {
    archive = 0,
    pluginRepository = 1,
    machineImage = 2,
};

class ModuleIni {
  public:
    ModuleIni() = delete;

    // Every member answers empty on any failure, a null module or key included; none throws.

    // The settings file's full path.
    static std::wstring getFileName(HMODULE module);
    // The raw value (at most 259 characters; a longer one is cut).
    static std::wstring getString(HMODULE module, const wchar_t* key, const wchar_t* section);
    // The module's folder followed directly by the value, which is always taken as relative:
    // with no value it is the folder itself, ending with a backslash.
    static std::wstring getPath(HMODULE module, const wchar_t* key, const wchar_t* section);
    // getPath of Archive_FileName (common_scope), Plugin_Repository_Filename (common_scope)
    // or MachineImage_FileName (ui_scope).
    static std::wstring getDataFilePath(HMODULE module, DataFileKind kind);

    static constexpr DWORD valueBufferSize = 260;

  private:
    static std::wstring readString(HMODULE module, const wchar_t* key, const wchar_t* section);
};
