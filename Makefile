# The commands people type. CMake does the real work in build/.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all deps configure build test demo bench sanitize clean format

all: build

deps:
	@sh tools/ensure-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 120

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

format:
	@git ls-files '*.cpp' '*.hpp' | xargs clang-format -i

clean:
	rm -rf build build-sanitize build-release
