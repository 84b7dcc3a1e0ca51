# make: build build/orvane-appgen.  make run: build and start it.  make test: install what the tests
# need, build everything and run every test.  make bench: print the figures.
BUILD := build
JOBS := $(shell nproc 2>/dev/null || echo 2)

.PHONY: all run test bench packages clean

all:
	cmake -S . -B $(BUILD) -DORVANE_TESTS=OFF
	cmake --build $(BUILD) --target orvane-appgen -j $(JOBS)

run: all
	./$(BUILD)/orvane-appgen

packages:
	sh scripts/install-test-packages.sh

test: packages
	cmake -S . -B $(BUILD) -DORVANE_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: packages
	cmake -S . -B $(BUILD) -DORVANE_TESTS=ON
	cmake --build $(BUILD) --target bench -j $(JOBS)

clean:
	rm -rf $(BUILD)
