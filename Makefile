# Thin wrapper: installs what is missing, configures, builds and runs the tests.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all setup configure build build-run build-features build-sheets test run features sheets \
	asan bench fuzz fuzz-run fuzz-check clean format

all: build

setup:
	bash scripts/setup.sh

configure: setup
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The CMake targets the run and features commands use. Each tool's target depends on the
# modules, maker stand-ins and fixtures it loads at run time, so these build no test; the
# folder is configured as for the tests, so a later `make test` builds on what is there.
RUN_TARGETS ?= qivsprint dldump qivsdecode qivsinstall sample_media
FEATURES_TARGETS ?= cdblist
SHEETS_TARGETS ?= qivssheet $(RUN_TARGETS)

build-run: configure
	cmake --build $(BUILD) -j $(JOBS) --target $(RUN_TARGETS)

build-features: configure
	cmake --build $(BUILD) -j $(JOBS) --target $(FEATURES_TARGETS)

build-sheets: configure
	cmake --build $(BUILD) -j $(JOBS) --target $(SHEETS_TARGETS)

# On a fresh stand-in machine: installs the sample driver from its media ($(BUILD)/media) as
# the installer application does, with a printer of the sample model whose port is a file,
# prints the built-in test page on it through the stand-in engine, the graphics module and the
# post-processor, and summarises the QIVS job (copied to $(RUN_JOB)), each page drawn as a
# picture in $(RUN_PAGES).
RUN_ROOT ?= $(BUILD)/run-machine
RUN_JOB ?= $(BUILD)/run-testpage.qivs
RUN_PAGES ?= $(BUILD)/run-pages
RUN_PRINTER ?= Office 4536
RUN_LOG ?= $(BUILD)/run-install.log
run: build-run
	rm -rf $(RUN_ROOT) $(RUN_PAGES)
	mkdir -p $(RUN_ROOT) $(RUN_PAGES)
	QIVS_PLATFORM_ROOT=$(abspath $(RUN_ROOT)) $(BUILD)/tools/qivsinstall --printer "$(RUN_PRINTER)" \
	  --port 'C:\QIVS 4536.prn' --log $(abspath $(RUN_LOG)) $(abspath $(BUILD))/media
	QIVS_PLATFORM_ROOT=$(abspath $(RUN_ROOT)) $(BUILD)/tools/qivsprint --testpage \
	  --printer "$(RUN_PRINTER)" --out $(RUN_JOB) --png $(RUN_PAGES)

# Lists the sample printer's features through the capability database module's exports, on a
# fresh stand-in machine of its own.
FEATURES_ROOT ?= $(BUILD)/features-machine
features: build-features
	rm -rf $(FEATURES_ROOT)
	QIVS_PLATFORM_ROOT=$(abspath $(FEATURES_ROOT)) $(BUILD)/tools/cdblist

# On a fresh stand-in machine with the sample driver installed from its media as `run` does:
# the printer's document sheet and device sheet, every page shown and written as a picture
# ($(SHEETS_PAGES)/document/page-N.png, $(SHEETS_PAGES)/device/page-N.png) with its title
# printed; then "2-Sided Printing" set to "Off" with OK, the DEVMODE the sheet returned kept
# ($(SHEETS_DEVMODE)) and the test page printed with it ($(SHEETS_JOB)).
SHEETS_ROOT ?= $(BUILD)/sheets-machine
SHEETS_PAGES ?= $(BUILD)/sheet-pages
SHEETS_DEVMODE ?= $(BUILD)/sheets-devmode.bin
SHEETS_JOB ?= $(BUILD)/sheets-job.qivs
SHEETS_LOG ?= $(BUILD)/sheets-install.log
SHEETS_ENV = QIVS_PLATFORM_ROOT=$(abspath $(SHEETS_ROOT))
sheets: build-sheets
	rm -rf $(SHEETS_ROOT) $(SHEETS_PAGES) $(SHEETS_DEVMODE)
	mkdir -p $(SHEETS_ROOT)
	$(SHEETS_ENV) $(BUILD)/tools/qivsinstall --printer "$(RUN_PRINTER)" \
	  --port 'C:\QIVS 4536.prn' --log $(abspath $(SHEETS_LOG)) $(abspath $(BUILD))/media
	$(SHEETS_ENV) $(BUILD)/tools/qivssheet --printer "$(RUN_PRINTER)" --all-pages \
	  --png $(SHEETS_PAGES)/document
	$(SHEETS_ENV) $(BUILD)/tools/qivssheet --printer "$(RUN_PRINTER)" --device --all-pages \
	  --png $(SHEETS_PAGES)/device
	$(SHEETS_ENV) $(BUILD)/tools/qivssheet --printer "$(RUN_PRINTER)" \
	  --select "2-Sided Printing=Off" --ok --devmode-out $(SHEETS_DEVMODE)
	$(SHEETS_ENV) $(BUILD)/tools/qivsprint --testpage --printer "$(RUN_PRINTER)" \
	  --devmode $(SHEETS_DEVMODE) --out $(SHEETS_JOB)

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

# Runs every target for FUZZ_SECONDS, two at a time; findings land in $(FUZZ_BUILD)/findings/.
fuzz-run: fuzz
	bash scripts/fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# Runs every target once over its seed corpus, all at once: a target that no longer builds or
# starts, or fails on a seed, fails this.
fuzz-check: fuzz
	bash scripts/fuzz.sh $(FUZZ_BUILD) once

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) build-asan $(FUZZ_BUILD)
