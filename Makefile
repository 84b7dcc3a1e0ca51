# make: build build/orvane-appgen.  make run: build and start it.  make test: install what the tests
# need, build everything and run every test, compile with only POSIX visible, then the unit tests
# and the fuzz corpus again with AddressSanitizer and UndefinedBehaviorSanitizer, and a 32-bit x86
# build with its unit tests.  make check: the native build and its tests alone.
# make test-cross ARCH=...: another architecture under qemu.  make windows: orvane-appgen.exe for
# 64-bit Windows in build-windows-program/.  make package-windows: it in a zip with the README and
# the manual.
# make bench: print the figures and write them, with the machine, to doc/figures.md.
# make fuzz: run each fuzz target for FUZZ_SECONDS.  make install / uninstall: the program and its
# manual page under PREFIX (and DESTDIR).  make package: a Debian package in build-package/.
BUILD := build
SANITIZE_BUILD := build-sanitize
FUZZ_BUILD := build-fuzz
PACKAGE_BUILD := build-package
CROSS_BUILD := build-cross
WINDOWS_BUILD := build-windows
WINDOWS_PROGRAM_BUILD := build-windows-program
PREFIX ?= /usr/local
FUZZ_SECONDS := 30
FUZZ_TARGETS := key_decoder text_field phone_field console_model
# The processors this make may use (nproc follows an affinity mask such as taskset's), else those online.
JOBS := $(shell nproc 2>/dev/null || getconf _NPROCESSORS_ONLN 2>/dev/null || echo 2)
# Under make's job server a build takes its share of make's jobs; on its own, all of them.
BUILD_JOBS = $(if $(findstring jobserver,$(MAKEFLAGS)),,-j $(JOBS))
# Outside the build folders, so that make clean leaves make uninstall its record.
INSTALLED := .installed-files
# The build tools' own lines, not make's directory changes.
MAKEFLAGS += --no-print-directory

.PHONY: all run test check build-native check-native test-native posix-only build-sanitized check-sanitized test-sanitized \
        build-32-bit check-32-bit test-32-bit build-windows check-windows test-windows windows package-windows \
        test-cross test-reproducible bench fuzz install uninstall package packages cross-packages clean

all:
	sh scripts/install-packages.sh build
	cmake -S . -B $(BUILD) -DORVANE_TESTS=OFF -DORVANE_WERROR=OFF
	cmake --build $(BUILD) --target orvane-appgen manual_page -j $(JOBS)

# The record of what went where, DESTDIR included, and of the directories made, is what uninstall
# removes.
install: all
	sh scripts/install.sh $(BUILD) "$(DESTDIR)" "$(PREFIX)" $(INSTALLED)

uninstall:
	@sh scripts/uninstall.sh $(INSTALLED)

package:
	sh scripts/install-packages.sh build
	cmake -S . -B $(PACKAGE_BUILD) -DORVANE_TESTS=OFF -DORVANE_WERROR=OFF
	cmake --build $(PACKAGE_BUILD) -j $(JOBS)
	cd $(PACKAGE_BUILD) && SOURCE_DATE_EPOCH=$$(sh ../scripts/source-date-epoch.sh ../NEWS.md) cpack

run: all
	./$(BUILD)/orvane-appgen

packages:
	@sh scripts/install-packages.sh test

# What the 32-bit and Windows builds lack, installed one after the other before they run beside
# each other: two apt-get at once would find the package lists locked, and a build be skipped.
cross-packages:
	@NATIVE_BUILD=$(BUILD) CROSS_BUILD=$(CROSS_BUILD) sh scripts/test-cross.sh i686 --skip-if-missing install
	@NATIVE_BUILD=$(BUILD) WINDOWS_BUILD=$(WINDOWS_BUILD) sh scripts/test-windows.sh --skip-if-missing install

# Within make test a part whose tests fail still ends well, so that make says nothing of it: the
# line over every part fails instead. A build that fails fails its step and leaves no mark
# (FOLDER/built), and its part's tests are not run on what an earlier build left.
PART_ENDS = $(if $(TESTS_SUMMED), || true)
PART_BUILT = $(if $(TESTS_SUMMED),[ ! -f $(1)/built ] ||)

# Warnings are errors here alone, never in a user's or packager's build. The four builds and the
# POSIX-only compile share one job limit, so that no core idles while a build waits; the native
# build's tests run as soon as it is built, beside the other builds (much of their time is spent
# waiting on terminals), and the other builds' tests once all are built. Every part runs whatever
# another's gives; each builds quietly unless it fails and says one line for its tests, and the
# last line is over every part (scripts/test-summary.sh), failing when any did.
PARTS := native=$(BUILD) sanitized=$(SANITIZE_BUILD) i686=$(CROSS_BUILD)/i686 Windows=$(WINDOWS_BUILD) \
         POSIX-only=$(BUILD)/posix-only
test: packages cross-packages
	@for part in $(PARTS); do rm -f "$${part#*=}/test-part.txt" "$${part#*=}/test-skipped.txt" "$${part#*=}/built"; done
	-@$(MAKE) -k --output-sync=target -j $(JOBS) test-native build-sanitized build-32-bit build-windows posix-only \
	    TESTS_SUMMED=1
	-@$(MAKE) -k --output-sync=target check-sanitized check-32-bit check-windows TESTS_SUMMED=1
	@sh scripts/test-summary.sh $(PARTS)

