#!/usr/bin/env bash
# Runs a command with the page cache of one file emptied first, and writes the bytes the
# command read from disk to a file: its file system input (getrusage ru_inblock of the
# command and its children, 512-byte units counted as the kernel submits the reads, so the
# map's page faults and readahead count, and pages found in the cache do not).
#   bench/report/cold_read.sh OUT_FILE DATA_FILE COMMAND [ARG...]   (OUT_FILE gets bytes)
# Only DATA_FILE's clean pages are dropped (POSIX_FADV_DONTNEED), so other files and other
# programs' caches stay as they are.
set -euo pipefail

out=$1
data=$2
shift 2
sync "$data"
dd if="$data" iflag=nocache count=0 status=none
blocks=$(mktemp)
status=0
/usr/bin/time -f %I -o "$blocks" "$@" || status=$?
echo $(($(tail -1 "$blocks") * 512)) >"$out"
rm -f "$blocks"
exit "$status"
