# Sourced by scripts/setup and scripts/web-export.
# web_packages LABEL: installs web/'s npm packages as the lock file names them (npm ci) unless
# node_modules was installed from this very lock file (its digest, kept beside the packages;
# without it, the lock file being no newer than npm's own record); else does nothing. Run from web/.
web_packages() {
  local label=$1 stamp=node_modules/.tamsket-lock-sha256 digest
  digest=$(sha256sum package-lock.json | cut -d' ' -f1)
  if [ -f node_modules/.package-lock.json ]; then
    # A checkout touches the lock file's time without changing it: the digest decides.
    if [ -f "$stamp" ]; then
      [ "$(cat "$stamp")" = "$digest" ] && return 0
    elif [ ! package-lock.json -nt node_modules/.package-lock.json ]; then
      return 0
    fi
  fi
  echo "$label: installing web/'s npm packages (npm ci)"
  local log
  log=$(mktemp)
  node "$(dirname "${BASH_SOURCE[0]}")/progress.mjs" "$label" "$log" -- \
    npm ci --no-audit --no-fund --loglevel=error || { rm -f "$log"; return 1; }
  rm -f "$log"
  echo "$digest" >"$stamp"
}
