#include "common/foundation/RandomId.h"

#include <boost/random/mersenne_twister.hpp>

#include "common/foundation/StringUtil.h"
#include "platform/core/clock.h"

namespace {

constexpr uint32_t kLargest = 2176782335u;  // 36^6 - 1

uint32_t clockSeed() {
    uint32_t seconds = static_cast<uint32_t>(platform::clock::cTime());
    uint32_t ticks = static_cast<uint32_t>(platform::clock::cClock());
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
