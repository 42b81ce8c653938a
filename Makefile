# The two set-up commands: `make run` and `make test`. Both install what is missing first.
BUILD_DIR ?= build
CMAKE_FLAGS ?= -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: deps build run test test-host test-pages test-e2e fuzz clean fixtures

deps:
	@scripts/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD_DIR) -j2

run: build
	$(BUILD_DIR)/bin/ruvo-pet

test: build
	@scripts/run-tests.sh $(BUILD_DIR)

test-host: build
	@cd $(BUILD_DIR) && ctest --output-on-failure

test-pages: deps
	@npm test --silent

# libFuzzer targets built with clang in their own folder; not part of `make test`.
# Fails on a crash, a sanitizer report or a file written outside the staging folder.
FUZZ_BUILD_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60

fuzz: deps
	@cmake -S fuzz -B $(FUZZ_BUILD_DIR) -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
	@cmake --build $(FUZZ_BUILD_DIR) -j2
	@fuzz/run-skins-fuzzer.sh $(FUZZ_BUILD_DIR) $(FUZZ_SECONDS)

# Rewrites the document-import fixtures with Debian's office tools (installed on demand);
# not part of `make test`, which reads the committed files.
fixtures:
	@scripts/install-fixture-tools.sh
	@/usr/bin/python3 pages/tests/ai/documents/fixtures/make-office-fixtures.py
	@/usr/bin/python3 scripts/make-pdf-fixtures.py

clean:
	rm -rf $(BUILD_DIR) $(FUZZ_BUILD_DIR) pages/dist

test-e2e: build
	@RUVO_BIN=$(abspath $(BUILD_DIR))/bin/ruvo-pet npm run --silent e2e
