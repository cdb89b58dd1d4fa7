# Sourced by scripts/run and scripts/shot: starts tunora-server in the background on
# free ports and stops it when the calling script exits.
#   start_server BIN_DIR DATA_DIR [LOG]   sets TUNORA_API_BASE_URL, TUNORA_UPLOAD_HOST, TUNORA_WEB_BASE_URL
#   and TUNORA_USER_AGREEMENT_URL (the service's own agreement page);
#   the server's standard error goes to LOG when given
start_server() {
  server_out="$(mktemp)"
  # The service's messages go to LOG, or where the caller's own go: a file that
  # standard error names is appended to, not opened afresh over its start.
  if [ -n "${3:-}" ]; then exec 8>"$3"; else exec 8>&2; fi
  "$1/tunora-server" --data-dir "$2" --port 0 --upload-port 0 >"$server_out" 2>&8 &
  server_pid=$!
  exec 8>&-
  trap 'kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null; rm -f "$server_out"' EXIT
  trap 'exit 130' INT TERM
  # The first line names the ports once the service answers (after seeding an empty folder).
  while ! grep -q '^api ' "$server_out"; do
    if ! kill -0 "$server_pid" 2>/dev/null; then
      echo "tunora-server did not start" >&2
      exit 1
    fi
    sleep 0.2
  done
  read -r _ api _ upload <"$server_out"
  export TUNORA_API_BASE_URL="$api" TUNORA_UPLOAD_HOST="$upload" TUNORA_WEB_BASE_URL="${api%/api/}"
  export TUNORA_USER_AGREEMENT_URL="$TUNORA_WEB_BASE_URL/agreement"
}
