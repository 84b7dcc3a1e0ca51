#!/bin/sh
# The Windows program carries what MinGW-w64 can give it: an image the loader may place anywhere,
# with 64-bit addresses, whose data never runs, the stack protector, and no DLL but Windows' own;
# and no time stamp of its build, so that two builds of one commit are the same bytes.
set -u
program=$1
objdump=x86_64-w64-mingw32-objdump
if ! command -v $objdump >/dev/null 2>&1; then
    echo "no $objdump here: not checked"
    exit 77
fi
headers=$($objdump -p "$program")
failed=0
check() {
    if ! eval "$2"; then
        echo "FAIL: $1"
        failed=1
    fi
}
check "not relocatable (DYNAMIC_BASE)" "echo \"\$headers\" | grep -q DYNAMIC_BASE"
check "no high-entropy addresses (HIGH_ENTROPY_VA)" "echo \"\$headers\" | grep -q HIGH_ENTROPY_VA"
check "data may run (no NX_COMPAT)" "echo \"\$headers\" | grep -q NX_COMPAT"
check "no stack protector" "$objdump -t '$program' | grep -q __stack_chk_fail"
others=$(echo "$headers" | sed -n 's/^.*DLL Name: //p' | grep -viE '^(kernel32|advapi32|msvcrt|user32|ntdll)\.dll$')
check "needs DLLs of its own: $others" "[ -z \"\$others\" ]"
stamp=$(echo "$headers" | sed -n 's/^Time\/Date[[:space:]]*//p')
check "the time of its build in its header: $stamp" "echo \"\$stamp\" | grep -q '1970'"
[ "$failed" -eq 0 ] && echo "hardened: DYNAMIC_BASE, HIGH_ENTROPY_VA, NX_COMPAT, stack protector, Windows' DLLs alone; no time stamp"
exit "$failed"
