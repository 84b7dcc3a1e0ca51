#!/bin/sh
# The line over every part of make test: the tests passed and failed in all of them, and the line
# of each part that failed, was skipped or never ran. Each argument is NAME=BUILD, a part and the
# folder whose test-part.txt holds its line (scripts/test-part.sh); a part that was skipped leaves
# test-skipped.txt there instead. Exits 1 when any part failed or did not run.
set -u
passed=0
failed=0
bad=""
for part in "$@"; do
    name=${part%%=*}
    build=${part#*=}
    if [ -f "$build/test-part.txt" ]; then
        line=$(cat "$build/test-part.txt")
    elif [ -f "$build/test-skipped.txt" ]; then
        echo "$(cat "$build/test-skipped.txt")"
        continue
    else
        line="$name: not run (its build failed: see above)"
        failed=$((failed + 1))
        bad="$bad
  $line"
        continue
    fi
    counts=${line#*: }
    part_passed=${counts%% passed*}
    part_failed=${counts#*passed, }
    part_failed=${part_failed%% failed*}
    passed=$((passed + part_passed))
    failed=$((failed + part_failed))
    [ "$part_failed" -eq 0 ] || bad="$bad
  $line"
done
echo "make test: $passed passed, $failed failed$bad"
[ "$failed" -eq 0 ]
