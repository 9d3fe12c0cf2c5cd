# The two commands of the README. Everything else is CMake.
BUILD_DIR ?= build
WIN_BUILD_DIR ?= build-win
JOBS ?= $(shell nproc)

.PHONY: run test deps build build-win clean

deps:
	@scripts/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSAFEINI_SANITIZE=ON >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# The Windows programs, cross-built; the interoperability tests use the Linux tool too.
build-win: build
	@cmake -S . -B $(WIN_BUILD_DIR) -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DSAFEINI_LINUX_TOOL=$(abspath $(BUILD_DIR))/cli/safeini >/dev/null
	@cmake --build $(WIN_BUILD_DIR) -j $(JOBS)

run: build
	@scripts/run-app.sh $(BUILD_DIR)

# The fuzzers run first, for a bounded time, so that CTest's summary closes the output.
test: build build-win
	@scripts/fuzz.sh
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)
	@scripts/test-windows.sh $(WIN_BUILD_DIR) -j $(JOBS)

clean:
	@[ ! -d $(WIN_BUILD_DIR) ] || scripts/wine-stop.sh $(WIN_BUILD_DIR)/wineprefix
	rm -rf $(BUILD_DIR) $(WIN_BUILD_DIR)
