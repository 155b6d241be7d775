#!/usr/bin/env bash
# tests/e2e/run.sh [SUITE...|all]: builds the automation build (build/e2e) and the program
# (build/tamsket), then drives the real window through WebKitWebDriver under a virtual
# display and a private session bus. Prints "N passed, N failed".
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
cd "$here"
jobs=${TAMSKET_E2E_JOBS:-4}
cmake -S . -B build/e2e -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAMSKET_AUTOMATION=ON -DTAMSKET_TESTS=OFF >/dev/null
cmake --build build/e2e --target tamsket -j "$jobs" >/dev/null
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build build --target tamsket -j "$jobs" >/dev/null
exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" \
  dbus-run-session -- python3 tests/e2e/run.py "${@:-all}" 2> >(grep -v -e '^dbus-daemon' -e 'portal' -e 'pw\.conf' -e '^$' >&2)
