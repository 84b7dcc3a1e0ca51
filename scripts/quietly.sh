#!/bin/sh
# Runs a command with its output kept in LOG, and shows that output only when the command fails,
# so that a build that works says nothing.
set -u
log=$1
shift
mkdir -p "$(dirname "$log")"
if "$@" > "$log" 2>&1; then
    exit 0
else
    status=$?
fi
cat "$log"
echo "FAIL: $* (status $status; its output is kept in $log)"
exit "$status"
