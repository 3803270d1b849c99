// Processor fault codes as the exceptions the exports catch.
#include <gtest/gtest.h>

#include <string>

#include "common/foundation/StructuredException.h"

namespace {

// Holds what was caught as plain values, since the exception object is gone once its handler ends.
struct Thrown {
    std::string kind;
    std::string what;
    const void* address = nullptr;
};

// Builds the records the system would pass for a fault and reports which exception translate
// throws, so no real fault is needed. The context pointer stays null.
Thrown translated(DWORD code, PVOID address) {
    EXCEPTION_RECORD record{};
    record.ExceptionCode = code;
    record.ExceptionAddress = address;
    EXCEPTION_POINTERS pointers{&record, nullptr};
    try {
        StructuredException::translate(code, &pointers);
    } catch (const access_violation& e) {
        return {"access_violation", e.what(), e.address()};
    } catch (const divide_by_zero& e) {
        return {"divide_by_zero", e.what(), e.address()};
    } catch (const structured_exception& e) {
        return {"structured_exception", e.what(), e.address()};
    }
    // Reached only when translate returns without throwing; no row expects "nothing", so that
    // fails the test.
    return {"nothing", "", nullptr};
}

TEST(StructuredExceptionTest, EachFaultCodeBecomesItsException) {
    // Only its address matters: the exception must carry it on unchanged.
    int anchor = 0;
    const struct {
        DWORD code;
        const char* kind;
        const char* what;
    } cases[] = {
        {EXCEPTION_ACCESS_VIOLATION, "access_violation", "access violation"},
        {EXCEPTION_INT_DIVIDE_BY_ZERO, "divide_by_zero", "divide by zero"},
        {EXCEPTION_FLT_DIVIDE_BY_ZERO, "divide_by_zero", "divide by zero"},
        {EXCEPTION_STACK_OVERFLOW, "structured_exception",
         "unspecified Structured Exception0xc00000fd\n"},
        {0x80000003u, "structured_exception", "unspecified Structured Exception0x80000003\n"},
    };
    for (const auto& c : cases) {
        Thrown thrown = translated(c.code, &anchor);
        EXPECT_EQ(thrown.kind, c.kind) << std::hex << c.code;
        EXPECT_EQ(thrown.what, c.what) << std::hex << c.code;
        EXPECT_EQ(thrown.address, &anchor) << std::hex << c.code;
    }
}

}  // namespace
