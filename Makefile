# `make demo` and `make test` do every step from a fresh machine.
JOBS    ?= $(shell nproc)
BUILD   ?= build
WERROR  ?= $(if $(CI),ON,OFF)
CMAKE_FLAGS ?=
DEMO_DATA ?= $(BUILD)/demo-data
DEMO_SECONDS ?= 8

# cmake --build runs make again below this one; its "Entering directory" lines are noise.
MAKEFLAGS += --no-print-directory

.PHONY: all deps configure build build-demo test demo docs asan tsan fuzz goldens bench clean format

all: build

deps:
	@scripts/install-deps

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) -DCITADEL_WERROR=$(WERROR) $(CMAKE_FLAGS)

configure: deps
	cmake -S . -B $(BUILD) -DCITADEL_WERROR=$(WERROR) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The script API reference, the editor annotations and the lint configuration, written from the
# binding tables: run it after changing a binding.
docs: $(BUILD)/CMakeCache.txt
	@cmake -S . -B $(BUILD) > /dev/null
	cmake --build $(BUILD) -j $(JOBS) --target citadel-apidoc
	@mkdir -p docs/lua
	$(BUILD)/tools/apidoc/citadel-apidoc --api docs/api.md --luals docs/lua/citadel.lua --luacheck docs/lua/luacheckrc

# The demo needs only the host and the dev server, not the tests and benchmarks.
build-demo: configure
	cmake --build $(BUILD) -j $(JOBS) --target citadel citadel-devserver

demo: build-demo
	@scripts/run-demo $(BUILD) $(DEMO_DATA) $(DEMO_SECONDS)

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
asan: deps
	cmake -S . -B build-asan -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_BUILD_TYPE=Debug -DCITADEL_SANITIZE=address,undefined -DCITADEL_BENCH=OFF \
	  -DCITADEL_WERROR=$(WERROR)
	cmake --build build-asan -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir build-asan --output-on-failure -j $(JOBS)

# Only the threaded tests, under ThreadSanitizer.
tsan: deps
	cmake -S . -B build-tsan -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_BUILD_TYPE=Debug -DCITADEL_SANITIZE=thread -DCITADEL_THREADED_ONLY=ON \
	  -DCITADEL_BENCH=OFF -DCITADEL_WERROR=$(WERROR)
	cmake --build build-tsan -j $(JOBS)
	TSAN_OPTIONS=halt_on_error=1 setarch -R ctest --test-dir build-tsan --output-on-failure -j $(JOBS)

# The libFuzzer targets, each run a fixed number of times over its seed corpus.
FUZZ_RUNS ?= 20000
fuzz: deps
	cmake -S . -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCITADEL_FUZZ=ON
	cmake --build build-fuzz -j $(JOBS)
	@scripts/run-fuzz build-fuzz $(FUZZ_RUNS)

# Draws the golden images of tests/fixtures/render afresh from the fixture game (look at them before
# committing: they are what the golden tests compare with).
goldens: build
	CITADEL_UPDATE_GOLDENS=1 $(BUILD)/tests/e2e_tests --gtest_filter='GoldenTest.*'

# Every bench_* program (and the node references under bench/), then the table of ratios.
bench: build
	@scripts/bench-table $(BUILD)

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build build-asan build-tsan build-fuzz
