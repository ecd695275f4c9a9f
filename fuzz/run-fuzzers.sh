#!/usr/bin/env bash
# Builds the libFuzzer targets in build-fuzz/ (clang++, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs each of them in turn for a set time: one fuzzer process at a time, one thread each.
#
#   fuzz/run-fuzzers.sh [SECONDS] [TARGET...]
#     SECONDS  time per target (default 600)
#     TARGET   binary_search, sms_search, receive_path (default: all three)
#
# Each target starts from its seed corpus (fuzz/corpus/<target>/) and the inputs that once broke
# it (fuzz/crashes/<target>/); what it learns goes to build-fuzz/corpus/<target>/, findings to
# build-fuzz/artifacts/<target>/. A finding is kept by copying it into fuzz/crashes/<target>/,
# where the replay tests (tests/fuzz) run it from then on. Not part of CI: it runs for minutes.
# Environment: BUILD_DIR (default: build-fuzz/ in the repository), JOBS for the build (default 2).
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$repo/build-fuzz}"
seconds="${1:-600}"
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(binary_search sms_search receive_path)
fi

"$repo/scripts/install-deps.sh"
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DRM_FUZZ=ON -DRM_BUILD_TESTS=OFF -DRM_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"${JOBS:-2}" --target "${targets[@]/%/_fuzzer}"

export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
status=0
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  artifacts="$build/artifacts/$target"
  mkdir -p "$corpus" "$artifacts" "$repo/fuzz/crashes/$target"
  echo "== $target: $seconds s (log: $build/$target.log)"
  # A link hands over at most 1,025 bytes; a little more lets the fuzzer cross that edge.
  if ! "$build/bin/${target}_fuzzer" -max_total_time="$seconds" -max_len=1100 \
      -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$artifacts/" "$corpus" "$repo/fuzz/corpus/$target" "$repo/fuzz/crashes/$target" \
      >"$build/$target.log" 2>&1; then
    status=1
  fi
  tail -n 3 "$build/$target.log" || true
  found=$(find "$artifacts" -type f | wc -l)
  if [ "$found" -gt 0 ]; then
    echo "   $found finding(s) in $artifacts: see $build/$target.log; keep them in fuzz/crashes/$target/"
    status=1
  fi
done
exit $status
