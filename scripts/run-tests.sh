#!/bin/sh
# Checks the formatting, then builds and runs the whole test suite twice: a normal build, then one
# with AddressSanitizer and UndefinedBehaviorSanitizer.
set -eu
cd "$(dirname "$0")/.."

./scripts/check-format.sh

jobs=$(nproc)
# ccache, where installed, shares the objects that both builds and earlier runs have in common.
launcher=""
if command -v ccache >/dev/null; then
    launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache"
fi
run_suite() {
    build_dir=$1
    shift
    # shellcheck disable=SC2086
    cmake -S . -B "$build_dir" -G Ninja $launcher "$@"
    cmake --build "$build_dir" --parallel "$jobs"
    ctest --test-dir "$build_dir" --output-on-failure --parallel "$jobs" --timeout 300
}

run_suite build
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1
run_suite build-asan -DLARKSPUR_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
