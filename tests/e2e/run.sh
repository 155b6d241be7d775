#!/usr/bin/env bash
# tests/e2e/run.sh [SUITE...|all]: builds the automation programs beside the release one in
# build/ (one core for all: build/e2e/tamsket, build/e2e/web/tamsket, build/e2e/tools/
# tamsket-harness and build/tamsket), then drives the real window through WebKitWebDriver
# under a virtual display and a private session bus, in a network namespace of its own
# (scripts/lib/own-network: the test export's baked-in port is free beside any other run).
# Prints "N passed, N failed".
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
cd "$here"
jobs=${TAMSKET_E2E_JOBS:-4}
# build/e2e/tamsket packs the fixture site; build/e2e/web/tamsket the web interface's test
# export (API base: the fake server on loopback); build/tamsket, the release program, packs
# web/out and is never driven through WebDriver.
scripts/web-export release
scripts/web-export test
# build/e2e was a build folder of its own once; its programs now come from build/.
if [ -f build/e2e/CMakeCache.txt ]; then rm -rf build/e2e; fi
fresh=()
[ -f build/CMakeCache.txt ] || fresh=(-G Ninja -DCMAKE_BUILD_TYPE=Release)
cmake -S . -B build "${fresh[@]}" -DTAMSKET_E2E=ON -DTAMSKET_E2E_WEB_SITE="$here/web/out-test" >/dev/null
cmake --build build --target tamsket tamsket_e2e tamsket_e2e_web tamsket-harness-e2e -j "$jobs" >/dev/null
exec scripts/lib/own-network xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" \
  dbus-run-session -- python3 tests/e2e/run.py "${@:-all}" 2> >(grep -v -e '^dbus-daemon' -e 'portal' -e 'pw\.conf' -e '^$' >&2)
