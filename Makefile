# The commands people type. CMake does the real work in build/.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all deps configure build test test-long demo bench sanitize fuzz clean format

all: build

deps:
	@sh tools/ensure-deps.sh

# The output is kept short enough to read in an 80-column terminal: no per-file or per-target
# build lines (warnings and errors still show), no make directory lines, and of the tests a
# count, those that fail, with their output, and the summary (tools/run-tests.sh).
configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_RULE_MESSAGES=OFF \
	  -DCMAKE_TARGET_MESSAGES=OFF $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS) -- --no-print-directory

# The tests that run for minutes carry the label `long`: CI runs them with `make test-long`.
test: build
	@sh tools/run-tests.sh $(BUILD) $(JOBS) -LE long

test-long: build
	@sh tools/run-tests.sh $(BUILD) $(JOBS) -L long

# Builds and starts INSTALL (or the most complete program there is) on a demo machine.
demo: build
	@sh tools/demo.sh $(BUILD)

# The benchmarks, on a release build of their own (build-release/, without the tests). -O2, as
# g++ 12 at -O3 warns falsely (-Wrestrict) inside std::string. Not part of `make test` or CI.
bench: deps
	@cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" \
	  -DDT_TESTS=OFF >/dev/null
	@cmake --build build-release -j $(JOBS) -- --no-print-directory
	@sh bench/run.sh build-release

# The tests once more under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize:
	@$(MAKE) --no-print-directory test BUILD=build-sanitize CMAKE_FLAGS="-DDT_SANITIZE=ON -DCMAKE_CXX_COMPILER=clang++"

# The libFuzzer targets (clang), each run for FUZZ_SECONDS from its corpus in tests/fuzz.
FUZZ_SECONDS ?= 30
fuzz:
	@JOBS=$(JOBS) sh tools/fuzz.sh $(FUZZ_SECONDS)

format:
	@git ls-files '*.cpp' '*.hpp' | xargs clang-format -i

clean:
	rm -rf build build-sanitize build-fuzz build-release
