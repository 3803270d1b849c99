// Lists the features of the sample printer on the stand-in machine the way its user reads
// them (see FeatureListing.h). The sample package is installed first when the printer is not
// there yet; a printer installed by an earlier run, or by the print tool, is used as it is.
// It plays the printer interface module: the data layer's capability database client, which
// asks the capability database module only through its exports, and the wording database
// over that client, with the printer's installed options loaded from its data.
#include <windows.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "common/foundation/CriticalSectionLock.h"
#include "common/foundation/DriverContext.h"
#include "common/foundation/PrinterHandle.h"
#include "common/foundation/StringUtil.h"
#include "common/include/LangDB.h"
#include "driver/ui/mono/ddi/interface/datalayer/CapsDBIF.h"
#include "driver/ui/mono/ddi/interface/datalayer/MetaData.h"
#include "driver/ui/mono/ddi/interface/datalayer/Validation.h"
#include "driver/ui/mono/ddi/interface/services/Encrypt.h"
#include "tools/cdblist/FeatureListing.h"
#include "tools/sampleprinter/BuiltPackage.h"
#include "tools/sampleprinter/LoadedModule.h"
#include "tools/sampleprinter/SamplePrinter.h"

namespace {

const std::wstring kPrinter = L"Office 4536";

int fail(const char* what) {
    std::fprintf(stderr, "cdblist: %s (error %u)\n", what, static_cast<unsigned>(GetLastError()));
    return 1;
}

// The options installed on the device sheet live in the printer's data, not in the capability
// database module's defaults: loading the model with the registry on brings them in, as the
// module's capability calls do. False when the validation cannot be made.
bool loadPrinterSettings(HMODULE module, CriticalSectionLock& lock, PrinterHandle& printer,
                         MetaDataIF& model, DriverContext& context) {
    std::unique_ptr<Encrypt> translator(Encrypt::create(module));
    std::unique_ptr<ValidationIF> validation(
        translator ? Validation::create(module, &lock, translator.get(), &printer, kPrinter.c_str(),
                                        printer.getDriverName(), &model, &context)
                   : nullptr);
    if (!validation)
        return false;
    validation->enableRegistry();
    validation->load(nullptr, nullptr, 0);
    validation->disableRegistry();
    return true;
}

int list(HMODULE module) {
    CriticalSectionLock lock;
    lock.initialize();
    // As the printer interface module's conversions (DrvConvertDevMode) see the printer: with
    // the hook plug-in's features, which it lists with their fonts.
    DriverContext context(DriverContext::kHookFeatures | DriverContext::kPrinterNameFromSpooler |
                          DriverContext::kPrinterInterfaceCall);
    std::unique_ptr<PrinterHandle> printer(
        PrinterHandle::createByName(kPrinter.c_str(), 1, &context));
    if (!printer)
        return fail("cannot open the printer");
    std::unique_ptr<MetaDataIF> model(
        MetaData::create(module, &lock, printer.get(), &context, nullptr));
    if (!model || !loadPrinterSettings(module, lock, *printer, *model, context))
        return fail("no capability database for the printer");
    CapsDBIF* capsDB = model->getCapsDB();
    LangDB* wording = model->getLangDB();
    if (!capsDB || !capsDB->getModelName())
        return fail("no capability database for the printer");
    if (!wording)
        return fail("no wording database for the printer");
    std::cout << StringUtil::wideToUtf8(capsDB->getModelName()) << " on "
              << StringUtil::wideToUtf8(kPrinter) << "\n\n";
    FeatureListing(*capsDB, *wording).write(std::cout);
    return 0;
}

}  // namespace

int main() {
    const sampleprinter::PackageFiles files = sampleprinter::builtPackageFiles();
    if (sampleprinter::ensureSamplePackage(files, kPrinter) == sampleprinter::Installation::kFailed)
        return fail("cannot install the sample printer");
    // The data layer reads the settings file beside the module it is given; the capability
    // database module shares tonvexcl.ini with the printer interface module it stands for.
    // The package's module stays loaded for as long as the work runs.
    sampleprinter::LoadedModule module(sampleprinter::installedModulePath());
    if (!module.handle)
        return fail("cannot load tonvexcd.dll");
    return list(module.handle);
}
