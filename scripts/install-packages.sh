#!/bin/sh
# Installs what building (`build`) or testing (`test`) needs, when it is missing: Debian packages
# through apt-get, with sudo when not root.
set -eu

build_packages="cmake g++ make"
test_packages="$build_packages pkg-config libgtest-dev libvterm-dev clang libclang-rt-dev groff-base screen"

case "${1:-test}" in
build) packages=$build_packages ;;
test) packages=$test_packages ;;
*) echo "usage: $0 build|test" >&2; exit 2 ;;
esac

missing=""
for package in $packages; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $package"
    fi
done
[ -z "$missing" ] && exit 0

if ! command -v apt-get >/dev/null 2>&1; then
    if [ "${1:-test}" = build ] && command -v cmake >/dev/null 2>&1 && command -v c++ >/dev/null 2>&1; then
        exit 0
    fi
    echo "Not a Debian system: install these (or your system's equivalents) by hand:$missing" >&2
    echo "  CMake 3.16 or later and a C++20 compiler; for the tests also pkg-config, GoogleTest," >&2
    echo "  libvterm 0.1 or later and groff; for make fuzz clang with its libFuzzer runtime" >&2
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
