# The two commands of the README. Everything else is CMake.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: run test stress deps build clean

deps:
	@scripts/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSAFEINI_SANITIZE=ON >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@scripts/run-app.sh $(BUILD_DIR)

# The fuzzers run first, for a bounded time, so that CTest's summary closes the output.
test: build
	@scripts/fuzz.sh
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) -LE stress

# Long runs of the tests that kill processes at random instants; not part of `test`.
stress: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -L stress

clean:
	rm -rf $(BUILD_DIR)
