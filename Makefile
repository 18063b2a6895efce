# The commands people type. A thin layer over CMake.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 600
FUZZ_WORKERS ?= 1
SMOKE_SECONDS ?= 10
JOBS       ?= $(shell nproc)
SAMPLE_DIR ?= $(BUILD)/sample
SAMPLE_RECORDS ?= 200000
CMAKE_FLAGS ?=

.PHONY: all deps build build-asan build-fuzz sample run test fuzz-smoke bench fuzz package clean

all: build

deps:
	@scripts/install-deps

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

$(ASAN_BUILD)/build.ninja:
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUORVALE_SANITIZE=ON $(CMAKE_FLAGS)

build-asan: deps $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)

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

# The short fuzz runs go on while the suites run.
test: build build-asan build-fuzz
	@smoke=; if [ -d $(FUZZ_BUILD)/fuzz ]; then fuzz/run $(FUZZ_BUILD) $(SMOKE_SECONDS) & smoke=$$!; fi; \
	status=0; \
	(cd $(BUILD) && ctest --output-on-failure -j $(JOBS)) || status=1; \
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

package: build
	cmake --build $(BUILD) --target package

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
