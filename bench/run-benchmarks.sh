#!/usr/bin/env bash
# Builds the station benchmarks in a Release build folder (build-bench/ in the repository) and
# runs them: report ingest, a command end to end, start-up with a large database, the site map and a
# site's opening into the Configure page, a Query clicked on that page until its answer is painted,
# a backup of that database under a flood of reports, the report list on a million rows. Not part
# of CTest or CI: they take minutes and want a quiet machine (the load average is printed with
# each). `window` runs the station with its window on the offscreen platform (no display needed).
#
#   bench/run-benchmarks.sh [ingest|command|startup|site_map|site_open|page_query|backup|window|records ...]
#
# Environment: BUILD_DIR (default: build-bench/ in the repository), JOBS for the build
# (default 2), FLOOD_SECONDS (length of each flood of the ingest benchmark, default 10),
# BACKUP_FLOOD_SECONDS (length of each flood of the backup benchmark, default 20),
# RECORDS_FLOOD_SECONDS (length of each flood under the report list, default 10).
# Results go to BUILD_DIR/results/<name>.txt as well as to the terminal; the data folders
# (the start-up one takes a while to make and is kept) to BUILD_DIR/bench-data/.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$repo/build-bench}"
benches=("$@")
if [ ${#benches[@]} -eq 0 ]; then
  benches=(ingest command startup site_map site_open page_query backup)
fi

"$repo/scripts/install-deps.sh"
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRM_BUILD_TESTS=OFF -DRM_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j"${JOBS:-2}" --target repeater-monitor repeater-sim rm_database "${benches[@]/%/_bench}"

mkdir -p "$build/results" "$build/bench-data"
for bench in "${benches[@]}"; do
  args=(--bench-dir "$build/bench-data")
  if [ "$bench" = ingest ]; then
    args+=(--seconds "${FLOOD_SECONDS:-10}")
  elif [ "$bench" = backup ]; then
    args+=(--seconds "${BACKUP_FLOOD_SECONDS:-20}")
  elif [ "$bench" = records ]; then
    args+=(--seconds "${RECORDS_FLOOD_SECONDS:-10}")
  fi
  {
    echo "== ${bench}_bench $(date -Iseconds)"
    echo "   load before: $(uptime)"
    "$build/bin/${bench}_bench" "${args[@]}" --benchmark_counters_tabular=true
    echo "   load after: $(uptime)"
  } 2>&1 | tee "$build/results/$bench.txt"
done
