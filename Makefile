# Thin wrapper: installs what is missing, configures, builds and runs the tests.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all setup configure build test run asan bench fuzz fuzz-run clean format

all: build

setup:
	bash scripts/setup.sh

configure: setup
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# Sets up a stand-in printer of the sample model on a fresh stand-in machine and lists its
# features through the capability database module's exports.
RUN_ROOT ?= $(BUILD)/run-machine
run: build
	rm -rf $(RUN_ROOT)
	QIVS_PLATFORM_ROOT=$(abspath $(RUN_ROOT)) $(BUILD)/tools/cdblist

# The same suite under AddressSanitizer and UndefinedBehaviorSanitizer.
asan:
	$(MAKE) test BUILD=build-asan CMAKE_FLAGS="-DQIVS_SANITIZE=ON"

bench:
	$(MAKE) build CMAKE_FLAGS="-DQIVS_BUILD_BENCH=ON"

# The libFuzzer targets (fuzz/), built with clang in their own build folder; the seed corpora
# go to build-fuzz/corpus/. The tests do not build or run them.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
fuzz: setup
	bash scripts/setup.sh --fuzz
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DQIVS_FUZZ=ON -DQIVS_BUILD_TESTS=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

# Runs every target for FUZZ_SECONDS, one after the other; findings land in $(FUZZ_BUILD)/findings/.
fuzz-run: fuzz
	bash scripts/fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) build-asan $(FUZZ_BUILD)
