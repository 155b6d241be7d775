# Sourced by scripts/setup and scripts/web-export.
# web_packages LABEL: installs web/'s npm packages as the lock file names them (npm ci) when
# node_modules is missing or older than the lock file; else does nothing. Run from web/.
web_packages() {
  local label=$1
  if [ -f node_modules/.package-lock.json ] && [ ! package-lock.json -nt node_modules/.package-lock.json ]; then
    return 0
  fi
  echo "$label: installing web/'s npm packages (npm ci)"
  local log
  log=$(mktemp)
  node "$(dirname "${BASH_SOURCE[0]}")/progress.mjs" "$label" "$log" -- \
    npm ci --no-audit --no-fund --loglevel=error || { rm -f "$log"; return 1; }
  rm -f "$log"
}
