# The commands people type. CMake does the real work in build/.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all deps configure build test test-long demo bench sanitize fuzz clean format install deb \
	check-package

all: build

# Each target installs the packages it needs: tools/packages.txt for building the programs,
# and tools/packages-NEED.txt for each NEED it adds here or names in its recipe.
NEEDS ?=
test test-long screens: NEEDS += test
test test-long screens: TESTS_FLAG = -DDT_TESTS=ON
bench: NEEDS += bench
deps:
	@sh tools/ensure-deps.sh $(NEEDS)

# The output is kept short enough to read in an 80-column terminal: no per-file or per-target
# build lines (warnings and errors still show), no make directory lines, and of the tests a
# count, those that fail, with their output, and the summary (tools/run-tests.sh).
configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_RULE_MESSAGES=OFF \
	  -DCMAKE_TARGET_MESSAGES=OFF $(CMAKE_FLAGS) $(TESTS_FLAG) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS) -- --no-print-directory

# The tests that run for minutes carry the label `long`: CI runs them with `make test-long`.
test: build
	@sh tools/run-tests.sh $(BUILD) $(JOBS) -LE long

test-long: build
	@sh tools/run-tests.sh $(BUILD) $(JOBS) -L long

# Installs the commands, the DOS programs with the package, the documents and the manual
# pages under PREFIX (staged under DESTDIR when it is set, as packaging does).
PREFIX ?= /usr/local
install: build
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# The Debian package (debhelper, from debian/), left in build/deb/.
deb:
	@sh tools/ensure-deps.sh deb
	@sh tools/build-deb.sh $(BUILD)/deb

# The package end to end, as root: lintian, apt-get install, the commands, man -w, removal.
check-package:
	@sh tools/ensure-deps.sh deb
	@sh tools/check-package.sh $(BUILD)

# Builds what the demo runs, and no test, a line per stage, then starts INSTALL on a demo
# machine (tools/demo.sh).
DEMO_STAGES = "the console, the DOS layer and COMMAND.COM:command_com" \
	"TALLYCFG, PUNCHCFG and INSTALL:tallycfg punchcfg install_exe" \
	"TALLY.EXE and PUNCH.EXE, and the package staged in $(BUILD)/package:package_files"
demo:
	@echo "demo: setting up the build in $(BUILD)"
	@$(MAKE) --no-print-directory configure
	@for stage in $(DEMO_STAGES); do \
	  echo "demo: building $${stage%%:*}"; \
	  cmake --build $(BUILD) -j $(JOBS) --target $${stage#*:} -- --no-print-directory || exit 1; \
	done
	@sh tools/demo.sh $(BUILD)

# Pictures of the screens (docs/screens/*.svg) and a recording of a whole installation
# (docs/install.cast), taken from the programs themselves; a test holds them to the programs.
.PHONY: screens
screens: build
	@$(BUILD)/tests/make_screens docs

# The benchmarks, on a release build of their own (build-release/, without the tests). -O2, as
# g++ 12 at -O3 warns falsely (-Wrestrict) inside std::string. Not part of `make test` or CI.
bench: deps
	@cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" \
	  -DDT_TESTS=OFF >/dev/null
	@cmake --build build-release -j $(JOBS) -- --no-print-directory
	@sh bench/run.sh build-release

# The tests once more under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize:
	@sh tools/ensure-deps.sh sanitize
	@$(MAKE) --no-print-directory test BUILD=build-sanitize CMAKE_FLAGS="-DDT_SANITIZE=ON -DCMAKE_CXX_COMPILER=clang++"

# The libFuzzer targets (clang), each run for FUZZ_SECONDS from its corpus in tests/fuzz.
FUZZ_SECONDS ?= 30
fuzz:
	@sh tools/ensure-deps.sh test fuzz
	@JOBS=$(JOBS) sh tools/fuzz.sh $(FUZZ_SECONDS)

format:
	@git ls-files '*.cpp' '*.hpp' | xargs clang-format -i

clean:
	rm -rf build build-sanitize build-fuzz build-release
