// The component factory of a call and what it makes over the sample printer.
#include <memory>

#include "common/foundation/CriticalSectionLock.h"
#include "common/foundation/DriverContext.h"
#include "common/foundation/PrinterHandle.h"
#include "driver/ui/mono/ddi/interface/ComponentFactory.h"
#include "driver/ui/mono/ddi/interface/CpsuiGui.h"
#include "driver/ui/mono/ddi/interface/GuiIF.h"
#include "driver/ui/mono/ddi/interface/datalayer/CapsDBDll.h"
#include "driver/ui/mono/ddi/interface/datalayer/MetaDataIF.h"
#include "driver/ui/mono/ddi/interface/datalayer/ValidationIF.h"
#include "driver/ui/mono/ddi/interface/personal/PrivateInformationUIInterface.h"
#include "driver/ui/mono/ddi/interface/services/Encrypt.h"
#include "driver/ui/mono/ddi/interface/tests/InterfaceMachine.h"

namespace interface_test {
namespace {

// Builds the objects that a component factory depends on, over the installed sample printer, and
// checks what the factory makes from them. SetUp prepares the lock, capability library, translator
// and printer handle, which the fixture keeps for the whole test while the factory receives only
// their addresses. The tests own whatever the factory returns and hold it in unique_ptrs, so the
// components are gone before the fixture's members are.
class ComponentFactoryTest : public InterfaceMachine {
  protected:
    void SetUp() override {
        InterfaceMachine::SetUp();
        // The lock is initialized before anything that receives its address is made.
        lock_.initialize();
        capsDB_.reset(CapsDBDll::create(module_));
        translator_.reset(Encrypt::create(module_));
        printer_.reset(PrinterHandle::createByName(kPrinterName.c_str(), 0, nullptr));
        ASSERT_NE(capsDB_, nullptr);
        ASSERT_NE(printer_, nullptr);
    }
    // Returns a raw pointer that the caller owns, or null when a reference is refused; only the
    // context varies between callers.
    ComponentFactoryIF* factory(DriverContext* context) {
        return ComponentFactory::create(module_, &lock_, translator_.get(), capsDB_.get(),
                                        printer_.get(), context);
    }

    // Members are destroyed in reverse order, so the lock and the context outlive the three
    // objects declared after them.
    CriticalSectionLock lock_;
    DriverContext context_{14};
    std::unique_ptr<CapsDBDll> capsDB_;
    std::unique_ptr<Encrypt> translator_;
    std::unique_ptr<PrinterHandle> printer_;
};

TEST_F(ComponentFactoryTest, EveryReferenceIsNeeded) {
    // Each case nulls one argument and keeps the others valid, so a null result can be put down to
    // that argument: here the context, then the module, the translator and the printer.
    EXPECT_EQ(factory(nullptr), nullptr);
    EXPECT_EQ(ComponentFactory::create(nullptr, &lock_, translator_.get(), capsDB_.get(),
                                       printer_.get(), &context_),
              nullptr);
    EXPECT_EQ(ComponentFactory::create(module_, &lock_, nullptr, capsDB_.get(), printer_.get(),
                                       &context_),
              nullptr);
    EXPECT_EQ(ComponentFactory::create(module_, &lock_, translator_.get(), capsDB_.get(), nullptr,
                                       &context_),
              nullptr);
}

TEST_F(ComponentFactoryTest, MakesTheCallsComponents) {
    // Declared first and therefore destroyed last, after every component it made.
    std::unique_ptr<ComponentFactoryIF> made(factory(&context_));
    ASSERT_NE(made, nullptr);
    std::unique_ptr<MetaDataIF> metadata(made->createMetaData());
    ASSERT_NE(metadata, nullptr);
    // The same address comes back: the model refers to the fixture's context and holds no copy of
    // its own.
    EXPECT_EQ(metadata->getContext(), &context_);
    std::unique_ptr<ValidationIF> validation(made->createValidation(metadata.get()));
    EXPECT_NE(validation, nullptr);
    // Validation and pages are both built over a model, so a null model gives null for each.
    EXPECT_EQ(made->createValidation(nullptr), nullptr);
    std::unique_ptr<PrivateInformationUIInterface> personal(made->createPrivateInformationUI());
    EXPECT_NE(personal, nullptr);
    // The sample package names no user-interface module: the pages are the option tree's.
    std::unique_ptr<GuiIF> gui(made->createGui(metadata.get(), nullptr));
    // The cast gives null for a null pointer as well as for another type, so this one check covers
    // both.
    EXPECT_NE(dynamic_cast<CpsuiGui*>(gui.get()), nullptr);
    EXPECT_EQ(made->createGui(nullptr, nullptr), nullptr);
}

}  // namespace
}  // namespace interface_test
