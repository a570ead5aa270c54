#!/usr/bin/env bash
# Checks the run paths (RUNPATH and RPATH) of every program and shared library of the build
# (BINARY_LIST names them, one a line) and of a staging install: each entry is a full path
# or starts with $ORIGIN. An empty or relative entry would make the loader look in the
# working directory.
# Usage: run_paths_test.sh BUILD_DIR BINARY_LIST
set -euo pipefail
build="$1"
list="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/stage" >/dev/null

bad=0
checked=0
while IFS= read -r -d '' file; do
    [ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" = '177ELF' ] || continue
    checked=$((checked + 1))
    paths="$(readelf -d "$file" 2>/dev/null | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]$/\2/p')"
    while IFS= read -r path; do
        [ -n "$path" ] || continue
        # Every entry, the last one included: "a:" ends in an empty entry.
        IFS=: read -r -a entries <<<"$path:"
        count=$(($(tr -cd ':' <<<"$path" | wc -c) + 1))
        for ((i = 0; i < count; i++)); do
            entry="${entries[i]:-}"
            case "$entry" in
            /* | '$ORIGIN' | '$ORIGIN/'*) ;;
            *)
                echo "run_paths_test: $file: run path [$path] has the entry '$entry'" >&2
                bad=1
                ;;
            esac
        done
    done <<<"$paths"
done < <(
    tr '\n' '\0' <"$list"
    find "$work/stage" -type f \( -perm -u+x -o -name '*.so*' -o -name '*.dll' \) -print0
)
[ "$checked" -gt 10 ] || { echo "run_paths_test: only $checked binaries found" >&2; exit 1; }
exit "$bad"
