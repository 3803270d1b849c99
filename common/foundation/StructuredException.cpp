/*
 * Turns a fault's code and record into a C++ exception. The code alone picks the class, while the
 * record supplies the address and message, so null pointers still give the right class, with a
 * null address.
 */
#include "common/foundation/StructuredException.h"

#include <cstdio>

namespace {

const EXCEPTION_RECORD* recordOf(const EXCEPTION_POINTERS* pointers) {
    return pointers ? pointers->ExceptionRecord : nullptr;
}

// Code 0xC0000005 ends the message in "0xc0000005"; a null record gives "0x0". Eight hex digits at
// most fit the buffer easily.
std::string messageOf(const EXCEPTION_RECORD* record) {
    char digits[16];
    std::snprintf(digits, sizeof(digits), "%x", record ? record->ExceptionCode : 0u);
    return std::string("unspecified Structured Exception") + "0x" + digits + "\n";
}

}  // namespace

structured_exception::structured_exception(const EXCEPTION_POINTERS* pointers)
    : address_(recordOf(pointers) ? recordOf(pointers)->ExceptionAddress : nullptr),
      message_(messageOf(recordOf(pointers))) {}

namespace StructuredException {

void translate(unsigned int code, const EXCEPTION_POINTERS* pointers) {
    switch (code) {
        case EXCEPTION_ACCESS_VIOLATION:
            throw access_violation(pointers);
        case EXCEPTION_FLT_DIVIDE_BY_ZERO:
        case EXCEPTION_INT_DIVIDE_BY_ZERO:
            throw divide_by_zero(pointers);
        default:
            throw structured_exception(pointers);
    }
}

void installTranslator() {}

}  // namespace StructuredException
