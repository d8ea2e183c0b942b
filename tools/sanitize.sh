#!/usr/bin/env bash
# Builds the whole test suite with clang++, AddressSanitizer and UndefinedBehaviorSanitizer
# (leak detection on) in build-asan and runs it. Exits non-zero on any failure or report.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="$(nproc)"
build=build-asan

# Debug (-O0 -g): the checks are the same at any level, and unoptimised code builds in a
# fraction of the time the test programs take at -O2.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
  -DSPRITEFOLD_SANITIZE=ON -DSPRITEFOLD_SDL=OFF -DSPRITEFOLD_TESTS=ON >/dev/null
cmake --build "$build" -j"$jobs"

export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
ctest --test-dir "$build" --output-on-failure -j"$jobs"
