# make: build build/orvane-appgen.  make run: build and start it.  make test: install what the tests
# need, build everything and run every test, compile with only POSIX visible, then the unit tests
# and the fuzz corpus again with AddressSanitizer and UndefinedBehaviorSanitizer, and a 32-bit x86
# build with its unit tests.  make test-cross ARCH=...: another architecture under qemu.
# make bench: print the figures.
# make fuzz: run each fuzz target for FUZZ_SECONDS.  make install / uninstall: the program and its
# manual page under PREFIX (and DESTDIR).  make package: a Debian package in build-package/.
BUILD := build
SANITIZE_BUILD := build-sanitize
FUZZ_BUILD := build-fuzz
PACKAGE_BUILD := build-package
PREFIX ?= /usr/local
FUZZ_SECONDS := 30
FUZZ_TARGETS := key_decoder text_field phone_field console_model
JOBS := $(shell getconf _NPROCESSORS_ONLN 2>/dev/null || echo 2)
# Outside the build folders, so that make clean leaves make uninstall its record.
INSTALLED := .installed-files
# The build tools' own lines, not make's directory changes.
MAKEFLAGS += --no-print-directory

.PHONY: all run test test-sanitized test-32-bit test-cross bench fuzz install uninstall package packages clean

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
	cd $(PACKAGE_BUILD) && cpack

run: all
	./$(BUILD)/orvane-appgen

packages:
	sh scripts/install-packages.sh test

# Warnings are errors here alone, never in a user's or packager's build.
test: packages
	cmake -S . -B $(BUILD) -DORVANE_TESTS=ON -DORVANE_WERROR=ON
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	sh scripts/posix-only-build.sh
	$(MAKE) --output-sync=target -j 2 test-sanitized test-32-bit

# The unit tests and the fuzz corpus again under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitized:
	cmake -S . -B $(SANITIZE_BUILD) -DORVANE_TESTS=ON -DORVANE_WERROR=ON -DORVANE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && ctest --output-on-failure -j $(JOBS) -L 'unit|fuzz-corpus'

# The program and its unit tests as 32-bit x86 with 64-bit times and file offsets, where a cross
# compiler can be had.
test-32-bit:
	NATIVE_BUILD=$(BUILD) sh scripts/test-cross.sh i686 --skip-if-missing

# The program and its unit tests for another architecture: ARCH=armhf, arm64, s390x or i686.
ARCH := armhf
test-cross: packages
	cmake -S . -B $(BUILD) -DORVANE_TESTS=ON -DORVANE_WERROR=ON
	cmake --build $(BUILD) --target end_to_end_tests orvane-appgen -j $(JOBS)
	NATIVE_BUILD=$(BUILD) sh scripts/test-cross.sh $(ARCH)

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
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD) $(PACKAGE_BUILD) build-cross
