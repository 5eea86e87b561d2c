# Set-up, build, test and demo run on a fresh Debian 12 machine.
# SANITIZE=1 builds with AddressSanitizer and UndefinedBehaviorSanitizer in a build folder of
# its own; WERROR=1 turns the warnings of our own targets into errors (CI).
ifeq ($(SANITIZE),1)
BUILD_DIR ?= build-sanitize
else
BUILD_DIR ?= build
endif
PROGRAM ?= Vantrel
PREFIX ?= /usr/local
JOBS ?= $(shell nproc)
CMAKE_OPTIONS = -DOSTREL_SANITIZE=$(if $(filter 1,$(SANITIZE)),ON,OFF) \
                -DOSTREL_WERROR=$(if $(filter 1,$(WERROR)),ON,OFF)

.PHONY: deps configure build test run install clean

deps:
	@bash tools/deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -Wno-dev $(CMAKE_OPTIONS)

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# STIM=1 gives the full-field program a stimulation computer: Lorvex on a pseudo-terminal.
run: build
	@STIM=$(STIM) bash tools/run_demo.sh $(BUILD_DIR) $(PROGRAM)

# The four programs with Lorvex, the delivered programs and the demo tools in PREFIX/lib/ostrel,
# commands in PREFIX/bin, menu entries and icons in PREFIX/share.
install: build
	@cmake --install $(BUILD_DIR) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD_DIR)
