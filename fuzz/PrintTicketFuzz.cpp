// A PrintTicket as an application hands it to the sample printer's PrintTicket provider: the
// document loaded by the XML DOM, then converted to a DEVMODE over the printer's default,
// asked for its capabilities and validated, each through the provider's ticket script.
#include <cstdint>

#include "fuzz/FuzzMachine.h"
#include "fuzz/TicketProvider.h"
#include "tools/sampleprinter/BuiltPackage.h"

namespace {

const wchar_t kPrinter[] = L"Office 4536";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::useFreshMachine();
    if (!sampleprinter::installSamplePackage(sampleprinter::builtPackageFiles(), kPrinter) ||
        !fuzz::openTicketProvider(kPrinter))
        __builtin_trap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::exerciseTicket(data, size);
    return 0;
}
