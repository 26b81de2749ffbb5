# Wraps CMake; no compile logic here. `make run` builds and starts the
# program (optimised, in build-run/), `make test` builds and runs every
# suite (Debug, in build/), `make bench` the benchmarks.
BUILD_TYPE ?= Debug
CMAKE_EXTRA_FLAGS ?=
TEST_FILTER ?=
BUILD_DIR ?= build
-include local.mk

GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo Ninja || echo "Unix Makefiles")
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all bootstrap build build-asan run test test-asan test-host test-ui test-e2e lint bench format clean distclean FORCE

all: build

bootstrap:
	@scripts/bootstrap

# The build the tests need: the window, the host tests and the test program
# (pdv-tarvo-test, which obeys the test switches; pdv-tarvo, which `make run`
# starts, ignores them). Every option is passed, so a build folder cached
# with other values is configured again, never reused as it is.
CONFIG_FLAGS := -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DPDV_BUILD_SHELL=ON \
	-DPDV_BUILD_TESTS=ON -DPDV_TEST_SWITCHES=ON $(CMAKE_EXTRA_FLAGS)

$(BUILD_DIR)/.config-flags: FORCE
	@mkdir -p $(BUILD_DIR)
	@echo '$(CONFIG_FLAGS)' | cmp -s - $@ || echo '$(CONFIG_FLAGS)' > $@

$(BUILD_DIR)/.configured: CMakeLists.txt $(BUILD_DIR)/.config-flags
	cmake -S . -B $(BUILD_DIR) $(CONFIG_FLAGS)
	@touch $@

build: bootstrap $(BUILD_DIR)/.configured
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The same build under AddressSanitizer and UndefinedBehaviorSanitizer, in a
# folder of its own: `make test` runs the host tests and the real-window
# tests of the bridge and the backups over it (scripts/run-sanitized).
ASAN_DIR ?= build-asan
ASAN_FLAGS := -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=Debug -DPDV_BUILD_SHELL=ON \
	-DPDV_BUILD_TESTS=ON -DPDV_TEST_SWITCHES=ON -DPDV_SANITIZE=address,undefined $(CMAKE_EXTRA_FLAGS)

build-asan: bootstrap
	cmake -S . -B $(ASAN_DIR) $(ASAN_FLAGS)
	cmake --build $(ASAN_DIR) -j $(JOBS)

# `make run` starts the program as a shop runs it: optimised, with debug
# information for the error reports, in a build folder of its own (the
# window, no tests, no test switches).
RUN_DIR ?= build-run
RUN_FLAGS := -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPDV_BUILD_SHELL=ON \
	-DPDV_BUILD_TESTS=OFF -DPDV_TEST_SWITCHES=OFF $(CMAKE_EXTRA_FLAGS)

run: bootstrap
	cmake -S . -B $(RUN_DIR) $(RUN_FLAGS)
	cmake --build $(RUN_DIR) -j $(JOBS) --target pdv-tarvo
	scripts/run-app $(RUN_DIR)

# Every suite over the Debug build, then the host tests and the bridge's and
# backups' real-window tests over the sanitized build; both always run.
test: build build-asan
	@status=0; scripts/run-tests $(BUILD_DIR) "$(TEST_FILTER)" || status=1; \
	scripts/run-sanitized $(ASAN_DIR) "$(TEST_FILTER)" || status=1; exit $$status

# The sanitized part of `make test` alone.
test-asan: build-asan
	scripts/run-sanitized $(ASAN_DIR) "$(TEST_FILTER)"

# One suite at a time, on the same build. TEST_FILTER narrows the host tests
# (ctest -R), UI_TESTS and E2E_TESTS name the files to run (default: all).
UI_TESTS ?= $(shell find tests/ui -name '*.test.js' | sort) $(wildcard tests/scripts/*.test.js)
E2E_TESTS ?= $(shell find tests/e2e -name '*.test.js' | sort)

test-host: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS) $(if $(TEST_FILTER),-R "$(TEST_FILTER)")

test-ui: bootstrap
	node --test $(UI_TESTS)

test-e2e: build
	PDV_BUILD_DIR=$(BUILD_DIR) dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" \
		scripts/run-e2e $(E2E_TESTS)

# ESLint over the page scripts, the build scripts, the tests and the benchmarks.
lint: bootstrap
	node_modules/.bin/eslint ui/app ui/*.js scripts tests bench

# Benchmarks measure an optimised build of their own.
BENCH_DIR ?= build-release
bench: bootstrap
	cmake -S . -B $(BENCH_DIR) -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=Release -DPDV_TEST_SWITCHES=ON \
		$(CMAKE_EXTRA_FLAGS)
	cmake --build $(BENCH_DIR) -j $(JOBS)
	cmake --build $(BENCH_DIR) --target benchmarks -j $(JOBS)
	scripts/run-benchmarks $(BENCH_DIR)

# One clang-format for everyone: the version Debian 12 ships, which
# bootstrap installs. Another version formats some lines otherwise.
CLANG_FORMAT := clang-format-14

format: bootstrap
	find src tests tools bench \( -name '*.cc' -o -name '*.h' \) -print0 | xargs -0 $(CLANG_FORMAT) -i

clean:
	cmake --build $(BUILD_DIR) --target clean

distclean:
	rm -rf $(BUILD_DIR)
