# The two commands a newcomer types: `make run` and `make test`. Both install what is missing
# first (scripts/install-deps does nothing when everything is there).
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
RELEASE_BUILD ?= build-release
PACKAGE_BUILD ?= build-package
PREFIX ?= /usr/local
# The Debian package's maintainer ("Name <address>") and home page; see cmake/install.cmake.
MAINTAINER ?=
HOMEPAGE ?=
FUZZ_RUNS ?= 20000
DIR ?= $(CURDIR)
JOBS ?= $(shell nproc)

.PHONY: run test test-asan test-release bench headless deps deps-test build build-asan build-release fuzz \
	build-programs install uninstall package format format-check clean

# `make run` needs only what builds and runs the programs; the tests, fuzzers and benchmark
# program need more (scripts/install-deps --test).
deps:
	@scripts/install-deps

deps-test:
	@scripts/install-deps --test

# The project's own builds treat every warning as an error (ZENTIL_WERROR); a plain CMake build
# of the sources only shows them. A build folder is configured when it is new or was configured
# without that option (a folder from before the option existed), or without the option its
# fourth argument names.
configure = grep -qs '^ZENTIL_WERROR:BOOL=ON' $(1)/CMakeCache.txt && \
	grep -qs '^$(or $(4),ZENTIL_WERROR:BOOL=ON)' $(1)/CMakeCache.txt || \
	$(3) cmake -S . -B $(1) -G Ninja -DZENTIL_WERROR=ON $(2)

# Optimised and hardened as a distribution builds its packages (Debian's dpkg-buildflags).
release_options = -DCMAKE_BUILD_TYPE=Release -DZENTIL_HARDENING=ON

build: deps
	@$(call configure,$(BUILD),)
	cmake --build $(BUILD) -j $(JOBS)

build-asan: deps-test
	@$(call configure,$(ASAN_BUILD),-DCMAKE_BUILD_TYPE=Debug -DZENTIL_SANITIZE=ON)
	cmake --build $(ASAN_BUILD) -j $(JOBS)

# Optimised and hardened as a packager builds it, so that faults that show only at -O3 show here.
build-release: deps-test
	@$(call configure,$(RELEASE_BUILD),$(release_options),,ZENTIL_HARDENING:BOOL=ON)
	cmake --build $(RELEASE_BUILD) -j $(JOBS)

run: build
	cd "$(DIR)" && "$(abspath $(BUILD))/zentil"

headless: build
	cd "$(DIR)" && "$(abspath $(BUILD))/zentil-headless" $(ARGS)

test: deps-test build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-release: build-release
	ctest --test-dir $(RELEASE_BUILD) --output-on-failure -j $(JOBS)

# The programs alone, optimised and hardened, without the tests: what `make install` installs and
# `make package` packs.
build-programs: deps
	@$(call configure,$(PACKAGE_BUILD),$(release_options) -DBUILD_TESTING=OFF,,ZENTIL_HARDENING:BOOL=ON)
	cmake --build $(PACKAGE_BUILD) -j $(JOBS)

# `make install PREFIX=~/.local` puts the programs, their manual pages, the desktop entry, the file
# types, the icons and the licences under PREFIX (default /usr/local; DESTDIR stages it elsewhere,
# as for any CMake install), then tells the desktop of them. `make uninstall` removes every file
# that install wrote (CMake lists them in install_manifest.txt).
install: build-programs
	cmake --install $(PACKAGE_BUILD) --prefix "$(PREFIX)" --strip
	@$(if $(DESTDIR),,$(call refresh_desktop,$(PREFIX)))

uninstall:
	cmake -DMANIFEST="$(abspath $(PACKAGE_BUILD))/install_manifest.txt" -P cmake/uninstall.cmake
	@$(if $(DESTDIR),,$(call refresh_desktop,$(PREFIX)))

# The desktop's caches of file types, programs and icons under $(1), where its tools are present.
refresh_desktop = \
	! command -v update-mime-database >/dev/null || update-mime-database "$(1)/share/mime"; \
	! command -v update-desktop-database >/dev/null || update-desktop-database -q "$(1)/share/applications"; \
	! command -v gtk-update-icon-cache >/dev/null || gtk-update-icon-cache -q -t "$(1)/share/icons/hicolor" || true

# A Debian package of the programs alone (CPack) in $(PACKAGE_BUILD)/, with its maintainer
# (MAINTAINER="Name <address>") and home page (HOMEPAGE=...) when given.
package: build-programs
	@$(if $(MAINTAINER)$(HOMEPAGE),cmake -S . -B $(PACKAGE_BUILD) \
	  $(if $(MAINTAINER),-DZENTIL_MAINTAINER="$(MAINTAINER)") \
	  $(if $(HOMEPAGE),-DZENTIL_HOMEPAGE="$(HOMEPAGE)") >/dev/null)
	cd $(PACKAGE_BUILD) && cpack -G DEB

test-asan: build-asan
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# Each libFuzzer target runs a fixed number of inputs from an empty corpus, with a fixed seed.
# Memory is held to libFuzzer's default of 2 GB resident; one allocation may ask for more, since
# libarchive's 7z reader callocs what a damaged header claims (3.7 GB for a 4-byte input) and
# fails cleanly without touching it.
fuzz: deps-test
	@$(call configure,$(FUZZ_BUILD),-DZENTIL_FUZZ=ON,CC=clang CXX=clang++)
	cmake --build $(FUZZ_BUILD) --target fuzzers -j $(JOBS)
	@set -e; for fuzzer in $(FUZZ_BUILD)/fuzz/*_fuzz; do \
	  corpus=$$(mktemp -d); \
	  echo "$$fuzzer: $(FUZZ_RUNS) inputs"; \
	  "$$fuzzer" -runs=$(FUZZ_RUNS) -seed=1 -rss_limit_mb=2048 -malloc_limit_mb=8192 "$$corpus" || { rm -rf "$$corpus"; exit 1; }; \
	  rm -rf "$$corpus"; \
	done

bench: deps-test build
	$(BUILD)/zentil_bench

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

format-check:
	clang-format --dry-run --Werror $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(RELEASE_BUILD) $(PACKAGE_BUILD)
