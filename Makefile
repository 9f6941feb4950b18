# make run  — install what is missing, build (Release), start WebPix
# make test — install what is missing, build, run every test through CTest: the unit and window tests once, then the
#             end-to-end tests, where a test that fails is run once more and counts as failed only if it fails again
#             (they drive the real browser engine, whose renderer a loaded machine may hold up past a test's bounds);
#             every test that passed only on its second run is named at the end, with their number
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test bench package clean

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target webpix webpix_pages
	@scripts/run.sh $(BUILD_DIR)/src/app/webpix

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) -LE e2e
	@scripts/ctest-second-runs.sh $(BUILD_DIR) --output-on-failure -j $(JOBS) -L e2e

bench: build
	@bench/run.sh $(BUILD_DIR)

package: build
	@cd $(BUILD_DIR) && cpack -G DEB

clean:
	rm -rf $(BUILD_DIR)
