#!/bin/sh
# Load on tunora-server with wrk: 64 kept-alive connections on 4 threads for
# DURATION seconds (default 10) against the home list and a song page, and the
# home list again with the answer cache off (every request goes to SQLite).
# Usage: bench/server/run.sh BUILD_DIR [DURATION]
set -eu
build="$(cd "$1" && pwd)"
duration="${2:-10}"
root="$(cd "$(dirname "$0")/../.." && pwd)"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
. "$root/scripts/lib/server.sh"
# The seeded folder of this build (target server_seed_fixture), copied.
cp -a "$build/fixtures/server-seed/." "$data/"

key="${TUNORA_API_KEY:-devkey01}"
secret="${TUNORA_API_SECRET:-00000000000000000000000000000000}"
version="1.0.0"

run_wrk() {  # NAME PATH
  ts="$(date +%s)"
  token="$(printf '%s' "$secret$key$version$ts" | md5sum | cut -d' ' -f1)"
  echo "== $1"
  wrk -t4 -c64 -d"${duration}s" --latency \
    -H "Api-Key: $key" -H "App-Version: $version" -H "Api-Timestamp: $ts" -H "Api-Token: $token" \
    -H "Api-Device-Key: bench" "${api}$2" | grep -E 'Requests/sec|Latency|99%|50%|Non-2xx|Socket errors'
}

bench() {  # CACHE(on|off) then the names and paths
  cache="$1"
  shift
  export TUNORA_SERVER_ANSWER_CACHE="$cache"
  start_server "$build/bin" "$data"
  trap 'kill "$server_pid" 2>/dev/null; rm -rf "$data" "$server_out"' EXIT
  api="$TUNORA_API_BASE_URL"
  while [ $# -gt 0 ]; do
    run_wrk "$1" "$2"
    shift 2
  done
  kill "$server_pid"
  wait "$server_pid" 2>/dev/null || true
}

home='song?limit=20&orderBy=recommendValue%20DESC'
bench on "home list, answer cache on" "$home" "song page (counts a play)" "song/song01"
bench off "home list, answer cache off" "$home"
