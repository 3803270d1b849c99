// The maker's account libraries as their installers would leave them: the stand-in modules
// copied into an install folder of the stand-in machine, registered under HKEY_LOCAL_MACHINE,
// and the scenario they answer from.
#pragma once

#include <string>
#include <vector>

namespace platform::testing {

// ---- Authentication library QADcntrl.dll -------------------------------------------------
constexpr const wchar_t* kAuthenticationFolder = L"C:\\Program Files\\VELMO\\QADLib\\";

// Copies the stand-in into the folder (a Windows path) and sets "InstallPath" to it.
void installAuthenticationLibrary(const std::wstring& folder = kAuthenticationFolder);
// Sets "InstallPath" alone (any text, "" included).
void setAuthenticationInstallPath(const std::wstring& value);
// The account the library hands out and the maximum lengths it reports.
void setAuthenticationAccount(const std::wstring& userName, const std::wstring& password,
                              unsigned maxUserName = 32, unsigned maxPassword = 32);
// The result of one of QADGetLibMode, QADGetMaxLength, QADOpen, QADGetUserAccount.
void setAuthenticationResult(const std::wstring& function, int result);
// The calls the library received, in order ("QADOpen", ...; "name!" for refused arguments).
std::vector<std::wstring> authenticationCalls();

// ---- User-code provider -----------------------------------------------------------------
constexpr const wchar_t* kUserCodeProviderPath =
    L"C:\\Program Files\\VELMO\\tonucode\\ucprovider.dll";

// Copies the stand-in to the path (a Windows path) and sets "ProviderDLL" to it.
void installUserCodeProvider(const std::wstring& path = kUserCodeProviderPath);
// Sets "ProviderDLL" alone.
void setUserCodeProviderPath(const std::wstring& value);
void setUserCode(const std::wstring& code);
// The size the provider reports when asked for it (default: the code's length + 1).
void setUserCodeSize(unsigned size);
// The result of "QUCOpenUCDataA", "SizeQuery" (QUCGetClientUserCodeA asked for the size) or
// "Fetch" (QUCGetClientUserCodeA given the buffer).
void setUserCodeResult(const std::wstring& step, int result);
std::vector<std::wstring> userCodeProviderCalls();

// ---- Job-code translator qjcode64.dll ------------------------------------------------------
// Copies the stand-in into the folder (a Windows path ending with "\"); its settings file
// qjcode64.ini beside it holds [translator] Parameter (30 hexadecimal digits) and
// GetInterfaceResult.
void installJobCodeTranslator(const std::wstring& folder);

// ---- Render hook module renderhook.dll -----------------------------------------------------
// Copies the stand-in to the path (a Windows path).
void installRenderHook(const std::wstring& path);

// ---- Renderer plug-in qcirender.dll ------------------------------------------------------
// The built stand-in's bytes, for a plug-in repository; the variant "qcirender_nopaint.dll"
// lacks QCI_PaintImage.
std::string renderPluginBytes(const std::string& fileName = "qcirender.dll");
// What QCI_PaintImage answers after painting (default 1).
void setRenderPluginAnswer(int answer);
// "QCI_CreateObject", "QCI_PaintImage", "QCI_ReleaseObject" per call ("name!" for a foreign
// object), until cleared.
std::vector<std::wstring> renderPluginCalls();
void clearRenderPluginCalls();
// The items of the last paint ("name=value;..."), and the bitmap it painted into ("96x96").
std::wstring renderPluginItems();
std::wstring renderPluginBitmapSize();

// ---- Track-ID library qtrkid64.dll -------------------------------------------------------
// Copies the stand-in into the folder (a Windows path ending with "\").
void installTrackIdLibrary(const std::wstring& folder);
// The ID it hands out (default: one of its own, 20 characters).
void setTrackId(const std::wstring& id);
// Its result (default 0) and the length it reports (default: the characters written).
void setTrackIdResult(int result);
void setTrackIdLength(unsigned length);
// "TIMakeTrackID" per call; "TIMakeTrackID!" for refused arguments.
std::vector<std::wstring> trackIdCalls();

// ---- Print-log library qdrvlg64.dll -----------------------------------------------------
// Copies the stand-in into the folder (a Windows path ending with "\") and has it record its
// calls; the edit module loads it by its bare name, so the system folder is the usual place.
constexpr const wchar_t* kSystemFolder = L"C:\\Windows\\System32\\";
void installPrintLogLibrary(const std::wstring& folder = kSystemFolder);
// The information versions QDrvLogInitializeInfo accepts ("3,2" by default) and the record
// versions QDrvLogFormatRecord accepts ("9,8,7,6,4,3,2").
void setPrintLogInfoVersions(const std::wstring& list);
void setPrintLogRecordVersions(const std::wstring& list);
// The result of one export ("QDrvLogInitializeInfo", ...), answered without doing anything.
void setPrintLogResult(const std::wstring& function, int result);
// "QDrvLogInitializeInfo 3", "QDrvLogFormatRecord 9 3 size", "QDrvLogWriteRecord 9 64", ...
std::vector<std::wstring> printLogCalls();

// ---- Language monitor qivslm.dll ---------------------------------------------------------
// Copies the stand-in into the system folder, where the spooler loads monitors from.
void installLanguageMonitor();

}  // namespace platform::testing
