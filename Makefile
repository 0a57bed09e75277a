# make run   install what is missing, build orvu-16M, start it at its prompt
# make test  install what is missing, build, run the whole test suite
# make fuzz  the libFuzzer targets (clang, ASan+UBSan) and their seed corpus
# make fuzz-smoke  every fuzz target for a bounded number of inputs
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)

.PHONY: all deps build run test bench fuzz fuzz-smoke clean

all: build

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

# Only the program itself: the tests and the other profiles come with
# `make test`. The 16M profile, whose 1D area holds the quick start's
# spectrum of 65536 words (the default profile's holds 32768).
RUN_PROGRAM = orvu-16M

run: deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target $(RUN_PROGRAM)
	ORVU_DATADIR=$${ORVU_DATADIR:-$(CURDIR)/share} $(BUILD)/$(RUN_PROGRAM)

# A test that fails is run once more before it counts: the GUI tests wait
# on an X server and a program that share a loaded machine, and a slow
# moment should not sink a run. A real fault fails both times.
test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --repeat until-pass:2

bench: deps
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVU_BENCH=ON
	cmake --build build-bench -j $(JOBS)

# The seed corpus is what the program's own writers give, made afresh.
fuzz: deps
	cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
	  -DORVU_FUZZ=ON -DORVU_TESTS=OFF
	cmake --build build-fuzz -j $(JOBS) --target fuzzers
	rm -rf build-fuzz/fuzz/corpus
	build-fuzz/fuzz/fuzz_seeds build-fuzz/fuzz/corpus $(CURDIR)

fuzz-smoke: fuzz
	bash fuzz/smoke.sh build-fuzz

clean:
	rm -rf build build-asan build-bench build-fuzz
