#!/bin/sh
# The built program carries the hardening of every build: a position-independent executable,
# read-only relocations bound at start, the stack protector and fortified functions.
set -u
program=$1
if ! command -v readelf >/dev/null 2>&1; then
    echo "no readelf here: not checked"
    exit 77
fi
failed=0
check() {
    if ! eval "$2"; then
        echo "FAIL: $1"
        failed=1
    fi
}
check "not position independent" "readelf -h '$program' | grep -q 'Type:.*DYN'"
check "no read-only relocations" "readelf -l '$program' | grep -q GNU_RELRO"
check "not bound at start (BIND_NOW)" "readelf -d '$program' | grep -q 'BIND_NOW\|FLAGS_1.*NOW'"
check "no stack protector" "readelf --dyn-syms -W '$program' | grep -q __stack_chk_fail"
check "no fortified functions" "readelf --dyn-syms -W '$program' | grep -q '__[a-z]*_chk'"
[ "$failed" -eq 0 ] && echo "hardened: PIE, RELRO, BIND_NOW, stack protector, fortified functions"
exit "$failed"
