#!/usr/bin/env bash
# Checks the include graph: each room of model/ includes only the rooms
# below it, a program includes the model and its own folder only, and
# nothing that is built into a program includes the test support.
set -euo pipefail
cd "$(dirname "$0")/.."
rooms=(buffers system format archive front_end)
status=0

rank() {
  local i
  for i in "${!rooms[@]}"; do [ "${rooms[$i]}" = "$1" ] && { echo "$i"; return; }; done
  echo -1
}

refuse() {
  echo "$1: includes $2 ($3)"
  status=1
}

while IFS= read -r file; do
  folder=${file%%/*}
  while IFS= read -r included; do
    case $folder in
      model)
        room=${file#model/}; room=${room%%/*}
        [ "$(rank "$room")" -ge 0 ] || { refuse "$file" "$included" "model/$room is no room"; continue; }
        case $included in
          model/*)
            other=${included#model/}; other=${other%%/*}
            if [ "$(rank "$other")" -lt 0 ] || [ "$(rank "$other")" -gt "$(rank "$room")" ]; then
              refuse "$file" "$included" "a room includes only those below it"
            fi
            ;;
          *) refuse "$file" "$included" "the model includes only the model" ;;
        esac
        ;;
      extractor | compactor | companion)
        case $included in
          model/* | "$folder"/*) ;;
          *) refuse "$file" "$included" "a program includes the model and its own files only" ;;
        esac
        ;;
    esac
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
done < <(git ls-files 'model/*.h' 'model/*.cc' 'extractor/*.h' 'extractor/*.cc' 'compactor/*.h' \
           'compactor/*.cc' 'companion/*.h' 'companion/*.cc')

[ $status -eq 0 ] && echo "include graph: every arrow points down"
exit $status
