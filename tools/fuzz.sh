#!/usr/bin/env bash
# Builds every libFuzzer target with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# in build-fuzz and runs each for the given time (default 20 s), two at a time on two cores.
#   bash tools/fuzz.sh [seconds] [target...]      targets: gif bmp mappings nemesis_decode
#                                                 nemesis_roundtrip palette_files console
# Exits non-zero when the build fails or any target finds a crash, hang, leak or undefined
# behaviour; the input that did it is kept in build-fuzz/findings/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=20
if (($#)) && [[ "$1" =~ ^[0-9]+$ ]]; then
  seconds="$1"
  shift
fi
all=(gif bmp mappings nemesis_decode nemesis_roundtrip palette_files console)
targets=("$@")
((${#targets[@]})) || targets=("${all[@]}")
for t in "${targets[@]}"; do
  [[ " ${all[*]} " == *" $t "* ]] || { echo "unknown fuzz target: $t (known: ${all[*]})" >&2; exit 2; }
done
jobs="${FUZZ_JOBS:-$(nproc)}"

build=build-fuzz
logs="${FUZZ_LOGS:-$build/fuzz-logs}"  # where each run's log and status go
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DSPRITEFOLD_FUZZ=ON -DSPRITEFOLD_SANITIZE=ON -DSPRITEFOLD_TESTS=OFF -DSPRITEFOLD_SDL=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]/#/fuzz_}"

# Leak checks on; any sanitizer report ends the run with an error.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"

run_one() {
  local t="$1" log="$logs/$1.log"
  local work="$build/corpus/$t" findings="$build/findings/$t/"
  mkdir -p "$work" "$findings" "$(dirname "$log")"
  local dict=()
  [[ -f "fuzz/$t.dict" ]] && dict=(-dict="fuzz/$t.dict")
  # New inputs go to the first (work) folder; the committed seeds stay as they are.
  "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
    -print_final_stats=1 -artifact_prefix="$findings" "${dict[@]}" "$work" "fuzz/corpus/$t" >"$log" 2>&1
}

summary() {
  local t="$1" status="$2" log="$logs/$1.log"
  local execs cov
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
  cov=$(grep -E '^#[0-9]+' "$log" | grep -o 'cov: [0-9]* ft: [0-9]*' | tail -n1 || true)
  if [[ "$status" == 0 ]]; then
    printf '%-18s ok      %12s execs  %s\n' "$t" "${execs:-?}" "${cov:-?}"
  else
    printf '%-18s FAILED  (exit %s) see %s and %sfindings/%s/\n' "$t" "$status" "$log" "$build/" "$t"
    grep -m1 -E 'ERROR: |runtime error|SUMMARY' "$log" || true
  fi
}

echo "== fuzzing ${targets[*]} for ${seconds} s each, ${jobs} at a time =="
mkdir -p "$logs"
rm -f "$logs"/*.status
for t in "${targets[@]}"; do
  while (($(jobs -rp | wc -l) >= jobs)); do sleep 1; done
  ( status=0; run_one "$t" || status=$?; echo "$status" >"$logs/$t.status" ) &
done
wait
failed=0
for t in "${targets[@]}"; do
  status=$(cat "$logs/$t.status" 2>/dev/null || echo missing)
  summary "$t" "$status"
  [[ "$status" == 0 ]] || failed=1
done
((failed == 0)) || { echo "fuzzing found problems" >&2; exit 1; }
echo "fuzzing: no findings"
