// Short random identifiers: up to six lower-case base-36 characters.
#pragma once

#include <memory>
#include <string>

class RandomId {
  public:
    // A value drawn uniformly from [0, 36^6 - 1] in base 36 (empty for 0). The generator is
    // made on the first call, seeded from the wall clock and the processor clock; copies of a
    // RandomId share it. Throws nothing.
    std::wstring generate();

  private:
    struct Generator;
    std::shared_ptr<Generator> generator_;
};
