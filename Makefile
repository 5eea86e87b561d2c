# Set-up, build, test and demo run on a fresh Debian 12 machine.
BUILD_DIR ?= build
PROGRAM ?= Vantrel
JOBS ?= $(shell nproc)

.PHONY: deps configure build test run clean

deps:
	@bash tools/deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -Wno-dev >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

run: build
	@demo=$$(bash tools/make_demo.sh $(BUILD_DIR)); \
	export OSTREL_REGISTRY_DIR=$$demo/registry; \
	if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  xvfb-run -a -s "-screen 0 1280x1024x24" $(BUILD_DIR)/apps/$(PROGRAM); \
	else \
	  $(BUILD_DIR)/apps/$(PROGRAM); \
	fi

clean:
	rm -rf $(BUILD_DIR)
