# Lumitrove: `make run` opens the app against a local data server (on PORT, default 8765);
# `make test` runs every test; `make test-sanitize` runs them again built with AddressSanitizer
# and UBSan (in build-asan); `make fuzz` runs each libFuzzer target for FUZZ_SECONDS seconds (in
# build-fuzz); `make build-clang` compiles the whole tree with clang as well (in build-clang);
# `make tidy` runs the clang-tidy checks of .clang-tidy over the sources; `make deb` builds the
# Debian packages (in build/packages). All of them install what is missing on Debian 12 first.
# make build (and so make test) and make build-clang stop at any compiler warning; WERROR=OFF
# lets a local build go on.
BUILD ?= build
JOBS ?= $(shell nproc)
PORT ?= 8765
FUZZ_SECONDS ?= 30
WERROR ?= ON

.PHONY: deps build build-clang run test test-sanitize fuzz bench clean web tidy deb

deps:
	@bash scripts/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD) -G Ninja -DLUMI_WERROR=$(WERROR) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# The desktop app, the server, the tests and the tools with Debian's clang: the tree must
# compile with both compilers (the browser build's compiler is a clang too).
build-clang: deps
	@CC=clang CXX=clang++ cmake -S . -B build-clang -G Ninja -DLUMI_WERROR=$(WERROR) >/dev/null
	@cmake --build build-clang -j $(JOBS)

run: build
	@bash scripts/run-local.sh $(BUILD) $(PORT)

test: build web
	@bash scripts/run-tests.sh $(BUILD)

# Any sanitizer finding ends the process that made it, so the test that ran it fails.
test-sanitize: deps
	@cmake -S . -B build-asan -G Ninja -DLUMI_SANITIZE=ON >/dev/null
	@cmake --build build-asan -j $(JOBS)
	@ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1 \
	  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp \
	  bash scripts/run-tests.sh build-asan

fuzz: deps
	@bash scripts/fuzz.sh $(FUZZ_SECONDS)

bench: build
	@bash bench/run.sh $(BUILD)

# Debian packages: lumitrove (the app), lumitrove-server and lumitrove-data (the art, catalogue
# and default settings both read), in $(BUILD)/packages/. `cmake --install` lays out the same.
deb: build web
	@cd $(BUILD) && cpack -G DEB

# The browser app: build-web/site/ is what lumitrove-server --web serves.
web: deps
	@bash scripts/web/build.sh

clean:
	rm -rf $(BUILD) build-asan build-fuzz build-web build-clang

# Any finding fails; the compile commands come from a clang configuration in build-clang.
tidy: deps
	@bash scripts/tidy.sh $(JOBS)
