# The two commands a newcomer types: `make run` and `make test`. Both install what is missing
# first (scripts/install-deps does nothing when everything is there).
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_RUNS ?= 20000
DIR ?= $(CURDIR)
JOBS ?= $(shell nproc)

.PHONY: run test test-asan bench headless deps build build-asan fuzz format format-check clean

deps:
	@scripts/install-deps

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja

$(ASAN_BUILD)/build.ninja: | deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZENTIL_SANITIZE=ON

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

build-asan: deps $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)

run: build
	cd "$(DIR)" && "$(abspath $(BUILD))/zentil"

headless: build
	cd "$(DIR)" && "$(abspath $(BUILD))/zentil-headless" $(ARGS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-asan: build-asan
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# Each libFuzzer target runs a fixed number of inputs from an empty corpus, with a fixed seed.
$(FUZZ_BUILD)/build.ninja: | deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DZENTIL_FUZZ=ON

fuzz: deps $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) --target fuzzers -j $(JOBS)
	@set -e; for fuzzer in $(FUZZ_BUILD)/fuzz/*_fuzz; do \
	  corpus=$$(mktemp -d); \
	  echo "$$fuzzer: $(FUZZ_RUNS) inputs"; \
	  "$$fuzzer" -runs=$(FUZZ_RUNS) -seed=1 "$$corpus" || { rm -rf "$$corpus"; exit 1; }; \
	  rm -rf "$$corpus"; \
	done

bench: build
	$(BUILD)/zentil_bench

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

format-check:
	clang-format --dry-run --Werror $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
