# The README's commands. Each one first installs what the machine lacks.
BUILD_TYPE ?= RelWithDebInfo
WERROR ?= OFF
CTEST_ARGS ?=
FUZZ_SECONDS ?= 60
JOBS ?= $(shell nproc)

.PHONY: all deps build run test test-sanitize bench fuzz reliability format format-check clean package test-package

all: build

deps:
	@scripts/install-deps

build: deps
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DSARVENTO_WERROR=$(WERROR)
	cmake --build build -j $(JOBS)

run: build
	./build/sarvento

test: build
	ctest --test-dir build --output-on-failure -j $(JOBS) $(CTEST_ARGS)

# The same tests built with AddressSanitizer (LeakSanitizer included) and UndefinedBehaviorSanitizer.
test-sanitize: deps
	cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSARVENTO_SANITIZE=ON -DSARVENTO_WERROR=$(WERROR)
	cmake --build build-asan -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	ctest --test-dir build-asan --output-on-failure -j $(JOBS) $(CTEST_ARGS)

bench: deps
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DSARVENTO_BUILD_TESTS=OFF -DSARVENTO_BUILD_BENCH=ON \
	  -DSARVENTO_TRACE=ON
	cmake --build build-bench -j $(JOBS)
	bench/run-all build-bench

fuzz: deps
	CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSARVENTO_BUILD_TESTS=OFF -DSARVENTO_BUILD_FUZZ=ON
	cmake --build build-fuzz -j $(JOBS)
	fuzz/run-all build-fuzz $(FUZZ_SECONDS)

# The figures of docs/reliability.md: a settings writer killed with SIGKILL at random moments, then the
# clipboard soak (1,000 items, half of them hostile) through the running program under Xvfb.
RELIABILITY_KILLS ?= 1000
# Both run, so that both give their figures; the target fails when either does.
reliability: build
	status=0; \
	./build/tests/reliability/settings_kill_test --writer ./build/tests/reliability/settings_writer \
	  --kills $(RELIABILITY_KILLS) || status=1; \
	bash tests/e2e/soak.sh ./build/sarvento ./build/tests/reliability/clipboard_peer || status=1; \
	exit $$status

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

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

format-check:
	clang-format --dry-run -Werror $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build build-asan build-bench build-fuzz build-package
