#!/usr/bin/env bash
# Installs the build into a staging folder with `cmake --install`, checks that everything a
# desktop installation needs is in its usual place, and runs the installed batch tool on
# the fixture practice: its report must be the expected file, byte for byte.
# Usage: installed_batch_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build="$1"
source_dir="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
stage="$work/stage"
cmake --install "$build" --prefix "$stage" >/dev/null

fail() { echo "installed_batch_test: $*" >&2; exit 1; }
bindir="$stage/bin"
libdir="$(cd "$stage" && find . -type f -name netwrapper.dll -printf '%h\n')"
[ -n "$libdir" ] || fail "netwrapper.dll is not installed"
[ "$(basename "$libdir")" = daybrook ] || fail "netwrapper.dll is in $libdir, not a daybrook folder"
for f in bin/daybrook bin/daybrook-report bin/daybrook-db "$libdir/libLbrsc.so" \
         share/applications/daybrook.desktop share/man/man1/daybrook.1.gz \
         share/man/man1/daybrook-report.1.gz share/man/man1/daybrook-db.1.gz \
         share/doc/daybrook/copyright share/doc/daybrook/changelog.gz; do
    [ -e "$stage/$f" ] || fail "$f is not installed"
done
for size in 16 24 32 48 64 128 256; do
    [ -e "$stage/share/icons/hicolor/${size}x${size}/apps/daybrook.png" ] ||
        fail "the ${size}x${size} icon is not installed"
done

# The installed programs find the suite's libraries where they were installed, not in the
# build tree.
export LD_LIBRARY_PATH=
export CORVANE_HOME="$work/home"
mkdir -p "$CORVANE_HOME"
printf '[SIGNON]\nHashCost=min\nFailDelayMs=0\nFailDelayMaxMs=0\n' >"$CORVANE_HOME/CORVANE.INI"
"$bindir/daybrook-db" load "$CORVANE_HOME/data" "$source_dir/tests/fixtures/practice" >/dev/null
printf 'secret\n' | "$bindir/daybrook-db" users add clerk --right 171 >/dev/null
printf 'secret\n' | "$bindir/daybrook-report" --user clerk --kind all \
    --from 03/01/2024 --to 2024-03-04 >/dev/null
cmp "$CORVANE_HOME/export/tallyrun.txt" "$source_dir/tests/fixtures/expected/all_by_entry_date.txt" ||
    fail "the installed batch tool's report differs from the expected file"
echo "installed into $stage and reported as expected"