# The native build and its tests alone, but for the sweeps (the tests labelled sweep: a signal at
# every instruction, the job-control cases, the install), for the edit-compile-test loop.
check: packages build-native
	@sh scripts/test-part.sh native $(BUILD) -j $(JOBS) -LE sweep

# The "+" hands make's job server down to the build tools, which then take their share of the jobs.
build-native:
	@cmake -S . -B $(BUILD) -DORVANE_TESTS=ON -DORVANE_WERROR=ON > /dev/null
	+@sh scripts/quietly.sh $(BUILD)/build.log cmake --build $(BUILD) $(BUILD_JOBS) && touch $(BUILD)/built

check-native:
	@$(call PART_BUILT,$(BUILD)) sh scripts/test-part.sh native $(BUILD) -j $(JOBS)$(PART_ENDS)

test-native: build-native
	@$(MAKE) check-native

posix-only:
	@sh scripts/posix-only-build.sh $(BUILD)/posix-only$(PART_ENDS)

# The unit tests and the fuzz corpus again under AddressSanitizer and UndefinedBehaviorSanitizer.
build-sanitized:
	@cmake -S . -B $(SANITIZE_BUILD) -DORVANE_TESTS=ON -DORVANE_WERROR=ON -DORVANE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug \
	    -DORVANE_TEST_SHARDS=$(JOBS) > /dev/null
	+@sh scripts/quietly.sh $(SANITIZE_BUILD)/build.log cmake --build $(SANITIZE_BUILD) $(BUILD_JOBS) --target unit_and_fuzz_corpus \
	    && touch $(SANITIZE_BUILD)/built

check-sanitized:
	@$(call PART_BUILT,$(SANITIZE_BUILD)) sh scripts/test-part.sh sanitized $(SANITIZE_BUILD) -j $(JOBS) -L 'unit|fuzz-corpus'$(PART_ENDS)

test-sanitized: build-sanitized
	@$(MAKE) check-sanitized

# The program and its unit tests as 32-bit x86 with 64-bit times and file offsets, where a cross
# compiler can be had; its tests type the worked example with the native build's end-to-end test.
build-32-bit:
	+@NATIVE_BUILD=$(BUILD) CROSS_BUILD=$(CROSS_BUILD) sh scripts/test-cross.sh i686 --skip-if-missing build

check-32-bit:
	@$(call PART_BUILT,$(CROSS_BUILD)/i686) NATIVE_BUILD=$(BUILD) CROSS_BUILD=$(CROSS_BUILD) \
	    sh scripts/test-cross.sh i686 --skip-if-missing test$(PART_ENDS)

test-32-bit: build-native build-32-bit
	@$(MAKE) check-32-bit

# The Windows program and its unit tests, built with MinGW-w64 and run by wine, where they can be
# had; the program is typed into through wine by the native build's test of it.
build-windows:
	+@NATIVE_BUILD=$(BUILD) WINDOWS_BUILD=$(WINDOWS_BUILD) sh scripts/test-windows.sh --skip-if-missing build

check-windows:
	@$(call PART_BUILT,$(WINDOWS_BUILD)) NATIVE_BUILD=$(BUILD) WINDOWS_BUILD=$(WINDOWS_BUILD) \
	    sh scripts/test-windows.sh --skip-if-missing test$(PART_ENDS)

test-windows: build-native build-windows
	@$(MAKE) check-windows

# The program for 64-bit Windows, for a sysop to copy there: static, no DLL beside it.
windows:
	sh scripts/install-packages.sh windows
	cmake -S . -B $(WINDOWS_PROGRAM_BUILD) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake \
	    -DORVANE_TESTS=OFF -DORVANE_WERROR=OFF -DCMAKE_BUILD_TYPE=Release
	cmake --build $(WINDOWS_PROGRAM_BUILD) --target orvane-appgen -j $(JOBS)

package-windows: windows
	sh scripts/package-windows.sh $(WINDOWS_PROGRAM_BUILD)

# The Debian package, the Windows program and its zip built twice, each from a copy of the tree in
# a folder of its own: the same bytes from both.
test-reproducible:
	sh scripts/reproducible-check.sh

# The program and its unit tests for another architecture: ARCH=armhf, arm64, s390x or i686.
ARCH := armhf
test-cross: packages
	cmake -S . -B $(BUILD) -DORVANE_TESTS=ON -DORVANE_WERROR=ON
	cmake --build $(BUILD) --target end_to_end_tests orvane-appgen -j $(JOBS)
	NATIVE_BUILD=$(BUILD) CROSS_BUILD=$(CROSS_BUILD) sh scripts/test-cross.sh $(ARCH)

bench: packages
	cmake -S . -B $(BUILD) -DORVANE_TESTS=ON -DORVANE_WERROR=OFF
	cmake --build $(BUILD) --target bench -j $(JOBS)

fuzz: packages
	sh scripts/install-packages.sh fuzz
	cmake -S . -B $(FUZZ_BUILD) -DORVANE_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	for target in $(FUZZ_TARGETS); do \
	    mkdir -p $(FUZZ_BUILD)/found/$$target && \
	    $(FUZZ_BUILD)/fuzz_$$target $(FUZZ_BUILD)/found/$$target fuzz/corpus/$$target \
	        -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 || exit 1; \
	done

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD) $(PACKAGE_BUILD) $(CROSS_BUILD) $(WINDOWS_BUILD) $(WINDOWS_PROGRAM_BUILD)
