# Entry points: `make run` opens Korvane on FOLDER (default: the current folder),
# `make test` runs every test suite. Both install what is missing first.
FOLDER ?= $(CURDIR)
JOBS ?= $(shell nproc)
BUILD := build
ASAN_BUILD := build-asan

.PHONY: bootstrap configure build build-asan run test test-backend test-ui bench fuzz clean \
	release install uninstall package

# Installing and releasing (packaging/linux): a Release build of the program and its core.
PREFIX ?= $(HOME)/.local
RELEASE_BUILD := build-release
PACKAGE_OUT ?= $(RELEASE_BUILD)/package
# The public key the program trusts for updates (a minisign key line); empty keeps the built-in one.
KORVANE_UPDATE_PUBLIC_KEY ?=

bootstrap:
	@scripts/bootstrap

configure: bootstrap
	@cmake -S . -B $(BUILD) -DKORVANE_TESTS=ON >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

build-asan: bootstrap
	@cmake -S . -B $(ASAN_BUILD) -DKORVANE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)

# Running needs only the program and the core beside it; the test binaries wait for `make test`.
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target korvane korvane-core
	@$(BUILD)/korvane "$(FOLDER)"

# Backend tests run in the sanitizer build; the interface and end-to-end tests use the plain build.
test: build build-asan
	@scripts/run-tests

bench: bootstrap
	@cmake -S . -B build-bench -DKORVANE_BENCH=ON -DKORVANE_TESTS=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build build-bench -j $(JOBS)
	@scripts/run-bench

# Every fuzz target (clang with libFuzzer) for FUZZ_SECONDS each; see scripts/run-fuzz.
fuzz: bootstrap
	@CC=clang CXX=clang++ cmake -S . -B build-fuzz -DKORVANE_FUZZ=ON -DKORVANE_TESTS=OFF >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target korvane-fuzz-all
	@scripts/run-fuzz

# The programs are built as VERSION when it is given, else as the project's version (CMakeLists.txt):
# a release build never keeps the version of an earlier `make package VERSION=x`.
release: bootstrap
	@cmake -S . -B $(RELEASE_BUILD) -DCMAKE_BUILD_TYPE=Release -DKORVANE_TESTS=OFF \
		$(if $(VERSION),"-DKORVANE_VERSION=$(VERSION)",-UKORVANE_VERSION) \
		$(if $(KORVANE_UPDATE_PUBLIC_KEY),"-DKORVANE_UPDATE_PUBLIC_KEY=$(KORVANE_UPDATE_PUBLIC_KEY)") >/dev/null
	@cmake --build $(RELEASE_BUILD) -j $(JOBS) --target korvane korvane-core korvane-icons

# Installs for this user under PREFIX (default ~/.local; DESTDIR honoured); no root needed.
install: release
	@DESTDIR="$(DESTDIR)" packaging/linux/install $(RELEASE_BUILD) "$(PREFIX)"

uninstall:
	@DESTDIR="$(DESTDIR)" packaging/linux/uninstall "$(PREFIX)"

# The release package korvane-<VERSION>-linux-<arch>.tar.gz in PACKAGE_OUT, of programs built as
# VERSION; with MINISIGN_KEY also its signature and latest.json (BASE_URL: where the package will
# be downloaded from).
package: release
	@VERSION="$(VERSION)" MINISIGN_KEY="$(MINISIGN_KEY)" BASE_URL="$(BASE_URL)" NOTES="$(NOTES)" \
		packaging/linux/package $(RELEASE_BUILD) "$(PACKAGE_OUT)"

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-bench build-fuzz $(RELEASE_BUILD)
