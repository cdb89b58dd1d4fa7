#!/bin/sh
# The program's peak resident memory (GNU time's maximum resident set size of
# tunora-shot, which opens a route with the app's own screens) on pages full
# of pictures, once with the seed's own pictures and once with every cover,
# avatar and banner of the seed replaced by one PNG of SIDE x SIDE pixels (what
# a hostile host or an old upload could serve). Covers and banners show on
# /home; the avatar (as header and portrait) and covers on a user page.
# Usage: bench/picture_memory/run.sh BUILD_DIR [SIDE...]  (default sides: 4096 5600)
# Environment: SHOTS, a folder to keep the screenshots in (to see the pictures came).
set -eu
build="$(cd "$1" && pwd)"
shift
sides="${*:-4096 5600}"
root="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
. "$root/scripts/lib/server.sh"

# A PNG of one colour, SIDE pixels square, written row by row (it deflates
# to a few hundred kilobytes).
png() {
  python3 - "$1" "$2" <<'PY'
import struct, sys, zlib
side, path = int(sys.argv[1]), sys.argv[2]
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
row = b"\0" + b"\x30\x90\xc0" * side
packer = zlib.compressobj(9)
body = b"".join(packer.compress(row) for _ in range(side)) + packer.flush()
with open(path, "wb") as out:
    out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 2, 0, 0, 0))
              + chunk(b"IDAT", body) + chunk(b"IEND", b""))
PY
}

# Runs in a subshell of its own: the service it starts stops when it ends.
measure() (
  label="$1"
  data="$work/data-$label"
  cp -a "$build/fixtures/server-seed/." "$data/"
  if [ "$label" != seed ]; then
    png "$label" "$work/big.png"
    find "$data/files" -type f \( -name '*.jpg' -o -name '*.png' \) -exec cp "$work/big.png" {} \;
  fi
  start_server "$build/bin" "$data" "$work/server-$label.log"
  for route in /home /user/user02; do
    export XDG_CACHE_HOME="$work/cache-$label-${route##*/}" XDG_DATA_HOME="$work/share" XDG_CONFIG_HOME="$work/config"
    /usr/bin/time -f '%M' -o "$work/peak" "$build/bin/tunora-shot" --quiet-ms 3000 "$route" "$work/shot.png" \
      >/dev/null 2>&1
    printf '%-6s %-12s peak %4d MB\n' "$label" "$route" "$(($(cat "$work/peak") / 1024))"
    if [ -n "${SHOTS:-}" ]; then cp "$work/shot.png" "$SHOTS/$label-${route##*/}.png"; fi
  done
)

measure seed
for side in $sides; do measure "$side"; done
