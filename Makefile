# The two commands of the README. Everything else is CMake.
BUILD_DIR ?= build
PACKAGE_BUILD_DIR ?= build-package
PACKAGE_DIR ?= $(CURDIR)/packages
WIN_BUILD_DIR ?= build-win
JOBS ?= $(shell nproc)

.PHONY: run test stress deps build build-win package clean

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

# Release builds, the Linux one with Debian's hardening flags (all of them), packaged into
# $(PACKAGE_DIR): the Debian package, the Windows installer and a zip of the Windows programs.
BUILD_FLAG = DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get
package: deps
	@rm -rf $(PACKAGE_DIR)
	@cmake -S . -B $(PACKAGE_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
	  -DSAFEINI_BUILD_TESTS=OFF -DSAFEINI_BUILD_BENCH=OFF -DSAFEINI_PACKAGE_DIR=$(PACKAGE_DIR) \
	  -DCMAKE_CXX_FLAGS="$$($(BUILD_FLAG) CPPFLAGS) $$($(BUILD_FLAG) CXXFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$($(BUILD_FLAG) LDFLAGS)" \
	  -DCMAKE_SHARED_LINKER_FLAGS="$$($(BUILD_FLAG) LDFLAGS)" >/dev/null
	@cmake --build $(PACKAGE_BUILD_DIR) -j $(JOBS) --target package
	@cmake -S . -B $(WIN_BUILD_DIR) -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DSAFEINI_PACKAGE_DIR=$(PACKAGE_DIR) >/dev/null
	@cmake --build $(WIN_BUILD_DIR) -j $(JOBS) --target package
	@echo "Packages made in $(PACKAGE_DIR):" && ls -1 $(PACKAGE_DIR)

# The fuzzers and the package test run first, so that CTest's summary closes the output.
test: build package build-win
	@scripts/fuzz.sh
	@tests/packaging/debian-package.sh $(PACKAGE_DIR)/*.deb
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) -LE stress
	@scripts/test-windows.sh $(WIN_BUILD_DIR) -j $(JOBS)

# Long runs of the tests that kill processes at random instants; not part of `test`.
stress: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -L stress

clean:
	@[ ! -d $(WIN_BUILD_DIR) ] || scripts/wine-stop.sh $(WIN_BUILD_DIR)/wineprefix
	rm -rf $(BUILD_DIR) $(PACKAGE_BUILD_DIR) $(PACKAGE_DIR) $(WIN_BUILD_DIR)
