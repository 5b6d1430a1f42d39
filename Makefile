# make run    installs what is missing, builds and starts the console
# make test   also installs the test needs, builds and runs every test through CTest
# make bench  builds optimised and runs the benchmarks
# make tsan   runs the tests under ThreadSanitizer
# make fuzz   fuzzes every parser of outside bytes, FUZZ_SECONDS each (FUZZ_PARALLEL at once)
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
FUZZ_SECONDS ?= 600
FUZZ_PARALLEL ?= 1

.PHONY: all deps test-deps configure build run test bench tsan fuzz-build fuzz-replay fuzz clean

all: build

deps:
	@scripts/install-deps

test-deps:
	@scripts/install-deps --test

configure:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j$(JOBS)

run: deps
	@$(MAKE) --no-print-directory build
	$(BUILD)/vowcaster

test: test-deps
	@$(MAKE) --no-print-directory build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS) --timeout 600
	@$(MAKE) --no-print-directory fuzz-replay

bench: test-deps
	@cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVC_LOCK_CHECKS=OFF -DVC_BUILD_TESTS=OFF >/dev/null
	@cmake --build build-bench -j$(JOBS)
	@scripts/run-benchmarks build-bench

# The browser tests and the windows holding the real web view are left out: the web engine is not
# built for ThreadSanitizer, which reports races inside its own allocator.
tsan: test-deps
	@cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DVC_TSAN=ON -DVC_BUILD_BENCH=OFF >/dev/null
	@cmake --build build-tsan -j$(JOBS)
	cd build-tsan && TSAN_OPTIONS="halt_on_error=1 suppressions=$(CURDIR)/tests/tsan.supp" \
		ctest --output-on-failure -j$(JOBS) -LE e2e -E "MainWindowUnderXvfb|TVWindowUnderXvfb"

# The fuzz harnesses in a tree of their own: clang 19, libFuzzer, AddressSanitizer and UBSan.
fuzz-build: test-deps
	@cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-19 \
		-DCMAKE_CXX_COMPILER=clang++-19 -DVC_FUZZ=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build build-fuzz -j$(JOBS)

# Each harness once over its seeds and saved findings: a fixed crash stays fixed.
fuzz-replay: fuzz-build
	cd build-fuzz && ctest --output-on-failure -j$(JOBS) -L fuzz

fuzz: fuzz-build
	@scripts/run-fuzz build-fuzz $(FUZZ_SECONDS) $(FUZZ_PARALLEL)

clean:
	rm -rf build build-bench build-tsan build-fuzz
