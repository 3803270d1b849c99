/*
 * Builds a web address from the device's reported one and hands it to the shell. execute() reads
 * the feature at the moment it runs, so it uses the model's current value, and it does nothing if
 * the item, its value or a usable address is missing.
 */
#include "driver/ui/mono/gui/dll/coordinators/NetPanelView.h"

#include <cwctype>

#include <shellapi.h>

#include "common/script/SharedChecked.h"
#include "driver/ui/mono/gui/dll/Application.h"
#include "driver/ui/mono/gui/dll/controls/GuardedCreate.h"

namespace {

// The device's answer goes to the browser's command line: only the characters of a host name,
// a dotted IPv4 address or an IPv6 literal with its zone pass.
bool isPlainAddress(const std::wstring& address) {
    if (address.empty())
        return false;
    // The ranges are spelled out, so only ASCII letters and digits count. A single space, quote or
    // slash rejects the whole address.
    for (wchar_t c : address) {
        const bool letterOrDigit =
            (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9');
        if (!letterOrDigit && c != L'.' && c != L'-' && c != L':' && c != L'%')
            return false;
    }
    return true;
}

}  // namespace

std::shared_ptr<NetPanelView> NetPanelView::create(const std::wstring& name,
                                                   const std::shared_ptr<Application>& model) {
    return guardedCreate([&] {
        auto view = makeSharedChecked(new NetPanelView(name, model, nullptr, nullptr));
        view->attach();
        return view;
    });
}

std::wstring NetPanelView::pageOf(const std::wstring& address) {
    if (!isPlainAddress(address))
        return std::wstring();
    // Any colon selects the bracketed form, which keeps the literal's colons apart from a port
    // separator: "fe80::1" is bracketed, "printer-1" is not.
    if (address.find(L':') == std::wstring::npos)
        return L"http://" + address;
    return L"http://[" + address + L"]";
}

void NetPanelView::execute() {
    try {
        const CDB_Item_S* item = model() ? model()->getItemInfo(L"npvportname") : nullptr;
        if (!item || !item->currentValue)
            return;
        const std::wstring page = pageOf(item->currentValue);
        if (page.empty())
            return;
        ShellExecuteW(nullptr, L"open", page.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    } catch (...) {
    }
}
