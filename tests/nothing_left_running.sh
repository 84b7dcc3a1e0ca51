#!/bin/sh
# The suite's last test: no process that the suite started is still running. Every test runs with
# ORVANE_TEST_RUN set to this build's own mark, which each process it starts inherits, daemons that
# leave their session included; this check runs without it. Any found are named, then ended.
set -u
mark="ORVANE_TEST_RUN=$1"
if [ ! -r /proc/self/environ ]; then
    echo "no /proc here to read processes' environments from: not checked"
    exit 77
fi
marked() {
    grep -lzxF "$mark" /proc/[0-9]*/environ 2>/dev/null | sed 's|^/proc/\([0-9]*\)/environ$|\1|' | tr '\n' ' '
}
# A program that a test's ending has just hung up may still be restoring its terminal.
tries=0
left=$(marked)
while [ -n "$left" ] && [ "$tries" -lt 30 ]; do
    sleep 0.1
    tries=$((tries + 1))
    left=$(marked)
done
if [ -z "$left" ]; then
    echo "nothing that the suite started is still running"
    exit 0
fi
echo "FAIL: still running after the suite:"
# shellcheck disable=SC2086
ps -o pid,pgid,sid,args -p "$(echo $left | tr ' ' ',')"
# shellcheck disable=SC2086
kill -KILL $left 2>/dev/null
exit 1
