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

# The tests' builds treat warnings as errors (TAVRO_WERROR); a plain build does not.
test: test-deps deps
	cmake -S . -B $(BUILD) -G Ninja -DTAVRO_WERROR=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD)
	cd $(BUILD) && ctest --output-on-failure -j2 --timeout 300

# make run [IMAGE=path/to/file.pcx] [INPLACE=1]
run: build
	IMAGE="$(IMAGE)" INPLACE="$(INPLACE)" sh scripts/run-sample.sh $(BUILD)

PREFIX ?= /usr/local
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD)

# make test-clang: everything `make test` runs, built with clang 14 in
# $(CLANG_BUILD), side by side on several cores (the window tests still one
# at a time). The program's texts come out as the same CP866 bytes as with
# GCC, so the same tests hold.
CLANG_BUILD ?= build-clang
.PHONY: test-clang
$(CLANG_BUILD)/build.ninja:
	cmake -S . -B $(CLANG_BUILD) -G Ninja -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 $(CMAKE_FLAGS)

test-clang:
	@sh scripts/install-deps.sh --test-clang
	@$(MAKE) --no-print-directory $(CLANG_BUILD)/build.ninja
	cmake -S . -B $(CLANG_BUILD) -DTAVRO_WERROR=ON
	cmake --build $(CLANG_BUILD)
	cd $(CLANG_BUILD) && ctest --output-on-failure -j8 --timeout 300

# make bench: a Release build in $(BENCH_BUILD) with Google Benchmark, the
# reference images made there on demand, the benchmark cases (also written to
# $(BENCH_BUILD)/bench-results.json), bench/compare, tavro-export against its
# peers (bench/export: the layers, the vectors, the GeoPackage), the importer's colour
# quality (bench/import), and the categoriser's own benchmark when
# bench/categoriser has one, then the map classes (bench/map-classes: tavro's
# chain beside k-means and the majority filter on printed maps). Before them,
# bench/series: a printed map series through tavro-series, every sheet's classes
# against its truth and sheets an hour by the number of jobs.
# docs/benchmarks.md, docs/import-quality.md, docs/map-classes.md and
# docs/series-benchmarks.md have the figures.
BENCH_BUILD ?= build-bench
.PHONY: bench
bench:
	@sh scripts/install-deps.sh --bench
	cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVRO_BENCH=ON
	cmake --build $(BENCH_BUILD) --target tavro tavro_bench bench_images
	$(BENCH_BUILD)/bin/tavro_bench --benchmark_out=$(BENCH_BUILD)/bench-results.json --benchmark_out_format=json
	bench/compare $(BENCH_BUILD)
	cmake --build $(BENCH_BUILD) --target tavro_export
	bench/export/export_compare $(BENCH_BUILD)
	cmake --build $(BENCH_BUILD) --target tavro_export tavro-import import_bench_scan tavro_categoriser
	bench/export/gpkg_compare $(BENCH_BUILD)
	cmake --build $(BENCH_BUILD) --target import_bench_tools
	sh bench/import/run_quality.sh $(BENCH_BUILD)
	cmake --build $(BENCH_BUILD) --target tavro-import import_bench_scan
	bench/import-speed/run_speed.py $(BENCH_BUILD)
	cmake --build $(BENCH_BUILD) --target tavro-series tavro-import tavro_export tavro_categoriser
	bench/series/run_series.py $(BENCH_BUILD)
	@if [ -x bench/categoriser/run_bench.sh ]; then \
		cmake --build $(BENCH_BUILD) --target tavro_categoriser categoriser_fixtures && \
		sh bench/categoriser/run_bench.sh $(BENCH_BUILD); \
	fi
	cmake --build $(BENCH_BUILD) --target tavro tavro-import tavro_export tavro_categoriser
	bench/map-classes/run.py $(BENCH_BUILD)

# make test-sanitize: everything `make test` runs, built with GCC's
# AddressSanitizer (leak check on) and UndefinedBehaviorSanitizer in
# $(SANITIZE_BUILD). The options below reach every process the tests start,
# the program and its categoriser included. A report ends its process with
# status 86, which no test expects of the program, and leaves a file in
# $(SANITIZE_REPORTS) named after the executable; any file there fails the
# run, after all of them are printed, even where a test did not look at the
# status. GCC's UBSan runtime writes to standard error whatever log_path
# says, so it aborts instead of exiting, and ASan (handle_abort) reports
# that abort, with the stack, into its file.
# scripts/lsan-suppressions.txt names the third-party leaks let through.
SANITIZE_BUILD ?= build-sanitize
SANITIZE_REPORTS = $(CURDIR)/$(SANITIZE_BUILD)/sanitizer-reports
SANITIZE_COMMON = halt_on_error=1:exitcode=86:log_path=$(SANITIZE_REPORTS)/report:log_exe_name=1
SANITIZE_ENV = ASAN_OPTIONS=detect_leaks=1:handle_abort=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1:$(SANITIZE_COMMON) \
	LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan-suppressions.txt:print_suppressions=0:$(SANITIZE_COMMON) \
	UBSAN_OPTIONS=print_stacktrace=1:abort_on_error=1:$(SANITIZE_COMMON)
.PHONY: test-sanitize
$(SANITIZE_BUILD)/build.ninja:
	cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DTAVRO_SANITIZE=ON $(CMAKE_FLAGS)

test-sanitize: test-deps $(SANITIZE_BUILD)/build.ninja
	cmake -S . -B $(SANITIZE_BUILD) -DTAVRO_WERROR=ON
	cmake --build $(SANITIZE_BUILD)
	rm -rf $(SANITIZE_REPORTS) && mkdir -p $(SANITIZE_REPORTS)
	@echo "ctest with $(SANITIZE_ENV)"
	@cd $(SANITIZE_BUILD) && $(SANITIZE_ENV) ctest --output-on-failure -j2 --timeout 600; \
	status=$$?; \
	for report in $(SANITIZE_REPORTS)/*; do \
		[ -f "$$report" ] || continue; \
		echo "=== sanitizer report $$report"; cat "$$report"; status=1; \
	done; \
	exit $$status

# make fuzz [FUZZ_SECONDS=60]: a clang build with libFuzzer in $(FUZZ_BUILD),
# then every fuzz target for FUZZ_SECONDS seconds, all at once, each seeded
# from its committed corpus; scripts/run-fuzz.sh tells where the findings
# go. Fails when any target finds a crash, leak, hang or sanitizer report.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
.PHONY: fuzz fuzz-deps
fuzz-deps:
	@sh scripts/install-deps.sh --fuzz

$(FUZZ_BUILD)/build.ninja:
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DTAVRO_FUZZ=ON -DTAVRO_WERROR=ON

fuzz: fuzz-deps $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) --target tavro_fuzzers
	sh scripts/run-fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# make package: the Debian package of everything `make install` installs, under
# /usr, in $(BUILD)/package/. make package-check builds it and checks it as CI
# does (scripts/check-package.sh): lintian, the desktop entry, the AppStream
# metadata, the programs run from the unpacked package, its list of files.
.PHONY: package package-deps package-check
package-deps:
	@sh scripts/install-deps.sh --package

package: package-deps build
	rm -f $(BUILD)/package/*.deb
	cd $(BUILD) && cpack

package-check: package
	sh scripts/check-package.sh $(BUILD)
