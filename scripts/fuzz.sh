#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build-fuzz), writes fresh seed corpora from the real
# plug-in (state blobs, preset files, the factory preset), checks the known inputs in
# fuzz/regressions and runs each target for a bounded time with a dictionary: the XML tokens of
# fuzz/xml.dict plus the parameter identifiers.
# A crash, a hang (> 10 s for one input), a leak, a sanitizer report or a failed check (a
# non-finite or out-of-range parameter, a rejected input that changed something, a state that
# does not restore itself) stops the target and leaves the input in build-fuzz/fuzz-artifacts.
#
#   scripts/fuzz.sh              60 s per target
#   scripts/fuzz.sh 600          10 minutes per target
#   scripts/fuzz.sh 60 state     one target (state or preset)
#   HALCYNE_FUZZ_FLAGS=-len_control=0 scripts/fuzz.sh 180
#                                inputs up to 64 KB from the start (libFuzzer otherwise grows
#                                them slowly, to about 2 KB in 5 minutes)
#
# The working corpora in build-fuzz/fuzz-corpus grow from run to run. Reproduce a finding with
#   build-fuzz/fuzz/halcyne_fuzz_<target> <artifact file>
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SECONDS_PER_TARGET="${1:-60}"
TARGETS="${2:-state preset}"
BUILD_DIR="${HALCYNE_FUZZ_BUILD_DIR:-$ROOT/build-fuzz}"
JOBS="${HALCYNE_JOBS:-2}"
export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1

bash "$ROOT/scripts/setup.sh" build fuzz

start=$(date +%s)
cmake -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DHALCYNE_BUILD_FUZZERS=ON -DHALCYNE_BUILD_TESTS=OFF -DHALCYNE_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$BUILD_DIR" --target halcyne_fuzzers -j "$JOBS"
echo "fuzz: built in $(( $(date +%s) - start )) s"

BIN="$BUILD_DIR/fuzz"
SEEDS="$BUILD_DIR/fuzz-seeds"
rm -rf "$SEEDS"
ASAN_OPTIONS=detect_leaks=0 "$BIN/halcyne_fuzz_seeds" "$SEEDS"
mkdir -p "$BUILD_DIR/fuzz-artifacts"
DICT="$SEEDS/fuzz.dict"
cat "$ROOT/fuzz/xml.dict" "$SEEDS/parameters.dict" > "$DICT"
echo "fuzz: dictionary $DICT ($(grep -c '^[^#]*"' "$DICT") entries)"

# Known inputs first: every file in fuzz/regressions/<target> must pass. While one still fails,
# the fuzzing below passes over inputs of the same kind (HALCYNE_FUZZ_SKIP_KNOWN) so that it
# can look for new faults.
status=0
skip_known=
for target in $TARGETS; do
  for input in "$ROOT/fuzz/regressions/$target"/*; do
    [ -f "$input" ] || continue
    if ( ASAN_OPTIONS="abort_on_error=1" UBSAN_OPTIONS="halt_on_error=1" \
           "$BIN/halcyne_fuzz_$target" "$input" -timeout=5; exit $? ) >"$BUILD_DIR/fuzz-regression.log" 2>&1; then
      echo "fuzz: regression $target/$(basename "$input"): passes"
    else
      echo "fuzz: regression $target/$(basename "$input"): FAILS ($(grep -m1 -oE 'SUMMARY: [^(]*|FAILED CHECK: .*|timeout after [0-9]+ seconds' "$BUILD_DIR/fuzz-regression.log" || echo "exit status"))"
      status=1
      skip_known=1
    fi
  done
done

for target in $TARGETS; do
  corpus="$BUILD_DIR/fuzz-corpus/$target"
  log="$BUILD_DIR/fuzz-$target.log"
  mkdir -p "$corpus"
  echo "fuzz: $target for $SECONDS_PER_TARGET s (log $log)"
  set +e
  HALCYNE_FUZZ_SKIP_KNOWN=$skip_known ASAN_OPTIONS="abort_on_error=1" UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1" \
  "$BIN/halcyne_fuzz_$target" "$corpus" "$SEEDS/$target" "$ROOT/fuzz/regressions/$target" \
      -dict="$DICT" -max_total_time="$SECONDS_PER_TARGET" -timeout=10 \
      -rss_limit_mb=4096 -max_len=65536 -print_final_stats=1 \
      -artifact_prefix="$BUILD_DIR/fuzz-artifacts/$target-" ${HALCYNE_FUZZ_FLAGS:-} >"$log" 2>&1
  rc=$?
  set -e
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
  rate=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
  last=$(grep -E '^#[0-9]+' "$log" | tail -n 1 || true)
  cov=$(echo "$last" | grep -o 'cov: [0-9]*' | grep -o '[0-9]*' || true)
  ft=$(echo "$last" | grep -o 'ft: [0-9]*' | grep -o '[0-9]*' || true)
  units=$(echo "$last" | grep -o 'corp: [0-9]*' | grep -o '[0-9]*' || true)
  if [ "$rc" -eq 0 ]; then
    echo "fuzz: $target clean: ${execs:-?} inputs (${rate:-?}/s), coverage ${cov:-?} edges, ${ft:-?} features, corpus ${units:-?}"
  else
    echo "fuzz: $target FAILED (exit $rc); see $log and $BUILD_DIR/fuzz-artifacts/"
    grep -E 'ERROR|FAILED CHECK|SUMMARY|Test unit written' "$log" | head -n 8 || true
    status=1
  fi
done

# A target that crashed leaves its private preset folder behind.
for folder in /dev/shm/halcyne-fuzz-* /tmp/halcyne-fuzz-*; do
  [ -d "$folder" ] || continue
  kill -0 "${folder##*-}" 2>/dev/null || rm -rf "$folder"
done

echo "fuzz: done in $(( $(date +%s) - start )) s"
exit $status
