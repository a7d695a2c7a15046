# Thin wrapper around CMake. `make run` and `make test` install what is missing first.
BUILD ?= build
CMAKE_FLAGS ?=

.PHONY: all deps configure build test run clean

all: build

deps:
	@sh scripts/install-deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD)

test: build
	cd $(BUILD) && ctest --output-on-failure -j2

run: build
	sh scripts/run-sample.sh $(BUILD)

clean:
	rm -rf $(BUILD)
