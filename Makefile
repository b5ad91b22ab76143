# The README's commands. Each one first installs what the machine lacks.
BUILD_TYPE ?= RelWithDebInfo
WERROR ?= OFF
CTEST_ARGS ?=
FUZZ_SECONDS ?= 60
JOBS ?= $(shell nproc)

.PHONY: all deps build run test check-layers test-fresh test-clang test-sanitize bench fuzz reliability shellcheck format format-check clean package test-package

all: build

deps:
	@scripts/install-deps

# Each build directory is one of CMakePresets.json's presets.
build: deps
	cmake --preset default -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DSARVENTO_WERROR=$(WERROR)
	cmake --build --preset default -j $(JOBS)

run: build
	./build/sarvento

test: build
	ctest --test-dir build --output-on-failure -j $(JOBS) $(CTEST_ARGS)

# The same program and tests built with clang. The end-to-end tests drive the program through the X
# server, as `make test` already does, so they are left out here.
test-clang: deps
	cmake --preset clang -DSARVENTO_WERROR=$(WERROR)
	cmake --build --preset clang -j $(JOBS)
	ctest --test-dir build-clang --output-on-failure -j $(JOBS) -E '^e2e\.' $(CTEST_ARGS)

# The same tests built with AddressSanitizer (LeakSanitizer included) and UndefinedBehaviorSanitizer,
# and with the portable scalar scan in place of the SSE2 block scan, so that it is built and tested.
test-sanitize: deps
	cmake --preset asan -DSARVENTO_WERROR=$(WERROR)
	cmake --build --preset asan -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	ctest --test-dir build-asan --output-on-failure -j $(JOBS) $(CTEST_ARGS)

bench: deps
	cmake --preset bench
	cmake --build --preset bench -j $(JOBS)
	bench/run-all build-bench

fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	fuzz/run-all build-fuzz $(FUZZ_SECONDS)

# The figures of docs/reliability.md: a settings writer killed with SIGKILL at random moments, then the
# clipboard soak (1,000 items, half of them hostile) through the running program under Xvfb.
RELIABILITY_KILLS ?= 1000
# Both run, so that both give their figures; the target fails when either does.
reliability: build
	status=0; \
	./build/tests/reliability/settings_kill_test --writer ./build/tests/reliability/settings_writer \
	  --kills $(RELIABILITY_KILLS) || status=1; \
	bash tests/e2e/soak.sh ./build/sarvento ./build/clipboard_peer || status=1; \
	exit $$status

# The shell scripts, checked by shellcheck.
SHELL_SCRIPTS = scripts/install-deps scripts/fresh-machine-test scripts/check-layers bench/run-all fuzz/run-all .ci/run $(wildcard bench/*.sh) $(wildcard tests/e2e/*.sh tests/packaging/*.sh)
shellcheck: deps
	shellcheck -x -P SCRIPTDIR $(SHELL_SCRIPTS)

# The Debian package, built from a copy of the working tree in build-package/sarvento: dpkg-buildpackage
# writes the .deb next to the source, so it lands as build-package/sarvento_<version>_<arch>.deb. A
# ccache is used when the machine has one; debhelper gives the build its own HOME, so its place is
# passed on.
CCACHE := $(shell command -v ccache 2>/dev/null)
package: deps
	rm -rf build-package && mkdir -p build-package/sarvento
	git ls-files -z --cached --others --exclude-standard | \
	  tar --null --ignore-failed-read -T - -cf - | tar -xf - -C build-package/sarvento
	cd build-package/sarvento && \
	  $(if $(CCACHE),CMAKE_CXX_COMPILER_LAUNCHER=$(CCACHE) CCACHE_DIR=$$(ccache -k cache_dir) \
	    CCACHE_MAXSIZE=$$(ccache -k max_size)) \
	  DEB_BUILD_OPTIONS="nocheck parallel=$(JOBS)" dpkg-buildpackage -b -us -uc
	@ls build-package/*.deb

# Builds the package, then checks it: its files, lintian, the metadata, and its program started under Xvfb.
test-package: package
	bash tests/packaging/test_package.sh build-package

# The README's commands on a minimal Debian 12 root made by debootstrap, from a clean clone of HEAD.
test-fresh:
	scripts/fresh-machine-test

# The layers of src/: every include points down, and no files include each other.
check-layers:
	scripts/check-layers

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

format-check:
	clang-format --dry-run -Werror $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build build-clang build-asan build-bench build-fuzz build-package
