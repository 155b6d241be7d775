#!/usr/bin/env bash
# tests/fresh-machine/run.sh [FOLDER]: the README's commands on a fresh Debian bookworm machine.
# Makes a clean bookworm root without node (debootstrap from Debian's packages) in FOLDER
# (a new temporary folder unless given), puts this checkout's committed tree in it, and runs
# there, as the README says: `scripts/setup && scripts/start` until the window shows its
# Sign In page, `scripts/setup && scripts/test`, then the two Install lines, ending with the
# installed package. Takes long (scripts/test's whole run), so it is no stage of scripts/test.
# Needs root and the network; prints each step with its time and exits 0 when all passed.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
[ "$(id -u)" -eq 0 ] || { echo "fresh-machine: run as root (debootstrap and chroot)" >&2; exit 2; }
root=${1:-$(mktemp -d /var/tmp/tamsket-fresh-XXXXXX)}
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
start=$SECONDS
step() { printf '== [%5d s] %s\n' $((SECONDS - start)) "$*"; }

command -v debootstrap >/dev/null || { step "installing debootstrap"; apt-get install -y -q debootstrap >/dev/null; }
if [ ! -x "$root/bin/bash" ]; then
  step "debootstrap bookworm into $root"
  debootstrap --variant=minbase --include=sudo,ca-certificates,git bookworm "$root" "$mirror" >"$root.debootstrap.log" 2>&1 ||
    { tail -40 "$root.debootstrap.log"; exit 1; }
fi

mounted=()
cleanup() {
  local m
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" 2>/dev/null || true; done
}
trap cleanup EXIT
# The root a mount of its own, so that inside it namespaces can change "/"'s propagation
# (unshare --mount, as the package stage does) as on a machine of its own.
mount --bind "$root" "$root"
mounted+=("$root")
for m in proc sys dev dev/pts; do
  mkdir -p "$root/$m"
  mount --bind "/$m" "$root/$m"
  mounted+=("$root/$m")
done
cp /etc/resolv.conf "$root/etc/resolv.conf"
# The network path's own certificate authorities (a proxy's), where this machine has any: the
# fresh machine reaches the same registries through it.
extra_ca=()
if compgen -G "/usr/local/share/ca-certificates/*.crt" >/dev/null; then
  cp /usr/local/share/ca-certificates/*.crt "$root/usr/local/share/ca-certificates/"
  chroot "$root" update-ca-certificates >/dev/null
  extra_ca=(NODE_EXTRA_CA_CERTS=/etc/ssl/certs/ca-certificates.crt)
fi
in_root() {
  chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
    "${extra_ca[@]}" bash -c "$1"
}

step "no node on the fresh machine"
in_root '! command -v node && ! command -v npm'

step "the checkout's committed tree into /src"
rm -rf "$root/src"
mkdir -p "$root/src"
git -C "$here" archive --format=tar HEAD | tar -x -C "$root/src"
in_root 'cd /src && git init -q && git add -A && git -c user.name=fresh -c user.email=fresh@localhost commit -qm tree'

step "scripts/setup && scripts/start, until the Sign In page"
cat >"$root/src/.fresh-sign-in.py" <<'PY'
import sys, time
sys.path.insert(0, "tests/package")
import inspector
page, _, _ = inspector.connect(int(sys.argv[1]), "tamsket://localhost/sign_in/", timeout=600)
deadline = time.time() + 120
while time.time() < deadline:
    if page.evaluate("(() => { const h = document.querySelector('h1'); return h && h.textContent })()") == "Sign In":
        print("the window shows its Sign In page")
        sys.exit(0)
    time.sleep(1)
sys.exit("no Sign In page")
PY
in_root 'cd /src && scripts/setup && node --version && (WEBKIT_INSPECTOR_HTTP_SERVER=127.0.0.1:9777 setsid scripts/start >/tmp/start.log 2>&1 & echo $! >/tmp/start.pid) &&
  for i in $(seq 1 1800); do [ -x build/tamsket ] && break; sleep 2; done &&
  python3 .fresh-sign-in.py 9777; rc=$?; kill -TERM -- "-$(cat /tmp/start.pid)" 2>/dev/null || true;
  [ $rc -eq 0 ] || { tail -60 /tmp/start.log; exit 1; }'

step "scripts/setup && scripts/test"
in_root 'cd /src && scripts/setup && scripts/test'

step "the Install lines"
in_root 'cd /src && scripts/setup && scripts/package && sudo apt-get install -y ./build/tamsket_1.0.10_amd64.deb &&
  dpkg-query -W -f="\${db:Status-Abbrev} \${Version}\n" tamsket | grep -q "^ii  *1.0.10$" && echo "tamsket 1.0.10 is installed"'
step "all passed"
