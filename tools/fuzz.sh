#!/usr/bin/env bash
# Builds every libFuzzer target with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# in build-fuzz and runs each for the given time (default 20 s), as many at a time as there
# are cores (FUZZ_JOBS to change that).
#   bash tools/fuzz.sh [seconds] [target...]      targets: gif bmp png mappings dplc asm nemesis_decode
#                                                 nemesis_roundtrip kosinski_decode
#                                                 kosinski_roundtrip palette_files console
# Exits non-zero when the build fails or any target finds a crash, hang, leak or undefined
# behaviour; the input that did it is kept in build-fuzz/findings/<target>/. New corpus
# entries go to build-fuzz/corpus/<target>/, logs to build-fuzz/fuzz-logs/ (or FUZZ_LOGS).
set -euo pipefail

all=(gif bmp png mappings dplc asm nemesis_decode nemesis_roundtrip kosinski_decode kosinski_roundtrip palette_files console)
build=build-fuzz

run_one() {
  local t="$1" log="$logs/$1.log"
  local work="$build/corpus/$t" findings="$build/findings/$t/"
  mkdir -p "$work" "$findings"
  local dict=()
  [[ -f "fuzz/$t.dict" ]] && dict=(-dict="fuzz/$t.dict")
  # New inputs go to the first (work) folder; the committed seeds stay as they are. The
  # timeout leaves room for the largest legal image (64 Mi pixels) under the sanitizers.
  "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -max_len=8192 \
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
    printf '%-18s FAILED  (exit %s) see %s and %s\n' "$t" "$status" "$log" "$build/findings/$t/"
    grep -m1 -E 'ERROR: |runtime error|SUMMARY' "$log" || true
  fi
}

main() {
  cd "$(dirname "$0")/.."
  seconds=20
  if (($#)) && [[ "$1" =~ ^[0-9]+$ ]]; then
    seconds="$1"
    shift
  fi
  local targets=("$@")
  ((${#targets[@]})) || targets=("${all[@]}")
  local t
  for t in "${targets[@]}"; do
    [[ " ${all[*]} " == *" $t "* ]] || { echo "unknown fuzz target: $t (known: ${all[*]})" >&2; exit 2; }
  done
  local jobs="${FUZZ_JOBS:-$(nproc)}"
  logs="${FUZZ_LOGS:-$build/fuzz-logs}"

  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DSPRITEFOLD_FUZZ=ON -DSPRITEFOLD_SANITIZE=ON -DSPRITEFOLD_TESTS=OFF -DSPRITEFOLD_SDL=OFF >/dev/null
  cmake --build "$build" -j"$(nproc)" --target "${targets[@]/#/fuzz_}"

  # Leak checks on; any sanitizer report ends the run with an error.
  export ASAN_OPTIONS="detect_leaks=1:${ASAN_OPTIONS:-}"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"

  echo "== fuzzing ${targets[*]} for ${seconds} s each, ${jobs} at a time =="
  mkdir -p "$logs"
  for t in "${targets[@]}"; do rm -f "$logs/$t.status"; done
  for t in "${targets[@]}"; do
    while (($(jobs -rp | wc -l) >= jobs)); do sleep 1; done
    ( status=0; run_one "$t" || status=$?; echo "$status" >"$logs/$t.status" ) &
  done
  wait
  local failed=0 status
  for t in "${targets[@]}"; do
    status=$(cat "$logs/$t.status" 2>/dev/null || echo missing)
    summary "$t" "$status"
    [[ "$status" == 0 ]] || failed=1
  done
  ((failed == 0)) || { echo "fuzzing found problems" >&2; exit 1; }
  echo "fuzzing: no findings"
}

# Everything above is read before anything runs, so editing this file during a run is safe.
main "$@"; exit
