#!/bin/sh
# tunora-server beside nginx on the same cores: nginx serves the very bytes the
# service answers (as static files), so the ratio says what our HTTP, cache and
# database cost over the cheapest way to send those bytes. wrk, on cores of
# its own, keeps CONNECTIONS kept-alive connections busy for DURATION seconds
# per route. Then the lists with the answer cache off (every request reads
# SQLite), at the seeded size and at 100 times the songs, users and bullets
# (tunora-seed --scale 100), and a sweep of connection counts on the cached
# list.
# Usage: bench/server/run.sh BUILD_DIR [DURATION]
# Environment: SERVER_CORES (default 0,1), CLIENT_CORES (default 2,3),
# CONNECTIONS (default 64), SWEEP (default "1 8 64 256 1000").
set -eu
build="$(cd "$1" && pwd)"
duration="${2:-10}"
server_cores="${SERVER_CORES:-0,1}"
client_cores="${CLIENT_CORES:-2,3}"
connections="${CONNECTIONS:-64}"
sweep="${SWEEP:-1 8 64 256 1000}"
root="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
data="$work/data"
static="$work/static"
mkdir -p "$data" "$static"
nginx_pid=""
cleanup() {
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null
  [ -n "${server_pid:-}" ] && kill "$server_pid" 2>/dev/null
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
. "$root/scripts/lib/server.sh"
# The seeded folder of this build (target server_seed_fixture), copied.
cp -a "$build/fixtures/server-seed/." "$data/"
ulimit -n 65536 2>/dev/null || ulimit -n "$(ulimit -Hn)"

key="${TUNORA_API_KEY:-devkey01}"
secret="${TUNORA_API_SECRET:-00000000000000000000000000000000}"
version="1.0.0"
ts="$(date +%s)"
token="$(printf '%s' "$secret$key$version$ts" | md5sum | cut -d' ' -f1)"
set -- -H "Api-Key: $key" -H "App-Version: $version" -H "Api-Timestamp: $ts" -H "Api-Token: $token" \
  -H "Api-Device-Key: bench"

home='song?limit=20&orderBy=recommendValue%20DESC'
song='song/song01'

# wrk URL CONNECTIONS [HEADER...]: prints "requests/s p99-ms non-2xx".
load() {
  url="$1"
  count="$2"
  shift 2
  threads=2
  [ "$count" -lt 2 ] && threads=1
  taskset -c "$client_cores" wrk -t"$threads" -c"$count" -d"${duration}s" --latency "$@" "$url" | awk '
    /Requests\/sec/ { rps = $2 }
    /^ +99%/ { p = $2; ms = p + 0; if (p ~ /us$/) ms /= 1000; else if (p ~ /[^m]s$/) ms *= 1000; p99 = ms }
    /Non-2xx/ { bad = $NF }
    END { printf "%.0f %.2f %d\n", rps, p99, bad }'
}

start_tunora() {  # CACHE(on|off)
  export TUNORA_SERVER_ANSWER_CACHE="$1"
  start_server "$build/bin" "$data" "$work/server.log"
  trap cleanup EXIT
  taskset -a -p -c "$server_cores" "$server_pid" >/dev/null
  api="$TUNORA_API_BASE_URL"
}

stop_tunora() {
  kill "$server_pid"
  wait "$server_pid" 2>/dev/null || true
  server_pid=""
}

# The answers and files nginx serves, fetched from the service itself.
start_tunora on
curl -sf "$@" "${api}$home" >"$static/home.json"
curl -sf "$@" "${api}$song" >"$static/song.json"
cover="$(python3 -c 'import json,sys; print(json.load(sys.stdin)["result"]["cover"]["url"])' <"$static/song.json")"
audio="$(python3 -c 'import json,sys; print(json.load(sys.stdin)["result"]["audio"]["url"])' <"$static/song.json")"
curl -sf "$cover" >"$static/cover"
curl -sf "$audio" >"$static/audio"
origin="${api%/api/}"
nginx_port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
cat >"$work/nginx.conf" <<EOF
daemon off;
user root;
worker_processes 2;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events { worker_connections 4096; }
http {
  access_log off;
  sendfile on;
  # With tcp_nopush a range that starts off a page boundary sat ~40 ms on a
  # delayed ACK (1,777 req/s for 64 KiB against 16,500 without it).
  tcp_nopush off;
  keepalive_requests 10000000;
  default_type application/json;
  server {
    listen 127.0.0.1:$nginx_port backlog=4096;
    root $static;
    location = /api/song { try_files /home.json =404; }
    location = /api/$song { try_files /song.json =404; }
    location = /cover { try_files /cover =404; }
    location = /audio { try_files /audio =404; }
  }
}
EOF
taskset -c "$server_cores" nginx -c "$work/nginx.conf" -e "$work/nginx-error.log" &
nginx_pid=$!
nginx_url="http://127.0.0.1:$nginx_port"
until curl -sf -o /dev/null "$nginx_url/cover"; do
  kill -0 "$nginx_pid" || { echo "nginx did not start" >&2; exit 1; }
  sleep 0.1
done
printf 'cores: tunora-server and nginx on %s, wrk on %s; %s connections, %s s per route\n' \
  "$server_cores" "$client_cores" "$connections" "$duration"
printf '%-26s %12s %9s %12s %9s %7s\n' route "tunora r/s" "p99 ms" "nginx r/s" "p99 ms" ratio
side_by_side() {  # NAME TUNORA_URL NGINX_URL [HEADER...]
  name="$1"
  ours_url="$2"
  theirs_url="$3"
  shift 3
  ours="$(load "$ours_url" "$connections" "$@")"
  theirs="$(load "$theirs_url" "$connections" "$@")"
  echo "$name $ours $theirs" | awk '{
    printf "%-26s %12d %9.2f %12d %9.2f %7.3f", $1, $2, $3, $5, $6, ($5 > 0 ? $2 / $5 : 0)
    if ($4 + $7 > 0) printf "  (non-2xx: %d / %d)", $4, $7
    printf "\n" }'
}
side_by_side cached_home_list "${api}$home" "$nginx_url/api/song" "$@"
side_by_side song_page "${api}$song" "$nginx_url/api/$song" "$@"
side_by_side cover "$cover" "$nginx_url/cover"
side_by_side audio "$audio" "$nginx_url/audio"
side_by_side audio_range "$audio" "$nginx_url/audio" -H "Range: bytes=1000-66535"
kill "$nginx_pid"
wait "$nginx_pid" 2>/dev/null || true
nginx_pid=""

echo "connection sweep, cached home list (tunora-server):"
for count in $sweep; do
  printf '  %5s connections: %s\n' "$count" "$(load "${api}$home" "$count" "$@" |
    awk '{ printf "%d r/s, p99 %.2f ms", $1, $2 }')"
done
stop_tunora

uncached() {  # SIZE HEADER...
  size="$1"
  shift
  start_tunora off
  for route in "home_list $home" "song_page $song"; do
    name="${route%% *}"
    path="${route#* }"
    printf '  %-12s %-8s %s\n' "$name" "$size" "$(load "${api}$path" "$connections" "$@" |
      awk '{ printf "%d r/s, p99 %.2f ms", $1, $2 }')"
  done
  stop_tunora
}
echo "answer cache off (tunora-server):"
uncached seeded "$@"
"$build/bin/tunora-seed" --scale 100 "$data" 2>/dev/null
uncached x100 "$@"
