# Thin wrapper around CMake. `make run` and `make test` install what is missing first.
BUILD ?= build
CMAKE_FLAGS ?=

.PHONY: all deps test-deps configure build test run install clean

all: build

deps:
	@sh scripts/install-deps.sh

test-deps:
	@sh scripts/install-deps.sh --test

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD)

test: test-deps build
	cd $(BUILD) && ctest --output-on-failure -j2 --timeout 300

# make run [IMAGE=path/to/file.pcx] [INPLACE=1]
run: build
	IMAGE="$(IMAGE)" INPLACE="$(INPLACE)" sh scripts/run-sample.sh $(BUILD)

PREFIX ?= /usr/local
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD)
