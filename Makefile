# Newcomer entry points: `make run` and `make test` do all the set-up themselves.
BUILD_DIR ?= build
FUZZ_DIR ?= build-fuzz
BUILD_TYPE ?= RelWithDebInfo
FUZZ_SECONDS ?= 60
JOBS ?= $(shell nproc)

CMAKE_GEN := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")

PREFIX ?= /usr/local

.PHONY: all deps deps-test deps-bench configure build run test bench fuzz format clean install uninstall package

all: build

deps:
	@scripts/install-deps.sh run

deps-test:
	@scripts/install-deps.sh test

deps-bench:
	@scripts/install-deps.sh bench

configure:
	@if [ ! -f $(BUILD_DIR)/CMakeCache.txt ]; then \
	  cmake -S . -B $(BUILD_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE); fi

build: deps configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	./$(BUILD_DIR)/PelmoraExp

test: deps-test configure
	cmake --build $(BUILD_DIR) -j $(JOBS)
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

bench: deps-bench configure
	cmake -S . -B $(BUILD_DIR) -DPELMORA_BENCH=ON
	cmake --build $(BUILD_DIR) -j $(JOBS)
	@for b in $(BUILD_DIR)/bench/bench_*; do [ -f "$$b" ] && [ -x "$$b" ] || continue; echo "== $$b"; "$$b" || exit 1; done

fuzz:
	@scripts/install-deps.sh fuzz
	@if [ ! -f $(FUZZ_DIR)/CMakeCache.txt ]; then \
	  CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug \
	    -DPELMORA_FUZZ=ON -DBUILD_TESTING=OFF; fi
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzz_criteria
	mkdir -p $(FUZZ_DIR)/corpus
	./$(FUZZ_DIR)/fuzz/fuzz_criteria -max_total_time=$(FUZZ_SECONDS) $(FUZZ_DIR)/corpus fuzz/corpus
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzz_csv
	mkdir -p $(FUZZ_DIR)/corpus_csv
	./$(FUZZ_DIR)/fuzz/fuzz_csv -max_total_time=$(FUZZ_SECONDS) $(FUZZ_DIR)/corpus_csv fuzz/corpus_csv

# The program in a folder of its own under PREFIX/lib, with its desktop entry, icons and metainfo.
install: deps configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target PelmoraExp
	cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"

# Removes what the last `make install` into PREFIX put there.
uninstall:
	cmake -DBUILD_DIR="$(abspath $(BUILD_DIR))" -DPREFIX="$(PREFIX)" -P resources/desktop/Uninstall.cmake

# A Debian package in $(BUILD_DIR)/package (install it with `apt install ./build/package/....deb`).
package: deps configure
	@scripts/install-deps.sh package
	cmake --build $(BUILD_DIR) -j $(JOBS) --target PelmoraExp
	cd $(BUILD_DIR) && cpack -G DEB

format:
	@git ls-files -co --exclude-standard '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR) $(FUZZ_DIR)
