// A fresh stand-in machine for one benchmark: a temporary root, removed at the end (kept when
// QIVS_BENCH_KEEP_ROOT is set, so that a profiler can still read the modules installed there).
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/testing/Machine.h"

class BenchMachine {
  public:
    BenchMachine() {
        char dir[] = "/tmp/qivs-bench-XXXXXX";
        path_ = ::mkdtemp(dir) ? dir : "";
        ::setenv("QIVS_PLATFORM_ROOT", path_.c_str(), 1);
        platform::runResetHooks();
    }
    ~BenchMachine() {
        platform::runResetHooks();
        if (std::getenv("QIVS_BENCH_KEEP_ROOT"))
            return;
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    BenchMachine(const BenchMachine&) = delete;
    BenchMachine& operator=(const BenchMachine&) = delete;

    const std::string& path() const { return path_; }

  private:
    std::string path_;
};
