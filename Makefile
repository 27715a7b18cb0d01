# Two commands set everything up on a fresh machine:
#   make demo   builds tarnevo and runs a whole session on the bundled sample genome
#   make test   builds everything and runs the test suite
#   make install PREFIX=/usr/local   installs the binary, its data (share/tarnevo), its man page, the docs and the workflow
#
# The user's build (make, make install, make demo) and the test build (make
# test, make bench) live in folders of their own, since they compile with
# different warning settings: switching from one to the other never recompiles
# anything, and the user's build compiles the program alone, without the tests,
# benchmarks and tools.
BUILD ?= build
TEST_BUILD ?= build-test
SANITIZE_BUILD ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS ?= $(shell nproc)

.PHONY: all build build-tests test sanitize fuzz demo bench validity install clean

PREFIX ?= /usr/local

# The program alone, warnings shown, not fatal.
USER_CONFIG = -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNEVO_WERROR=OFF \
              -DTARNEVO_TESTS=OFF -DTARNEVO_BENCHMARKS=OFF -DTARNEVO_TOOLS=OFF
# Everything, warnings as errors.
TEST_CONFIG = -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNEVO_WERROR=ON \
              -DTARNEVO_TESTS=ON -DTARNEVO_BENCHMARKS=ON -DTARNEVO_TOOLS=ON

all: build

# A user's build: build/tarnevo.
build:
	cmake -S . -B $(BUILD) $(USER_CONFIG)
	cmake --build $(BUILD) -j $(JOBS) --target tarnevo

# The tests, benchmarks and tools, with warnings as errors.
build-tests:
	cmake -S . -B $(TEST_BUILD) $(TEST_CONFIG)
	cmake --build $(TEST_BUILD) -j $(JOBS)

# The test suite.
test: build-tests
	ctest --test-dir $(TEST_BUILD) --output-on-failure -j $(JOBS)

# The tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize:
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=Debug -DTARNEVO_SANITIZE=ON -DTARNEVO_BENCHMARKS=OFF -DTARNEVO_WERROR=ON
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS)

# The libFuzzer targets of fuzz/, built with clang, each run for FUZZ_SECONDS
# seconds on its seed corpus after replaying its regression inputs.
fuzz:
	CXX=clang++-14 cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNEVO_FUZZ=ON -DTARNEVO_BENCHMARKS=OFF -DTARNEVO_WERROR=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target tarnevo_fuzz_targets
	bash fuzz/run_fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

demo: build
	bash tools/run_demo.sh $(BUILD)/tarnevo

bench: build-tests
	bash bench/run_benchmarks.sh $(TEST_BUILD)

# The validity kit: `tarnevo run` with each setting (options separated by '|',
# `defaults` for none) over the reference genomes of bench/validity/reference
# (their regions and source notes are kept there) and five island-free
# genomes, five seeds each; one table per setting on standard output and in
# $(VALIDITY_BUILD)/validity.md. The genomes are fetched once into
# $(VALIDITY_GENOMES): six from Debian example packages, and five more from the
# gzipped copies in $(VALIDITY_COPIES) when that folder holds them (without
# it, the kit scores the six and says which it left out).
#   make validity SETTINGS='defaults|--calibrate --fdr 0.05'
# VALIDITY_OPTIONS passes more to bench/validity/run_validity.py, e.g. '--phase first'
# or '--jobs 2'.
SETTINGS ?= defaults
VALIDITY_REFERENCE ?= bench/validity/reference
VALIDITY_COPIES ?= ../shared/validity/genomes
VALIDITY_GENOMES ?= validity-genomes
VALIDITY_BUILD ?= build-validity
VALIDITY_THREADS ?= 3
VALIDITY_SEEDS ?= 5
VALIDITY_OPTIONS ?=
# A setting with the word +relatives runs each reference genome with its
# relatives, fetched once into $(VALIDITY_RELATIVES) by the shared validity
# folder's get-relatives.sh:
#   make validity SETTINGS='defaults|+relatives'
VALIDITY_RELATIVES ?= validity-relatives
VALIDITY_RELATIVES_SCRIPT ?= ../shared/validity/get-relatives.sh
validity:
	sh $(VALIDITY_REFERENCE)/get-genomes.sh $(VALIDITY_GENOMES) $(VALIDITY_COPIES)
	$(if $(findstring +relatives,$(SETTINGS)),sh $(VALIDITY_RELATIVES_SCRIPT) $(VALIDITY_RELATIVES))
	cmake -S . -B $(VALIDITY_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNEVO_WERROR=OFF -DTARNEVO_BENCHMARKS=OFF
	cmake --build $(VALIDITY_BUILD) -j $(JOBS) --target tarnevo validity_genome
	python3 bench/validity/run_validity.py --tarnevo $(VALIDITY_BUILD)/tarnevo \
	  --generator $(VALIDITY_BUILD)/bench/validity/validity_genome --genomes $(VALIDITY_GENOMES) \
	  --regions $(VALIDITY_REFERENCE)/reference-regions.tsv --work $(VALIDITY_BUILD) \
	  --settings "$(SETTINGS)" --seeds $(VALIDITY_SEEDS) --threads $(VALIDITY_THREADS) \
	  $(if $(findstring +relatives,$(SETTINGS)),--relatives $(VALIDITY_RELATIVES)) $(VALIDITY_OPTIONS)

# The binary, its man page (help2man), the README with docs/ and the workflow
# under PREFIX: bin/, share/man/man1/, share/doc/tarnevo/, share/tarnevo/workflow/.
install: build
	cmake --build $(BUILD) -j $(JOBS)
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD) $(VALIDITY_BUILD) demo-run
