#!/usr/bin/env bash
# bench/run.sh [NAME...|all]: builds the benchmarks (build/bench-run: the automation build with
# -DTAMSKET_BENCH=ON, packing the fixture site plus a 16 MiB file) and runs them, printing
# each figure beside its reference of the same run. Names: labs, exec, toolchain, sessions,
# sql, shell (the fixture page and the interface's export), startup (start-up and idle memory of the interface's test export, packed into
# build/bench-run/web/tamsket), ide (Run pressed on the IDE page to the program's first line, same
# program), idle (the CPU time and wake-ups of the harness and its guardians over 60 s while
# it holds 0, 50 and 400 sessions). Not part of scripts/test.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-3}
names=("$@")
if [ ${#names[@]} -eq 0 ] || [ "${names[0]}" = all ]; then
  names=(labs exec idle toolchain sessions sql shell startup ide)
fi

site=build/bench-site
mkdir -p "$site"
cp -a -u tests/fixtures/site/. "$site/"
[ -f "$site/big.bin" ] || head -c 16777216 /dev/urandom > "$site/big.bin"
# The interface itself, for the start-up figures: its test export (rebuilt when web/ changed).
scripts/web-export test
web_site=(-DTAMSKET_E2E_WEB_SITE="$here/web/out-test")
cmake -S . -B build/bench-run -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAMSKET_AUTOMATION=ON -DTAMSKET_TESTS=OFF \
  -DTAMSKET_BENCH=ON -DTAMSKET_SITE_DIR="$here/$site" "${web_site[@]}" >/dev/null
cmake --build build/bench-run -j "$jobs" >/dev/null

# A virtual display and a private session bus, without their chatter, in a network namespace
# of its own (the test export's baked-in port is free beside any other run).
on_display() {
  scripts/lib/own-network xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" dbus-run-session -- "$@" \
    2> >(grep -v -e '^dbus-daemon' -e 'portal' -e 'pw\.conf' -e '^$' -e '^SpiRegistry' >&2)
}

echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
for name in "${names[@]}"; do
  echo "== $name"
  case "$name" in
    labs) build/bench-run/bench/labs/labs_bench ;;
    exec) build/bench-run/bench/exec/run_code_bench ;;
    idle) python3 bench/exec/guardians_idle.py build/bench-run/tools/tamsket-harness ;;
    toolchain) build/bench-run/bench/toolchain/toolchain_bench ;;
    sessions) build/bench-run/bench/exec/sessions_bench ;;
    sql) build/bench-run/bench/sql/sql_bench ;;
    shell)
      iface=()
      if [ -x build/bench-run/web/tamsket ]; then iface=(--interface build/bench-run/web/tamsket)
      else echo "shell: the interface's figures need web/node_modules (scripts/setup)"; fi
      on_display python3 bench/shell/shell_bench.py build/bench-run "${iface[@]}" ;;
    startup)
      if [ ! -x build/bench-run/web/tamsket ]; then echo "startup: needs web/node_modules (scripts/setup)"; continue; fi
      on_display python3 bench/shell/startup_bench.py build/bench-run build/bench-run/web/tamsket ;;
    ide)
      if [ ! -x build/bench-run/web/tamsket ]; then echo "ide: needs web/node_modules (scripts/setup)"; continue; fi
      mkdir -p build/bench-run/artifacts
      TAMSKET_E2E_BUILD=build/bench-run TAMSKET_E2E_ARTIFACTS=build/bench-run/artifacts \
        on_display python3 bench/ide/run_to_output.py ;;
    *) echo "unknown benchmark: $name (known: labs exec idle toolchain sessions sql shell startup ide)"; exit 2 ;;
  esac
  echo "load after $name: $(cut -d' ' -f1-3 /proc/loadavg)"
done
