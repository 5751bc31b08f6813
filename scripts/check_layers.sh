#!/usr/bin/env bash
# Fails when a library includes a header of a library above it. The layers,
# lowest first: platform/ and resources/ -> engine/ -> shell/services/ ->
# graphics/, sound/, mahjong/ (none of them includes another) -> shell/ (the
# program's top) -> app/. tools/ sits on the engine.
set -euo pipefail
cd "$(dirname "$0")/.."

# folder: the include prefixes its sources may use.
declare -A allowed=(
  [platform]="platform/"
  [resources]="resources/"
  [engine]="engine/ platform/"
  [shell/services]="shell/services/ engine/ platform/ resources/"
  [graphics]="graphics/ shell/services/ engine/ platform/ resources/"
  [sound]="sound/ shell/services/ engine/ platform/ resources/"
  [mahjong]="mahjong/ shell/services/ engine/ platform/ resources/"
  [shell]="shell/ graphics/ sound/ mahjong/ engine/ platform/ resources/"
  [tools]="tools/ engine/ platform/"
)

status=0
for folder in "${!allowed[@]}"; do
  [ -d "$folder" ] || continue
  # Only the folder's own files: shell/ does not include shell/services/'s.
  while IFS= read -r line; do
    file="${line%%:*}"
    header="$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"$line")"
    ok=0
    for prefix in ${allowed[$folder]}; do
      case "$header" in "$prefix"*) ok=1 ;; esac
    done
    # shell/'s top may use its services; its services may not use the top.
    if [ "$folder" = "shell/services" ] && [[ "$header" == shell/* ]] && [[ "$header" != shell/services/* ]]; then ok=0; fi
    if [ "$ok" -eq 0 ]; then
      echo "layers: $file includes $header, which is above its layer" >&2
      status=1
    fi
  done < <(find "$folder" -maxdepth 2 -path "$folder/*" \( -name '*.cpp' -o -name '*.h' \) -print0 |
           xargs -0 grep -H -E '^[[:space:]]*#include "(engine|shell|graphics|sound|mahjong|resources|platform|tools|app)/' |
           awk -v f="$folder" -F: '{ split($1, p, "/"); d=$1; sub(/\/[^\/]*$/, "", d); if (d == f || (f=="platform" && (d=="platform/headless" || d=="platform/sdl"))) print }')
done
exit $status
