#!/usr/bin/env bash
# Makes the Debian package of the build with `cpack -G DEB` in a temporary folder and holds it
# to lintian: no error, and the Depends that the window program needs to start.
# Usage: package_lintian_test.sh BUILD_DIR LINTIAN
set -euo pipefail
build="$1"
lintian="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "package_lintian_test: $*" >&2; exit 1; }
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack failed"; }
package="$(find "$work" -maxdepth 1 -name '*.deb' -print -quit)"
[ -n "$package" ] || fail "cpack made no package"
dpkg-deb -f "$package" Depends | grep -q 'qt6-qpa-plugins' ||
    fail "Depends does not name qt6-qpa-plugins: $(dpkg-deb -f "$package" Depends)"
# Errors fail the run; warnings and lower are shown.
status=0
"$lintian" --fail-on error --tag-display-limit 0 "$package" >"$work/lintian.log" 2>&1 || status=$?
grep -v 'root privileges' "$work/lintian.log" || true
[ "$status" -eq 0 ] || fail "lintian found errors"
