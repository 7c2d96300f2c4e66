# Lumitrove: `make run` opens the app against a local data server (on PORT, default 8765);
# `make test` runs every test. Both install what is missing on Debian 12 first.
BUILD ?= build
JOBS ?= $(shell nproc)
PORT ?= 8765

.PHONY: deps build run test bench clean web

deps:
	@bash scripts/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD) -G Ninja >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@bash scripts/run-local.sh $(BUILD) $(PORT)

test: build web
	@bash scripts/run-tests.sh $(BUILD)

bench: build
	@bash bench/run.sh $(BUILD)

# The browser app: build-web/site/ is what lumitrove-server --web serves.
web: deps
	@bash scripts/web/build.sh

clean:
	rm -rf $(BUILD) build-web
