#!/usr/bin/env bash
# tests/package/run.sh: makes the release package and 1.0.11 and 1.0.12 ones of the same program
# (scripts/package; the two verify their updates against a key made here), builds the update
# program, then tests/package/run.py installs, starts, updates (refusing what it must) and
# purges the package under a virtual display and a private session bus, in a network
# namespace of its own. Installs into the system: as root, on a machine that may
# take it (CI's). Prints "N passed, N failed".
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
cd "$here"
scripts/package >/dev/null
# The test versions verify their own updates against a key of the tests' release server.
key=$(python3 tests/package/release.py keygen build/package-tests/release-key)
scripts/package --test-version 1.0.11 --update-key "$key" >/dev/null
scripts/package --test-version 1.0.12 --update-key "$key" >/dev/null
cmake --build build --target update-through-apt -j "$(nproc)" >/dev/null
exec scripts/lib/own-network xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" \
  dbus-run-session -- python3 tests/package/run.py 2> >(grep -v -e '^dbus-daemon' -e 'portal' -e 'pw\.conf' -e '^$' >&2)
