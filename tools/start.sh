#!/usr/bin/env bash
# Installs what is missing, builds the editor in Release and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DSPRITEFOLD_TESTS=OFF >/dev/null
cmake --build build-release --target spritefold -j"$(nproc)"
exec ./build-release/src/spritefold "$@"
