#!/bin/sh
# Installs what building and testing need, when it is missing: Debian packages through apt-get.
set -eu

packages="cmake g++ make pkg-config libgtest-dev libvterm-dev clang libclang-rt-14-dev groff-base"

missing=""
for package in $packages; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $package"
    fi
done
[ -z "$missing" ] && exit 0

if ! command -v apt-get >/dev/null 2>&1; then
    echo "Not a Debian system: install these (or your system's equivalents) by hand:$missing" >&2
    echo "  CMake 3.16 or later, a C++20 compiler, pkg-config, GoogleTest, libvterm 0.1 or later;" >&2
    echo "  for make fuzz also clang with its libFuzzer runtime" >&2
    exit 1
fi

if [ "$(id -u)" -eq 0 ]; then
    as_root=""
else
    as_root="sudo"
fi
echo "Installing:$missing"
$as_root apt-get update -qq
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive $as_root apt-get install -y -qq $missing
