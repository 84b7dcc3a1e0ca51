#!/bin/sh
# Runs one part of the suite with CTest in BUILD, quietly: the output of each test that failed,
# then one line for the part, "NAME: N passed, N failed", which also goes to BUILD/test-part.txt
# for the line over every part (scripts/test-summary.sh). A share of unit tests (a CTest test that
# runs many GoogleTest tests) counts as the tests it ran, from the report it leaves in
# BUILD/shares/. The rest of the arguments go to CTest. Exits 1 when a test failed.
set -u
name=$1
build=$2
shift 2
log=$build/test-output.log
rm -rf "$build/shares" "$build/test-part.txt"
mkdir -p "$build/shares"
(cd "$build" && ctest --output-on-failure "$@") > "$log" 2>&1
status=$?
# Each test that did not pass, with the output CTest printed after it, up to the next test's line;
# of a share, only its own tests that failed, from "[ RUN" to "[  FAILED  ]".
awk -v log_name="$log" '
    # Of a test that spews, its first lines; the rest counted, and all of them in the log. Kept
    # lines go into an array, so that a long output costs no more than its length.
    function say_left_out(count) { if (count > 0) printf "(%d more lines of this test'"'"'s output left out: all of them are in %s)\n", count, log_name }
    function note_left_out() { say_left_out(left_out); left_out = 0 }
    function flush(    i) { if (kept > 0 && test_failed) { for (i = 1; i < kept; i++) print lines[i]; say_left_out(test_left); print lines[kept] } kept = 0; test_left = 0; test_failed = 0 }
    function keep(line) { if (kept < most) lines[++kept] = line; else test_left++ }
    BEGIN { most = 200 }
    /^ *[0-9]+\/[0-9]+ Test +#[0-9]+:/ { flush(); note_left_out(); printed = 0; in_test = 0; showing = $0 !~ / Passed +[0-9.]+ sec$/ && $0 !~ / Skipped / }
    /^ +Start +[0-9]+:/ || /^[0-9]+% tests passed/ { flush(); note_left_out(); in_test = 0; showing = 0 }
    !showing { next }
    /^\[ RUN      \]/ { flush(); in_test = 1 }
    in_test && /^\[  FAILED  \] / { lines[++kept] = $0; test_failed = 1; flush(); in_test = 0; next }
    in_test && /^\[       OK \] / { kept = 0; test_left = 0; in_test = 0; next }
    in_test { keep($0); next }
    /^\[==========\]|^\[----------\]|^\[  PASSED  \]|^\[  FAILED  \]|^Running main|^Note: |^ *[0-9]+ FAILED TESTS?$|^$/ { next }
    { if (printed++ < most) print; else left_out++ }
    END { flush(); note_left_out() }
' "$log"
counts=$(awk -v shares="$build/shares" '
    function share_count(test_name,    file, line, tests, failures, errors) {
        file = shares "/" test_name ".xml"
        while ((getline line < file) > 0) {
            if (line ~ /<testsuites /) {
                tests = line; sub(/.* tests="/, "", tests); sub(/".*/, "", tests)
                failures = line; sub(/.* failures="/, "", failures); sub(/".*/, "", failures)
                errors = line; sub(/.* errors="/, "", errors); sub(/".*/, "", errors)
                close(file)
                share_passed = tests - failures - errors
                share_failed = failures + errors
                return 1
            }
        }
        close(file)
        return 0
    }
    /^ *[0-9]+\/[0-9]+ Test +#[0-9]+:/ {
        test_name = $0
        sub(/^.*Test +#[0-9]+: /, "", test_name)
        sub(/ .*/, "", test_name)
        in_share = 0
        passed_here = $0 ~ / Passed +[0-9.]+ sec$/
        if ($0 ~ / Skipped /) { skipped++; next }
        if (share_count(test_name)) {
            passed += share_passed
            failed += share_failed
            if (!passed_here && share_failed == 0) { failed++; names = names " " test_name }
            in_share = share_failed > 0
            next
        }
        in_share = 0
        if (passed_here) passed++
        else { failed++; names = names " " test_name }
    }
    # A share names the tests of its own that failed, once each, from the list GoogleTest ends with.
    in_share && /^\[  FAILED  \] [A-Za-z_]/ && !/ listed below:$/ {
        failed_test = $0
        sub(/^\[  FAILED  \] /, "", failed_test)
        sub(/ .*/, "", failed_test)
        if (!(failed_test in named)) { named[failed_test] = 1; names = names " " failed_test }
    }
    END {
        line = (passed + 0) " passed, " (failed + 0) " failed"
        if (skipped > 0) line = line ", " skipped " skipped"
        if (failed > 0) line = line ":" names
        print line
    }
' "$log")
# A run that ended before any test (a CTest that could not start) is a failure of its own.
if [ "$status" -ne 0 ] && ! grep -q 'tests passed' "$log"; then
    tail -n 20 "$log"
    counts="0 passed, 1 failed: ctest itself ended with status $status"
fi
echo "$name: $counts" | tee "$build/test-part.txt"
[ "$status" -eq 0 ]
