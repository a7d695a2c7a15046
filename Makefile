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

# make bench: a Release build in $(BENCH_BUILD) with Google Benchmark, the
# reference images made there on demand, the benchmark cases (also written to
# $(BENCH_BUILD)/bench-results.json), bench/compare, and the categoriser's own
# benchmark when bench/categoriser has one. docs/benchmarks.md has the figures.
BENCH_BUILD ?= build-bench
.PHONY: bench
bench:
	@sh scripts/install-deps.sh --bench
	cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVRO_BENCH=ON
	cmake --build $(BENCH_BUILD) --target tavro tavro_bench bench_images
	$(BENCH_BUILD)/bin/tavro_bench --benchmark_out=$(BENCH_BUILD)/bench-results.json --benchmark_out_format=json
	bench/compare $(BENCH_BUILD)
	@if [ -x bench/categoriser/run_bench.sh ]; then \
		cmake --build $(BENCH_BUILD) --target tavro_categoriser categoriser_fixtures && \
		sh bench/categoriser/run_bench.sh $(BENCH_BUILD); \
	fi
