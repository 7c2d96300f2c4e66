# Lumitrove: `make run` opens the app against a local data server (on PORT, default 8765);
# `make test` runs every test (build/, asserts on); `make build-clang` compiles the whole tree
# with clang, AddressSanitizer and UBSan (build-clang/) and `make test-sanitize` runs every test
# again in that tree; `make test-tsan` runs the server's tests built with ThreadSanitizer
# (build-tsan/); `make fuzz` runs each libFuzzer target for FUZZ_SECONDS seconds (build-fuzz/);
# `make tidy` runs the clang-tidy checks of .clang-tidy over the sources; `make deb` builds the
# Debian packages and `make bench` runs the benchmarks, both from the release tree
# (build-release/, NDEBUG). All of them install what is missing on Debian 12 first.
# Every build but the release tree stops at any compiler warning; WERROR=OFF lets a local build
# go on. Compiles go through ccache when it is installed (CMakeLists.txt).
BUILD ?= build
RELEASE ?= build-release
JOBS ?= $(shell nproc)
PORT ?= 8765
FUZZ_SECONDS ?= 30
WERROR ?= ON

.PHONY: deps build build-clang build-release run test test-sanitize test-tsan fuzz bench clean web tidy deb

deps:
	@bash scripts/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD) -G Ninja -DLUMI_WERROR=$(WERROR) -DLUMI_ASSERTS=ON >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# What ships and what is measured: the same sources without asserts.
build-release: deps
	@cmake -S . -B $(RELEASE) -G Ninja -DLUMI_ASSERTS=OFF >/dev/null
	@cmake --build $(RELEASE) -j $(JOBS)

# The desktop app, the server, the tests and the tools with Debian's clang: the tree must
# compile with both compilers (the browser build's compiler is a clang too). The same tree
# carries AddressSanitizer and UBSan and runs every test again (make test-sanitize), so the
# whole tree is compiled twice in CI, not three times.
build-clang: deps
	@CC=clang CXX=clang++ cmake -S . -B build-clang -G Ninja -DLUMI_WERROR=$(WERROR) -DLUMI_ASSERTS=ON \
	  -DLUMI_SANITIZE=ON >/dev/null
	@cmake --build build-clang -j $(JOBS)

run: build
	@bash scripts/run-local.sh $(BUILD) $(PORT)

test: build web
	@bash scripts/run-tests.sh $(BUILD)

# Any sanitizer finding ends the process that made it, so the test that ran it fails.
test-sanitize: build-clang
	@ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1 \
	  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp \
	  bash scripts/run-tests.sh build-clang

# The server and its tests, where threads share the listing's version, caches, shards and
# limiters, built with ThreadSanitizer; a data race fails the test that ran into it.
test-tsan: deps
	@CC=clang CXX=clang++ cmake -S . -B build-tsan -G Ninja -DLUMI_WERROR=$(WERROR) -DLUMI_ASSERTS=ON \
	  -DLUMI_TSAN=ON >/dev/null
	@cmake --build build-tsan -j $(JOBS) --target test_server lumitrove-server
	@TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$(CURDIR)/scripts/tsan.supp bash scripts/run-tests.sh build-tsan --label test_server

fuzz: deps
	@bash scripts/fuzz.sh $(FUZZ_SECONDS)

bench: build-release
	@bash bench/run.sh $(RELEASE)

# Debian packages: lumitrove (the app), lumitrove-server and lumitrove-data (the art, catalogue
# and default settings both read) and lumitrove-web (the browser app), in $(RELEASE)/packages/.
# `cmake --install` lays out the same.
deb: build-release web
	@cd $(RELEASE) && cpack -G DEB

# The browser app: build-web/site/ is what lumitrove-server --web serves.
web: deps
	@bash scripts/web/build.sh

clean:
	rm -rf $(BUILD) $(RELEASE) build-asan build-fuzz build-web build-clang build-tsan

# Any finding fails; the compile commands come from a clang configuration in build-clang.
tidy: deps
	@bash scripts/tidy.sh $(JOBS)
