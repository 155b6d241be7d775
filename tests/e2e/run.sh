#!/usr/bin/env bash
# tests/e2e/run.sh [SUITE...|all]: builds the automation build (build/e2e) and the program
# (build/tamsket), then drives the real window through WebKitWebDriver under a virtual
# display and a private session bus. Prints "N passed, N failed".
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
cd "$here"
jobs=${TAMSKET_E2E_JOBS:-4}
# The automation build packs the fixture site into build/e2e/tamsket and, when the web
# interface is there, its test export (API base: the fake server on loopback) into
# build/e2e/web/tamsket. The release export (web/out) is never used here.
web_site=()
targets=(tamsket tamsket-harness)
if [ -f web/package.json ]; then
  [ -d web/node_modules ] || { echo "web/node_modules is missing: run scripts/setup" >&2; exit 1; }
  if [ ! -f web/out-test.json ] || [ ! -f web/out-test/index.html ] ||
     [ -n "$(find web/src web/public web/scripts web/next.config.mjs web/package-lock.json web/tsconfig.json \
               -newer web/out-test.json -print -quit 2>/dev/null)" ]; then
    (cd web && NEXT_TELEMETRY_DISABLED=1 npm run --silent build:test >/dev/null)
  fi
  web_site=(-DTAMSKET_E2E_WEB_SITE="$here/web/out-test")
  targets+=(tamsket_web)
fi
cmake -S . -B build/e2e -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAMSKET_AUTOMATION=ON -DTAMSKET_TESTS=OFF \
  "${web_site[@]}" >/dev/null
cmake --build build/e2e --target "${targets[@]}" -j "$jobs" >/dev/null
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build build --target tamsket -j "$jobs" >/dev/null
exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" \
  dbus-run-session -- python3 tests/e2e/run.py "${@:-all}" 2> >(grep -v -e '^dbus-daemon' -e 'portal' -e 'pw\.conf' -e '^$' >&2)
