#!/bin/sh
# Builds the program and its unit tests for another architecture with Debian's cross compiler,
# with warnings as errors, and runs the unit tests (under qemu-user where the machine cannot run
# them itself) and the worked example typed key by key into that build of the program by the
# native build's end-to-end test (NATIVE_BUILD, build by default), in CROSS_BUILD/ARCH
# (build-cross by default). ARCH: i686 (32-bit x86, run natively on x86-64), armhf, arm64 or s390x.
# With --skip-if-missing, a machine that cannot have the compiler says so and succeeds. STEP:
# install (what is missing, alone: one apt-get at a time, before the builds run beside each other),
# build (install what is missing, configure, build), test (run the tests of that build), or both
# (the default). Run by make with its job server, the build takes its share of make's jobs.
set -eu
arch=$1
skip_if_missing=${2:-}
step=${3:-both}
native_build=${NATIVE_BUILD:-build}
case $native_build in
/*) ;;
*) native_build=$PWD/$native_build ;;
esac
case $arch in
i686) triplet=i686-linux-gnu processor=i686 emulator="" ;;
armhf) triplet=arm-linux-gnueabihf processor=arm emulator=qemu-arm ;;
arm64) triplet=aarch64-linux-gnu processor=aarch64 emulator=qemu-aarch64 ;;
s390x) triplet=s390x-linux-gnu processor=s390x emulator=qemu-s390x ;;
*) echo "usage: $0 i686|armhf|arm64|s390x [--skip-if-missing]" >&2; exit 2 ;;
esac
build=${CROSS_BUILD:-build-cross}/$arch
# Skipped, the part's line for make test's summary says so.
skip() {
    echo "cross test for $arch skipped: $*"
    mkdir -p "$build"
    echo "$arch: skipped: $*" > "$build/test-skipped.txt"
    if [ "$skip_if_missing" = --skip-if-missing ]; then
        exit 0
    fi
    exit 1
}
if [ "$arch" = i686 ]; then
    case $(uname -m) in
    x86_64 | amd64 | i686 | i386) ;;
    *) skip "32-bit x86 programs do not run on $(uname -m)" ;;
    esac
fi
packages=""
command -v "$triplet-g++" >/dev/null 2>&1 || packages="$packages g++-$triplet"
[ -f /usr/src/googletest/CMakeLists.txt ] || packages="$packages googletest"
if [ -n "$emulator" ] && ! command -v "$emulator" >/dev/null 2>&1; then
    packages="$packages qemu-user"
fi
jobs=$(nproc 2>/dev/null || getconf _NPROCESSORS_ONLN 2>/dev/null || echo 2)
if [ "$step" = test ]; then
    [ -z "$packages" ] || skip "needs$packages"
    [ -f "$build/CTestTestfile.cmake" ] || { echo "FAIL: the $arch build is not in $build"; exit 1; }
    exec sh scripts/test-part.sh "$arch" "$build" -j "$jobs"
fi
. scripts/install-or-skip.sh
install_or_skip
[ "$step" != install ] || exit 0

# What runs the programs built: qemu-user with the cross compiler's libraries, or for 32-bit x86
# that compiler's own dynamic loader, which needs no 32-bit libraries of the machine's.
if [ -n "$emulator" ]; then
    emulator_option="-DCMAKE_CROSSCOMPILING_EMULATOR=$(command -v "$emulator");-L;/usr/$triplet"
else
    emulator_option="-DCMAKE_CROSSCOMPILING_EMULATOR=/usr/$triplet/lib/ld-linux.so.2;--library-path;/usr/$triplet/lib"
fi
cmake -S . -B "$build" -DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR="$processor" \
    -DCMAKE_CXX_COMPILER="$triplet-g++" -DORVANE_CROSS=ON -DORVANE_TESTS=ON -DORVANE_WERROR=ON -DORVANE_TEST_SHARDS="$jobs" \
    -DORVANE_NATIVE_END_TO_END="$native_build/end_to_end_tests" \
    "$emulator_option" > /dev/null
case ${MAKEFLAGS:-} in
*jobserver*) sh scripts/quietly.sh "$build/build.log" cmake --build "$build" ;;
*) sh scripts/quietly.sh "$build/build.log" cmake --build "$build" -j "$jobs" ;;
esac
touch "$build/built"
if [ "$step" = both ]; then
    sh scripts/test-part.sh "$arch" "$build" -j "$jobs"
fi
