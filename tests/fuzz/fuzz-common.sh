# Shared by tests/fuzz/run-short and bench/fuzz-long (sourced, not run).
# Builds the fuzz preset and lists the fuzz targets: every tests/fuzz/<target>/ with a
# CMakeLists.txt, built as build/fuzz/fuzzers/fuzz_<target>.

fuzz_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
fuzz_bin="$fuzz_root/build/fuzz/fuzzers"

# Sanitizer reports end the run with a non-zero status and a stack; leaks count as well.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:symbolize=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export QT_QPA_PLATFORM=offscreen
export QT_LOGGING_RULES='*=false'

# fuzz_build [target...]: every fuzzer, or only those named (so one that does not build keeps
# no other from running).
fuzz_build() {
  local only=() t
  for t in "$@"; do only+=(--target "fuzz_$t"); done
  (cd "$fuzz_root" && cmake --preset fuzz >/dev/null &&
    cmake --build --preset fuzz -j "$(nproc)" "${only[@]}")
}

fuzz_targets() {
  local dir
  for dir in "$fuzz_root"/tests/fuzz/*/; do
    [ -f "$dir/CMakeLists.txt" ] && basename "$dir"
  done
}

# Extra libFuzzer flags of a target, from tests/fuzz/<target>/flags (one line), if any.
fuzz_flags() {
  local f="$fuzz_root/tests/fuzz/$1/flags"
  [ -f "$f" ] && cat "$f"
  return 0
}

# The one line that tells a clean run from a sanitizer report, whatever the exit status says.
fuzz_log_has_report() {
  grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer|libFuzzer)|runtime error:|SUMMARY: ' "$1"
}

fuzz_stat() { # fuzz_stat <log> <name>: a stat:: figure from -print_final_stats, 0 when absent
  local v
  v=$(grep -E "^stat::$2:" "$1" | tail -1 | awk '{print $2}')
  echo "${v:-0}"
}
