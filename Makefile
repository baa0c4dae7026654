# Newcomer entry points: `make run` and `make test` do all the set-up themselves.
BUILD_DIR ?= build
FUZZ_DIR ?= build-fuzz
SANITIZE_DIR ?= build-sanitize
BUILD_TYPE ?= RelWithDebInfo
FUZZ_SECONDS ?= 60
# Each fuzzer's starting inputs are in fuzz/corpus-<name> (the criteria fuzzer's in fuzz/corpus).
FUZZERS ?= fuzz_criteria fuzz_dbfile fuzz_connstring fuzz_devtools fuzz_desktopentry fuzz_csv fuzz_otpauth
JOBS ?= $(shell nproc)

CMAKE_GEN := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")

PREFIX ?= /usr/local

.PHONY: all deps deps-test deps-bench configure build run test sanitize bench fuzz format clean install uninstall package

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

# The whole suite built with AddressSanitizer and UndefinedBehaviorSanitizer in its own folder; any
# memory error, leak or undefined behaviour fails the test it happens in.
SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=1:halt_on_error=1 \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitize/lsan.supp:print_suppressions=0

sanitize: deps-test
	@if [ ! -f $(SANITIZE_DIR)/CMakeCache.txt ]; then \
	  cmake -S . -B $(SANITIZE_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DPELMORA_SANITIZE=ON; fi
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	cd $(SANITIZE_DIR) && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS)

bench: deps-bench configure
	cmake -S . -B $(BUILD_DIR) -DPELMORA_BENCH=ON
	cmake --build $(BUILD_DIR) -j $(JOBS)
	@for b in $(BUILD_DIR)/bench/bench_*; do [ -f "$$b" ] && [ -x "$$b" ] || continue; echo "== $$b"; "$$b" || exit 1; done

fuzz:
	@scripts/install-deps.sh fuzz
	@if [ ! -f $(FUZZ_DIR)/CMakeCache.txt ]; then \
	  CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug \
	    -DPELMORA_FUZZ=ON -DBUILD_TESTING=OFF; fi
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target $(FUZZERS)
	@for f in $(FUZZERS); do \
	  inputs=fuzz/corpus-$${f#fuzz_}; [ $$f = fuzz_criteria ] && inputs=fuzz/corpus; \
	  [ -d "$$inputs" ] || inputs=; extra=; [ $$f = fuzz_dbfile ] && extra=-max_len=65536; \
	  mkdir -p $(FUZZ_DIR)/corpus/$$f; echo "== $$f"; \
	  ./$(FUZZ_DIR)/fuzz/$$f -max_total_time=$(FUZZ_SECONDS) $$extra $(FUZZ_DIR)/corpus/$$f $$inputs || exit 1; \
	done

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
	rm -rf $(BUILD_DIR) $(FUZZ_DIR) $(SANITIZE_DIR)
