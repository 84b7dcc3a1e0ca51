#!/bin/sh
# The built program links the C library alone: it throws no exception, so nothing of the C++
# runtime or the unwinder is needed, loaded or set up at its start.
set -u
program=$1
if ! command -v readelf >/dev/null 2>&1 || ! readelf -h "$program" >/dev/null 2>&1; then
    echo "no readelf here, or the program is no ELF file: not checked"
    exit 77
fi
failed=0
needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
for library in $needed; do
    case $library in
    libc.so* | libc.musl* | ld-*) ;;
    *)
        echo "FAIL: the program needs $library"
        failed=1
        ;;
    esac
done
runtime=$(readelf --dyn-syms -W "$program" | grep -E ' UND .*(__gxx_personality|__cxa_(throw|rethrow|begin_catch|end_catch|allocate_exception|guard_|pure_virtual)|_Unwind_|_Zn[wa]|_Zd[la])')
if [ -n "$runtime" ]; then
    echo "FAIL: the program calls into the C++ runtime:"
    echo "$runtime"
    failed=1
fi
[ "$failed" -eq 0 ] && echo "the program links$(printf ' %s' $needed) alone, and calls nothing of the C++ runtime"
exit "$failed"
