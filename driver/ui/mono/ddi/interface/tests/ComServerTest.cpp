// The module's COM entry points, the class factory and the provider object's shell.
#include <combaseapi.h>
#include <prntvpt.h>
#include <unknwn.h>

#include "driver/ui/mono/ddi/interface/tests/InterfaceMachine.h"
#include "platform/testing/Faults.h"

namespace interface_test {
namespace {

// {46AC151B-8490-4531-96CC-55BF2BF19E11}
constexpr CLSID kProviderClass = {
    0x46AC151B, 0x8490, 0x4531, {0x96, 0xCC, 0x55, 0xBF, 0x2B, 0xF1, 0x9E, 0x11}};
// Any other class.
constexpr CLSID kOtherClass = {
    0x46AC151B, 0x8490, 0x4531, {0x96, 0xCC, 0x55, 0xBF, 0x2B, 0xF1, 0x9E, 0x12}};

// Drives the module's exported COM entry points as a COM client would: SetUp looks them up in the
// loaded module, factory() asks for the provider's class object, and provider() creates a provider
// from it. Both helpers hand back raw interface pointers whose reference belongs to the test, so
// each test has to release what it takes. That bookkeeping matters, because the unload answer
// changes from S_OK to S_FALSE while a provider lives or a server lock is held.
class ComServerTest : public InterfaceMachine {
  protected:
    void SetUp() override {
        InterfaceMachine::SetUp();
        getClassObject_ = entry<PFN_DllGetClassObject>("DllGetClassObject");
        canUnloadNow_ = entry<PFN_DllCanUnloadNow>("DllCanUnloadNow");
        // A fatal failure in SetUp keeps googletest from running the test body, so no test calls
        // through a null entry point.
        ASSERT_NE(getClassObject_, nullptr);
        ASSERT_NE(canUnloadNow_, nullptr);
    }
    IClassFactory* factory() {
        void* object = nullptr;
        // The expectation is non-fatal because an ASSERT cannot be used in a function that returns
        // a value; on failure the caller gets whatever the call left in object, which starts as
        // null.
        EXPECT_EQ(getClassObject_(kProviderClass, IID_IClassFactory, &object), S_OK);
        return static_cast<IClassFactory*>(object);
    }
    IPrintTicketProvider* provider(IClassFactory* from) {
        void* object = nullptr;
        EXPECT_EQ(from->CreateInstance(nullptr, IID_IPrintTicketProvider, &object), S_OK);
        return static_cast<IPrintTicketProvider*>(object);
    }

    PFN_DllGetClassObject getClassObject_ = nullptr;
    PFN_DllCanUnloadNow canUnloadNow_ = nullptr;
};

TEST_F(ComServerTest, ClassObjectIsOnlyForTheProviderClass) {
    EXPECT_EQ(getClassObject_(kProviderClass, IID_IClassFactory, nullptr), E_POINTER);
    // The pointer starts at a non-null dummy value, so the null check after the refused call
    // proves that the call itself cleared it.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(getClassObject_(kOtherClass, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);
    object = reinterpret_cast<void*>(1);
    EXPECT_EQ(getClassObject_(kProviderClass, IID_IPrintTicketProvider, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    ASSERT_EQ(getClassObject_(kProviderClass, IID_IUnknown, &object), S_OK);
    // A count of 0 after one Release shows that the class object came with exactly one reference,
    // the caller's.
    EXPECT_EQ(static_cast<IUnknown*>(object)->Release(), 0u);
}

TEST_F(ComServerTest, CreateInstanceRefusesNullOutputAndAggregation) {
    IClassFactory* classFactory = factory();
    ASSERT_NE(classFactory, nullptr);
    EXPECT_EQ(classFactory->CreateInstance(nullptr, IID_IPrintTicketProvider, nullptr), E_POINTER);
    void* object = reinterpret_cast<void*>(1);
    // Any non-null outer object asks for aggregation; the class factory merely serves as one that
    // is at hand.
    EXPECT_EQ(classFactory->CreateInstance(classFactory, IID_IPrintTicketProvider, &object),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(classFactory->CreateInstance(nullptr, IID_IClassFactory, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    // S_OK while the class object is still held: a class object alone does not keep the module
    // loaded, and the refused creations left no count behind.
    EXPECT_EQ(canUnloadNow_(), S_OK);
    classFactory->Release();
}

TEST_F(ComServerTest, ModuleStaysWhileAProviderLivesOrTheServerIsLocked) {
    IClassFactory* classFactory = factory();
    ASSERT_NE(classFactory, nullptr);
    IPrintTicketProvider* ticketProvider = provider(classFactory);
    ASSERT_NE(ticketProvider, nullptr);
    // The class object goes first, so the S_FALSE that follows can only come from the provider.
    classFactory->Release();
    EXPECT_EQ(canUnloadNow_(), S_FALSE);
    // Creation gave one reference, so the count runs 2, 1, 0, and the module may unload only once
    // it reaches 0.
    EXPECT_EQ(ticketProvider->AddRef(), 2u);
    EXPECT_EQ(ticketProvider->Release(), 1u);
    EXPECT_EQ(canUnloadNow_(), S_FALSE);
    EXPECT_EQ(ticketProvider->Release(), 0u);
    EXPECT_EQ(canUnloadNow_(), S_OK);

    classFactory = factory();
    EXPECT_EQ(classFactory->LockServer(TRUE), S_OK);
    // The lock must outlive the class object it was taken through; it is undone below through one
    // obtained by a new request.
    classFactory->Release();
    EXPECT_EQ(canUnloadNow_(), S_FALSE);
    classFactory = factory();
    EXPECT_EQ(classFactory->LockServer(FALSE), S_OK);
    classFactory->Release();
    EXPECT_EQ(canUnloadNow_(), S_OK);
}

TEST_F(ComServerTest, ProviderAnswersItsInterfacesAndVersionOne) {
    IClassFactory* classFactory = factory();
    IPrintTicketProvider* ticketProvider = provider(classFactory);
    classFactory->Release();
    ASSERT_NE(ticketProvider, nullptr);
    void* object = nullptr;
    // A null output yields E_FAIL here, unlike the E_POINTER of DllGetClassObject and
    // CreateInstance.
    EXPECT_EQ(ticketProvider->QueryInterface(IID_IUnknown, nullptr), E_FAIL);
    EXPECT_EQ(ticketProvider->QueryInterface(IID_IClassFactory, &object), E_NOINTERFACE);
    ASSERT_EQ(ticketProvider->QueryInterface(IID_IUnknown, &object), S_OK);
    static_cast<IUnknown*>(object)->Release();

    INT* versions = nullptr;
    INT count = 0;
    ASSERT_EQ(ticketProvider->GetSupportedVersions(nullptr, &versions, &count), S_OK);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(versions[0], 1);
    // The provider allocates the array with the COM task allocator and the caller frees it.
    CoTaskMemFree(versions);
    // With the allocation set to fail, the same valid arguments as before must give E_OUTOFMEMORY.
    platform::faults::arm("CoTaskMemAlloc");
    EXPECT_EQ(ticketProvider->GetSupportedVersions(nullptr, &versions, &count), E_OUTOFMEMORY);
    EXPECT_EQ(ticketProvider->GetSupportedVersions(nullptr, nullptr, &count), E_INVALIDARG);
    EXPECT_EQ(ticketProvider->GetSupportedVersions(nullptr, &versions, nullptr), E_INVALIDARG);
    ticketProvider->Release();
}

}  // namespace
}  // namespace interface_test
