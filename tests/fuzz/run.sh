#!/usr/bin/env bash
# Runs every fuzz target for SECONDS each, starting from its seeds and the corpus of earlier
# runs. Exits non-zero when a target crashes or breaks its invariant; the input that did it
# is left in the target's folder under $FUZZ_WORK (default build-fuzz/fuzz-runs).
#
#   tests/fuzz/run.sh SECONDS [TARGET...]
# FUZZ_BUILD: build folder (default build-fuzz). A new folder is configured for the fuzz
# targets alone; an existing one (scripts/test passes build/) gets them added beside its core.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:?usage: tests/fuzz/run.sh SECONDS [TARGET...]}
shift
build=${FUZZ_BUILD:-$here/build-fuzz}
work=${FUZZ_WORK:-$build/fuzz-runs}

if [ -f "$build/CMakeCache.txt" ]; then
  cmake -S "$here" -B "$build" -DTAMSKET_FUZZ=ON >/dev/null
else
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAMSKET_FUZZ=ON \
    -DTAMSKET_SHELL=OFF -DTAMSKET_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target tamsket_fuzz

if [ $# -gt 0 ]; then
  targets=("$@")
else
  mapfile -t targets < "$build/tests/fuzz/targets.txt"
fi

failed=()
for t in "${targets[@]}"; do
  [ -n "$t" ] || continue
  dir="$work/$t"
  mkdir -p "$dir/corpus"
  seeds="$here/tests/fuzz/seeds/$t"
  echo "== $t: ${seconds}s"
  # One process; a crash or a broken invariant stops it with the input saved in $dir.
  if (cd "$dir" && ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
      "$build/tests/fuzz/$t" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 \
      -print_final_stats=1 corpus "$seeds" >"$dir/log" 2>&1); then
    grep -E "^stat::(number_of_executed_units|new_units_added)" "$dir/log" | sed 's/^/   /' || true
    echo "   corpus: $(find "$dir/corpus" -type f | wc -l) inputs"
  else
    echo "   FAILED; last lines of $dir/log:"
    tail -n 40 "$dir/log" | sed 's/^/   /'
    failed+=("$t")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz targets failed: ${failed[*]}"
  exit 1
fi
echo "all fuzz targets passed"
