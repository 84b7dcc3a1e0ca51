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
awk '
    function flush() { if (test_lines != "" && test_failed) printf "%s", test_lines; test_lines = ""; test_failed = 0 }
    /^ *[0-9]+\/[0-9]+ Test +#[0-9]+:/ { flush(); in_test = 0; showing = $0 !~ / Passed +[0-9.]+ sec$/ && $0 !~ / Skipped / }
    /^ +Start +[0-9]+:/ || /^[0-9]+% tests passed/ { flush(); in_test = 0; showing = 0 }
    !showing { next }
    /^\[ RUN      \]/ { flush(); in_test = 1 }
    in_test { test_lines = test_lines $0 "\n"; if ($0 ~ /^\[  FAILED  \] /) { test_failed = 1; flush(); in_test = 0 }
              else if ($0 ~ /^\[       OK \] /) { test_lines = ""; in_test = 0 }
              next }
    /^\[==========\]|^\[----------\]|^\[  PASSED  \]|^\[  FAILED  \]|^Running main|^Note: |^ *[0-9]+ FAILED TESTS?$|^$/ { next }
    { print }
    END { flush() }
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
