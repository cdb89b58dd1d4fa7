# Sourced by scripts/test: runs its stages and notes how long each took.
#   stage NAME COMMAND...   runs COMMAND as the stage NAME; a build stage (its
#                           NAME starts with "build ") also notes the time its
#                           build folder spent making fixtures and the seed
#   report_stages           prints every stage's time and the sum
stage_log="$(mktemp)"

# Seconds of the steps a build added to its .ninja_log after line FROM whose
# output lies under fixtures/ (the test data and the service's seed).
fixture_seconds() {
  tail -n +"$(($2 + 1))" "$1/.ninja_log" 2>/dev/null |
    awk -F'\t' '$4 ~ /(^|\/)fixtures\// && !seen[$5]++ { ms += $2 - $1 } END { printf "%d", ms / 1000 }'
}

build_folder_of() {
  case "$1" in
    ci) echo build ;;
    *) echo "build-$1" ;;
  esac
}

stage() {
  name="$1"
  shift
  folder=""
  log_lines=0
  case "$name" in
    "build "*)
      folder="$(build_folder_of "${name#build }")"
      log_lines="$(cat "$folder/.ninja_log" 2>/dev/null | wc -l)"
      ;;
  esac
  started="$(date +%s)"
  status=0
  "$@" || status=$?
  seconds=$(($(date +%s) - started))
  if [ -n "$folder" ]; then
    printf '%s\t%s\t%s\n' "$name" "$seconds" "$(fixture_seconds "$folder" "$log_lines")" >>"$stage_log"
  else
    printf '%s\t%s\t\n' "$name" "$seconds" >>"$stage_log"
  fi
  return "$status"
}

report_stages() {
  echo
  echo "==== Time per stage (seconds):"
  awk -F'\t' '{
      total += $2
      printf "  %-22s %6d", $1, $2
      if ($3 != "") printf "   (fixtures and seed %d)", $3
      printf "\n"
    }
    END { printf "  %-22s %6d\n", "all stages", total }' "$stage_log"
  rm -f "$stage_log"
}
