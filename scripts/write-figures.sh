#!/bin/sh
# Runs the benchmark and writes what it prints, with the machine it ran on, to the figures'
# document: the one place the figures are given, so that none is older than its last run.
# Usage: write-figures.sh BENCHMARK OUTPUT
set -eu
benchmark=$1
output=$2
processor=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo 2>/dev/null | head -n 1)
[ -n "$processor" ] || processor=$(sysctl -n machdep.cpu.brand_string hw.model 2>/dev/null | head -n 1 || true)
[ -n "$processor" ] || processor=unknown
cores=$(nproc 2>/dev/null || getconf _NPROCESSORS_ONLN 2>/dev/null || echo unknown)
figures=$(mktemp)
trap 'rm -f "$figures"' EXIT
"$benchmark" | tee "$figures"
{
    echo "# The benchmark's figures"
    echo
    echo "Written by \`make bench\` on $(date -u +%Y-%m-%d), on $(uname -s) $(uname -r) ($(uname -m)), $cores"
    echo "processors usable, $processor. Bytes are counted exactly; times are ratios to a baseline"
    echo "measured in the same run, so they vary from run to run and from machine to machine."
    echo
    echo '```'
    cat "$figures"
    echo '```'
} > "$output"
echo "written to $output"
