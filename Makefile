# Dezidu: build, run and test.
#
#   make run     installs what is missing, builds, and starts Dezidu in the demo folder build/demo
#   make test    installs what is missing, builds, and runs every test
#
# Helpers:
#   make build   builds into build/ (the program is build/dezidu), the tests too
#   make demo    prepares build/demo without starting the program
#   make bench   builds the benchmarks (Release, in build-bench/) and runs each of them
#   make fuzz    builds the fuzz targets (clang, in build-fuzz/) and runs each for FUZZ_SECONDS (60)
#   make package builds the Debian package of the install (build/dezidu_<version>_<arch>.deb)
#   make deps    installs the Debian packages the build needs (as root), or names the command
#   make clean   removes build/, build-bench/ and build-fuzz/ (the demo folder goes with build/)

SHELL := /bin/bash
.NOTPARALLEL:
.SHELLFLAGS := -eu -o pipefail -c

BUILD ?= build
BENCH_BUILD ?= build-bench
DEMO := $(BUILD)/demo
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

# Debian packages: what building and running needs, and what the tests need on top of it
# (the terminal tests drive the real program inside tmux; the install test has lintian check the
# Debian package; the web page is opened in headless Chromium, drawn in DejaVu Sans Mono and
# checked by tidy, the feed by xmllint and feedparser).
BUILD_PACKAGES := cmake g++ ninja-build pkg-config libncurses-dev libgtest-dev
TEST_PACKAGES := $(BUILD_PACKAGES) tmux lintian chromium fonts-dejavu-core tidy libxml2-utils python3-feedparser
# Fuzzing needs clang and its libFuzzer and sanitizer runtimes.
FUZZ_PACKAGES := $(BUILD_PACKAGES) clang libclang-rt-dev
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS := settings_fuzz editor_fuzz

.PHONY: run test build build-program configure demo bench fuzz package deps deps-test clean

run: deps build-program demo
	cd $(DEMO) && exec ../dezidu

test: deps-test build
	cd $(BUILD) && ctest --output-on-failure --parallel $(JOBS)

build: configure
	cmake --build $(BUILD) --parallel $(JOBS)

# The program and its screen images only, without the tests: what `make run` needs.
build-program: configure
	cmake --build $(BUILD) --parallel $(JOBS) --target dezidu screen_images

configure:
	@generator=""; \
	if [ ! -f $(BUILD)/CMakeCache.txt ] && command -v ninja >/dev/null; then generator="-G Ninja"; fi; \
	cmake -S . -B $(BUILD) $$generator

# The demo folder: the two screen images (always the ones just built) and a settings file whose
# news files lie in the folder itself. An existing dezidu.cfg and the news files are kept, so
# what was published in an earlier demo stays.
demo: build-program
	mkdir -p $(DEMO)
	cp $(BUILD)/data/data1.dat $(BUILD)/data/data2.dat $(DEMO)/
	@if [ ! -e $(DEMO)/dezidu.cfg ]; then \
		printf '=\r\n-\r\n12\r\n14\r\n11\r\nNEWS.TXT\r\nNEWS.ANS\r\n' > $(DEMO)/dezidu.cfg; \
		echo "Wrote $(DEMO)/dezidu.cfg (news files NEWS.TXT and NEWS.ANS in $(DEMO))"; \
	fi

# The Debian package: what `cmake --install` puts in place, under /usr, made by CPack.
package: deps build
	cd $(BUILD) && cpack -G DEB

# Benchmarks are the programs that bench/CMakeLists.txt builds into $(BENCH_BUILD)/bench/.
bench: BUILD_PACKAGES += nano
bench: deps
	@if [ ! -f bench/CMakeLists.txt ]; then echo "There are no benchmarks (bench/CMakeLists.txt does not exist)."; exit 0; fi; \
	generator=""; \
	if [ ! -f $(BENCH_BUILD)/CMakeCache.txt ] && command -v ninja >/dev/null; then generator="-G Ninja"; fi; \
	cmake -S . -B $(BENCH_BUILD) $$generator -DCMAKE_BUILD_TYPE=Release -DDEZIDU_BENCH=ON; \
	cmake --build $(BENCH_BUILD) --parallel $(JOBS); \
	found=0; \
	for program in $$(find $(BENCH_BUILD)/bench -maxdepth 1 -type f -perm -u+x | sort); do \
		found=1; echo "== $$program"; "$$program"; \
	done; \
	if [ $$found = 0 ]; then echo "bench/ builds no benchmark programs."; fi

# Fuzz targets are the programs of fuzz/, built with clang's libFuzzer under AddressSanitizer and
# UndefinedBehaviorSanitizer into $(FUZZ_BUILD)/fuzz/. Each runs for FUZZ_SECONDS seconds on its
# corpus in $(FUZZ_BUILD)/corpus/ (seeded from fuzz/seeds/); a finding stops make and is kept in
# $(FUZZ_BUILD) as crash-* or leak-*, to be run again with `$(FUZZ_BUILD)/fuzz/<target> <file>`.
# The targets change the current folder, so every path they are given is absolute.
fuzz:
	@$(call install_missing,$(FUZZ_PACKAGES))
	@generator=""; \
	if [ ! -f $(FUZZ_BUILD)/CMakeCache.txt ] && command -v ninja >/dev/null; then generator="-G Ninja"; fi; \
	cmake -S . -B $(FUZZ_BUILD) $$generator -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DDEZIDU_FUZZ=ON -DDEZIDU_TESTS=OFF; \
	cmake --build $(FUZZ_BUILD) --parallel $(JOBS) --target $(FUZZ_TARGETS); \
	for target in $(FUZZ_TARGETS); do \
		corpus="$(abspath $(FUZZ_BUILD))/corpus/$$target"; \
		mkdir -p "$$corpus"; \
		echo "== $$target for $(FUZZ_SECONDS) s"; \
		"$(FUZZ_BUILD)/fuzz/$$target" -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
			-artifact_prefix="$(abspath $(FUZZ_BUILD))/" "$$corpus" "$(abspath fuzz/seeds)/$$target"; \
	done

deps:
	@$(call install_missing,$(BUILD_PACKAGES))

deps-test:
	@$(call install_missing,$(TEST_PACKAGES))

clean:
	rm -rf $(BUILD) $(BENCH_BUILD) $(FUZZ_BUILD)

# Installs the missing Debian packages of $(1) through apt-get when run as root; otherwise names
# the one command to run and stops. Where there is no dpkg, it only checks for cmake and a compiler.
define install_missing
if ! command -v dpkg-query >/dev/null; then \
	for tool in cmake c++; do \
		command -v $$tool >/dev/null || { echo "Please install $$tool (and ncursesw, GoogleTest and tmux)." >&2; exit 1; }; \
	done; \
	exit 0; \
fi; \
missing=""; \
for package in $(1); do \
	dpkg-query -W -f='$${Status}' $$package 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$package"; \
done; \
if [ -z "$$missing" ]; then exit 0; fi; \
if [ "$$(id -u)" = 0 ]; then \
	echo "Installing:$$missing"; \
	apt-get update; \
	DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $$missing; \
else \
	echo "Some packages Dezidu needs are missing. Please run:" >&2; \
	echo "  sudo apt-get install$$missing" >&2; \
	echo "and then this command again." >&2; \
	exit 1; \
fi
endef
