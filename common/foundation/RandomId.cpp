#include "common/foundation/RandomId.h"

#include <boost/random/mersenne_twister.hpp>

#include <windows.h>

#include "common/foundation/StringUtil.h"

namespace {

constexpr uint32_t kLargest = 2176782335u;  // 36^6 - 1

constexpr uint64_t kUnixEpochFileTime = 116444736000000000ull;  // 1970-01-01 in 100 ns units

// The C library's time() and clock(): seconds since 1970 and the process's clock ticks, both
// read through the machine's clock (the tick count is what the Windows runtime's clock()
// counts).
uint32_t clockSeed() {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const uint64_t fileTime = (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    const uint32_t seconds = static_cast<uint32_t>((fileTime - kUnixEpochFileTime) / 10000000u);
    const uint32_t ticks = GetTickCount();
    return seconds * ticks;
}

}  // namespace

struct RandomId::Generator {
    explicit Generator(uint32_t seed) : twister(seed) {}
    boost::random::mt19937 twister;
};

std::wstring RandomId::generate() {
    try {
        if (!generator_)
            generator_ = std::make_shared<Generator>(clockSeed());
        uint32_t value;
        do {
            value = static_cast<uint32_t>(generator_->twister());
        } while (value > kLargest);
        return StringUtil::toBase36(value);
    } catch (...) {
        return StringUtil::toBase36(clockSeed() % (kLargest + 1u));
    }
}
