#!/usr/bin/env bash
# Builds the unit tests under the sanitizers and runs them:
#   - ThreadSanitizer (build-tsan): the thread-safety tests, where a processing thread runs
#     blocks while the message thread moves parameters, the stage order, presets and state, and
#     two threads switch the reverb and the shimmer on at once;
#   - AddressSanitizer + UndefinedBehaviorSanitizer (build-asan): the whole unit suite.
# Any sanitizer report fails the run.
#
#   scripts/sanitize.sh            both
#   scripts/sanitize.sh thread     ThreadSanitizer only
#   scripts/sanitize.sh address    AddressSanitizer + UBSan only
#
# Environment: HALCYNE_JOBS (default 2), HALCYNE_TSAN_FILTER (default: the two tests that run
# threads, ThreadSafety.* and the two-thread space-switch test; '*' runs the whole suite under
# TSan, about 7 minutes), HALCYNE_ASAN_FILTER (default '*'), CXX/CC to
# choose the compiler (default: the system gcc), TSAN_OPTIONS (added to the options below).
#
# Time on the 2-core machine: a first build of each configuration compiles the JUCE modules
# again (TSan about 10, ASan about 20 CPU-minutes; ccache makes later first builds quick), then
# the TSan run takes 4 s and the ASan+UBSan run of the whole suite about 3 minutes. See
# docs/PROOF.md for the results.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="${HALCYNE_JOBS:-2}"
WHICH="${1:-all}"
export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1

# GCC's sanitizer runtimes come with build-essential; the tests need GoogleTest and a display.
bash "$ROOT/scripts/setup.sh" build test

TSAN_DIR="${HALCYNE_TSAN_BUILD_DIR:-$ROOT/build-tsan}"
ASAN_DIR="${HALCYNE_ASAN_BUILD_DIR:-$ROOT/build-asan}"
TSAN_FILTER="${HALCYNE_TSAN_FILTER:-ThreadSafety.*:Processor.SwitchingBothSpaceSwitchesOnTwoThreadsNeverDeadlocks}"
ASAN_FILTER="${HALCYNE_ASAN_FILTER:-*}"

# Tests that create windows need a display; use a virtual one when there is none.
run_tests() {
  if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    xvfb-run -a -s "-screen 0 1600x1000x24" "$@"
  else
    "$@"
  fi
}

elapsed() { echo "$(( $(date +%s) - $1 ))"; }

build() {  # build-dir, extra cmake options...
  local dir="$1"; shift
  local start; start=$(date +%s)
  cmake -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHALCYNE_BUILD_BENCHMARKS=OFF "$@" >/dev/null
  cmake --build "$dir" --target halcyne_tests -j "$JOBS"
  echo "sanitize: built $dir in $(elapsed "$start") s"
}

status=0

if [ "$WHICH" = all ] || [ "$WHICH" = thread ]; then
  build "$TSAN_DIR" -DHALCYNE_SANITIZE_THREAD=ON -DHALCYNE_SANITIZE_ADDRESS=OFF
  start=$(date +%s)
  # Every report counts (exit status 66 at the end of the run); the whole filter runs so that
  # all of them are listed. Options given in TSAN_OPTIONS come last and win.
  if TSAN_OPTIONS="halt_on_error=0 second_deadlock_stack=1 history_size=4 suppressions=$ROOT/scripts/tsan.supp ${TSAN_OPTIONS:-}" \
       run_tests "$TSAN_DIR/tests/halcyne_tests" --gtest_filter="$TSAN_FILTER"; then
    echo "sanitize: ThreadSanitizer run ($TSAN_FILTER) clean in $(elapsed "$start") s"
  else
    echo "sanitize: ThreadSanitizer run ($TSAN_FILTER) FAILED after $(elapsed "$start") s"
    status=1
  fi
fi

if [ "$WHICH" = all ] || [ "$WHICH" = address ]; then
  build "$ASAN_DIR" -DHALCYNE_SANITIZE_ADDRESS=ON -DHALCYNE_SANITIZE_THREAD=OFF
  start=$(date +%s)
  # (Running the editor tests alone can end in a 12 KB leak from an "<unknown module>": JUCE
  # unloads the X11 libraries at shutdown and orphans what they allocated. The whole suite
  # does not show it.)
  if ASAN_OPTIONS="abort_on_error=1 detect_leaks=1 detect_stack_use_after_return=1 strict_init_order=1" \
     UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1 suppressions=$ROOT/scripts/ubsan.supp" \
       run_tests "$ASAN_DIR/tests/halcyne_tests" --gtest_filter="$ASAN_FILTER"; then
    echo "sanitize: AddressSanitizer+UBSan run ($ASAN_FILTER) clean in $(elapsed "$start") s"
  else
    echo "sanitize: AddressSanitizer+UBSan run ($ASAN_FILTER) FAILED after $(elapsed "$start") s"
    status=1
  fi
fi

exit $status
