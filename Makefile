# make run    installs what is missing, builds and starts the console
# make test   also installs the test needs, builds and runs every test through CTest
# make bench  builds optimised and runs the benchmarks
# make tsan   runs the tests under ThreadSanitizer
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps test-deps configure build run test bench tsan clean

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

bench: test-deps
	@cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVC_LOCK_CHECKS=OFF -DVC_BUILD_TESTS=OFF >/dev/null
	@cmake --build build-bench -j$(JOBS)
	@scripts/run-benchmarks build-bench

# The browser tests and the real web view are left out: the web engine's own processes do not run
# under ThreadSanitizer.
tsan: test-deps
	@cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DVC_TSAN=ON -DVC_BUILD_BENCH=OFF >/dev/null
	@cmake --build build-tsan -j$(JOBS)
	cd build-tsan && TSAN_OPTIONS="halt_on_error=1 suppressions=$(CURDIR)/tests/tsan.supp" \
		ctest --output-on-failure -j$(JOBS) -LE e2e -E MainWindowUnderXvfb

clean:
	rm -rf build build-bench build-tsan
