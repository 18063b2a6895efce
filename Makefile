# The commands people type. A thin layer over CMake.
#
#   make run      the two programs and the sample in build/, then the window
#   make check    one build (build-check/), every suite: the developer's loop
#   make test     g++, clang and sanitizer builds of their own, every suite in
#                 each, warnings as errors, short fuzz runs: what CI runs
#   make package  the two Debian packages, built twice and compared
#   make format   every C++ file as .clang-format writes it
#
# Each build folder is configured once with the options its command needs,
# and no command reconfigures another's folder: make test leaves build/ as
# it is.
BUILD       ?= build
CHECK_BUILD ?= build-check
GCC_BUILD   ?= build-gcc
ASAN_BUILD  ?= build-asan
CLANG_BUILD ?= build-clang
PACKAGE_BUILD ?= build-package
FUZZ_BUILD  ?= build-fuzz
FUZZ_SECONDS ?= 600
FUZZ_WORKERS ?= 1
SMOKE_SECONDS ?= 10
# The smoke runs' fixed seed: CI walks the same inputs each time; make fuzz
# explores with new ones.
SMOKE_SEED  ?= 1
JOBS        ?= $(shell nproc)
SAMPLE_DIR  ?= $(BUILD)/sample
SAMPLE_RECORDS ?= 200000
CMAKE_FLAGS ?=

# The programs make run needs; the tests are not even configured there.
RUN_TARGETS = quorvale quorvale-find quorvale-sample
BENCH_TARGETS = gui_search_bench export_bench

# configure FOLDER OPTIONS...: configures FOLDER once, with Ninja.
configure = [ -f $(1)/build.ninja ] || cmake -S . -B $(1) -G Ninja $(2) $(CMAKE_FLAGS)
# run_suites FOLDER: every suite registered in FOLDER.
run_suites = (cd $(1) && ctest --output-on-failure -j $(JOBS))
TEST_OPTIONS = -DQUORVALE_TESTS=ON -DQUORVALE_WERROR=ON

.PHONY: all deps deps-test deps-bench deps-package build build-check build-gcc build-asan build-clang build-fuzz \
        sample run check test fuzz-smoke bench fuzz package format clean

all: build

deps:
	@scripts/install-deps run
deps-test:
	@scripts/install-deps test
deps-bench:
	@scripts/install-deps bench
deps-package:
	@scripts/install-deps package

build: deps
	@$(call configure,$(BUILD),-DQUORVALE_TESTS=OFF)
	cmake --build $(BUILD) -j $(JOBS) --target $(RUN_TARGETS)

sample: build
	@tools/prepare-sample $(BUILD) $(SAMPLE_DIR) $(SAMPLE_RECORDS)

run: build sample
	@tools/start-window $(BUILD) $(SAMPLE_DIR)

# One g++ build with every suite, warnings as errors, the quickest feedback.
build-check: deps-test
	@$(call configure,$(CHECK_BUILD),$(TEST_OPTIONS))
	cmake --build $(CHECK_BUILD) -j $(JOBS)

check: build-check
	@$(call run_suites,$(CHECK_BUILD))

# Release (-O3): GCC 12's optimiser warns where -O2 does not, and a user's
# Release build must not stop on a warning that CI never saw.
build-gcc: deps-test
	@$(call configure,$(GCC_BUILD),$(TEST_OPTIONS) -DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=Release)
	cmake --build $(GCC_BUILD) -j $(JOBS)

# The same suites built by clang, whose warnings differ from g++'s.
build-clang: deps-test
	@$(call configure,$(CLANG_BUILD),$(TEST_OPTIONS) -DCMAKE_CXX_COMPILER=clang++)
	cmake --build $(CLANG_BUILD) -j $(JOBS)

build-asan: deps-test
	@$(call configure,$(ASAN_BUILD),$(TEST_OPTIONS) -DCMAKE_BUILD_TYPE=Debug -DQUORVALE_SANITIZE=ON)
	cmake --build $(ASAN_BUILD) -j $(JOBS)

# The fuzz targets need clang; without it they are left out, with a note.
build-fuzz: deps-test
	@if command -v clang++ >/dev/null; then \
	  $(call configure,$(FUZZ_BUILD),-DCMAKE_CXX_COMPILER=clang++ -DQUORVALE_FUZZ=ON -DQUORVALE_GUI=OFF -DQUORVALE_TESTS=OFF) && \
	  cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz-targets; \
	else echo "build-fuzz: no clang++, fuzz targets not built"; fi

# The three builds' suites run side by side, each into a log of its own that
# is printed when all have ended; the short fuzz runs go on meanwhile. One
# after the other they took half as long again: each suite ends on a few long
# tests while most cores wait.
test: build-gcc build-clang build-asan build-fuzz
	@smoke=; if [ -d $(FUZZ_BUILD)/fuzz ]; then FUZZ_SEED=$(SMOKE_SEED) fuzz/run $(FUZZ_BUILD) $(SMOKE_SECONDS) & smoke=$$!; fi; \
	$(call run_suites,$(GCC_BUILD)) > $(GCC_BUILD)/suites.log 2>&1 & gcc=$$!; \
	$(call run_suites,$(CLANG_BUILD)) > $(CLANG_BUILD)/suites.log 2>&1 & clang=$$!; \
	$(call run_suites,$(ASAN_BUILD)) > $(ASAN_BUILD)/suites.log 2>&1 & asan=$$!; \
	status=0; \
	wait $$gcc || status=1; wait $$clang || status=1; wait $$asan || status=1; \
	cat $(GCC_BUILD)/suites.log $(CLANG_BUILD)/suites.log $(ASAN_BUILD)/suites.log; \
	if [ -n "$$smoke" ]; then wait $$smoke || status=1; fi; \
	exit $$status

fuzz-smoke: build-fuzz
	FUZZ_SEED=$(SMOKE_SEED) fuzz/run $(FUZZ_BUILD) $(SMOKE_SECONDS)

# Every fuzz target for FUZZ_SECONDS, all at once; FUZZ_WORKERS processes each.
fuzz: build-fuzz
	fuzz/run $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_WORKERS)

# ripgrep and grep are the yardsticks: installed first when missing.
bench: deps-bench build
	cmake --build $(BUILD) -j $(JOBS) --target $(BENCH_TARGETS)
	@bench/run $(BUILD)

# The packages as Debian builds its own (tools/build-packages): dpkg-buildflags'
# flags, all hardening on, SOURCE_DATE_EPOCH from the last commit. A second
# build from a copy of the sources in another folder must give the same
# bytes; then lintian checks them, its informational tags included.
package: deps-package
	@JOBS=$(JOBS) tools/build-packages . $(PACKAGE_BUILD) $(CMAKE_FLAGS)
	@JOBS=$(JOBS) tools/compare-packages . $(PACKAGE_BUILD)
	@echo "lintian $(PACKAGE_BUILD)/*.deb"; lintian -I --fail-on error,warning,info $(PACKAGE_BUILD)/*.deb

# Every C++ file of the tree as .clang-format writes it (clang-format 14,
# Debian 12's; tests/format_check.sh fails on a file that is not).
format: deps-test
	@tools/cpp-files | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(CHECK_BUILD) $(GCC_BUILD) $(CLANG_BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(PACKAGE_BUILD)
