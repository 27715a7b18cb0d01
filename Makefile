# Two commands set everything up on a fresh machine:
#   make demo   builds tarnevo and runs a whole session on the bundled sample genome
#   make test   builds everything and runs the test suite
#   make install PREFIX=/usr/local   installs the tarnevo binary
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS ?= $(shell nproc)

.PHONY: all build test sanitize fuzz demo bench install clean

PREFIX ?= /usr/local

all: build

# A user's build: warnings are shown, not fatal.
build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNEVO_WERROR=OFF
	cmake --build $(BUILD) -j $(JOBS)

# The test suite, with warnings as errors.
test:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNEVO_WERROR=ON
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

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

demo:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS) --target tarnevo
	bash tools/run_demo.sh $(BUILD)/tarnevo

bench: build
	bash bench/run_benchmarks.sh $(BUILD)

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD) demo-run
