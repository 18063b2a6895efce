# The commands people type. A thin layer over CMake.
BUILD      ?= build
ASAN_BUILD ?= build-asan
CLANG_BUILD ?= build-clang
PACKAGE_BUILD ?= build-package
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 600
FUZZ_WORKERS ?= 1
SMOKE_SECONDS ?= 10
JOBS       ?= $(shell nproc)
SAMPLE_DIR ?= $(BUILD)/sample
SAMPLE_RECORDS ?= 200000
CMAKE_FLAGS ?=
# ON or OFF: whether the project's warnings are errors in the build folders
# built; left alone when empty. make test turns it on.
WERROR ?=
set_werror = $(if $(WERROR),cmake -S . -B $(1) -DQUORVALE_WERROR=$(WERROR) > /dev/null)

.PHONY: all deps build build-asan build-clang build-fuzz sample run test fuzz-smoke bench fuzz package clean

all: build

deps:
	@scripts/install-deps

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: deps $(BUILD)/build.ninja
	$(call set_werror,$(BUILD))
	cmake --build $(BUILD) -j $(JOBS)

$(ASAN_BUILD)/build.ninja:
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUORVALE_SANITIZE=ON $(CMAKE_FLAGS)

build-asan: deps $(ASAN_BUILD)/build.ninja
	$(call set_werror,$(ASAN_BUILD))
	cmake --build $(ASAN_BUILD) -j $(JOBS)

# The same suites built by clang, whose warnings differ from g++'s.
$(CLANG_BUILD)/build.ninja:
	cmake -S . -B $(CLANG_BUILD) -G Ninja -DCMAKE_CXX_COMPILER=clang++ $(CMAKE_FLAGS)

build-clang: deps $(CLANG_BUILD)/build.ninja
	$(call set_werror,$(CLANG_BUILD))
	cmake --build $(CLANG_BUILD) -j $(JOBS)

# The fuzz targets need clang; without it they are left out, with a note.
build-fuzz: deps
	@if command -v clang++ >/dev/null; then \
	  [ -f $(FUZZ_BUILD)/build.ninja ] || cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
	    -DQUORVALE_FUZZ=ON -DQUORVALE_GUI=OFF -DQUORVALE_TESTS=OFF $(CMAKE_FLAGS) && \
	  cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz-targets; \
	else echo "build-fuzz: no clang++, fuzz targets not built"; fi

sample: build
	@tools/prepare-sample $(BUILD) $(SAMPLE_DIR) $(SAMPLE_RECORDS)

run: build sample
	@tools/start-window $(BUILD) $(SAMPLE_DIR)

# Warnings are errors here. The short fuzz runs go on while the suites run.
test: WERROR = ON
test: build build-clang build-asan build-fuzz
	@smoke=; if [ -d $(FUZZ_BUILD)/fuzz ]; then fuzz/run $(FUZZ_BUILD) $(SMOKE_SECONDS) & smoke=$$!; fi; \
	status=0; \
	(cd $(BUILD) && ctest --output-on-failure -j $(JOBS)) || status=1; \
	(cd $(CLANG_BUILD) && ctest --output-on-failure -j $(JOBS)) || status=1; \
	(cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)) || status=1; \
	if [ -n "$$smoke" ]; then wait $$smoke || status=1; fi; \
	exit $$status

fuzz-smoke: build-fuzz
	fuzz/run $(FUZZ_BUILD) $(SMOKE_SECONDS)

# Every fuzz target for FUZZ_SECONDS, all at once; FUZZ_WORKERS processes each.
fuzz: build-fuzz
	fuzz/run $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_WORKERS)

bench: build
	@bench/run $(BUILD)

# The packages are built as Debian builds its own: with dpkg-buildflags'
# compiler and linker flags, all hardening on, in a folder of their own.
# Then lintian checks them, when it is there.
package: deps
	@[ -f $(PACKAGE_BUILD)/build.ninja ] || { \
	  export DEB_BUILD_MAINT_OPTIONS=hardening=+all; \
	  set -x; cmake -S . -B $(PACKAGE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=None -DQUORVALE_TESTS=OFF \
	    -DCMAKE_CXX_FLAGS="$$(dpkg-buildflags --get CPPFLAGS) $$(dpkg-buildflags --get CXXFLAGS)" \
	    -DCMAKE_EXE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)" $(CMAKE_FLAGS); }
	cmake --build $(PACKAGE_BUILD) -j $(JOBS) --target package
	@if command -v lintian > /dev/null; then \
	  echo "lintian $(PACKAGE_BUILD)/*.deb"; lintian --fail-on error,warning $(PACKAGE_BUILD)/*.deb; \
	else echo "package: no lintian, the packages are not checked"; fi

clean:
	rm -rf $(BUILD) $(CLANG_BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(PACKAGE_BUILD)
