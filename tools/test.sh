#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the unit and program
# tests, the whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer, a
# short run of every fuzzer, and the end-to-end test of the real window on a virtual
# display. Exits non-zero when anything fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
jobs="$(nproc)"

echo "== layer map =="
python3 tools/check_layers.py

echo "== build and unit tests =="
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-test -j"$jobs"
ctest --test-dir build-test --output-on-failure -j"$jobs"

echo "== end-to-end test in a real window =="
bash tests/e2e/run_e2e.sh build-test/src/spritefold

echo "== sanitizer pass =="
bash tools/sanitize.sh

echo "== short fuzzer runs =="
bash tools/fuzz.sh 20

echo "all tests passed"
