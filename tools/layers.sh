#!/usr/bin/env bash
# The folders' include edges: prints how many #include lines of each folder name another folder, then fails
# when an edge runs against the layers (see ARCHITECTURE.md). Usage: tools/layers.sh [ROOT]
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

# What each folder may include besides itself. res/ holds resource ids that every Win32 part may name.
declare -A allowed=(
    [base]=""
    [zip]="base"
    [package]="base"
    [rules]="base zip package"
    [bridge]="base res"
    [install]="base zip package rules bridge res"
    [game]="base zip package rules bridge install res"
    [movie]="base bridge res"
    [app]="base zip package rules bridge install game movie res"
    [launcher]="base install res"
    [tools]="base zip package rules res"
    [res]=""
)

edges=$(
    for folder in "${!allowed[@]}"; do
        [ -d "$folder" ] || continue
        grep -rhoE '^#include "[a-z_]+/' --include='*.h' --include='*.cpp' --include='*.rc' "$folder" |
            sed -E 's/#include "([a-z_]+)\//\1/' | grep -vx "$folder" | sed "s/^/$folder /" || true
    done | sort | uniq -c | awk '{print $2 " -> " $3 ": " $1}'
)
echo "$edges"

status=0
while read -r from _ to count; do
    [ -n "$from" ] || continue
    to=${to%:}
    case " ${allowed[$from]} " in
        *" $to "*) ;;
        *) echo "layers: $from/ includes $to/ ($count lines), against the layers" >&2; status=1 ;;
    esac
done <<<"$edges"
exit $status
