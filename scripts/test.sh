#!/usr/bin/env bash
# Installs what is missing (what building needs, and GoogleTest), builds qvconvert and its tests,
# and runs every test.
#   scripts/test.sh               the Linux build in build/, then the Windows build and its tests
#                                 under Wine in build-windows/ (scripts/windows.sh)
#   scripts/test.sh --linux-only  the Linux build and tests alone, for quick rounds
#   scripts/test.sh --sanitize    the Linux build under AddressSanitizer and
#                                 UndefinedBehaviorSanitizer, in build-sanitize/
#   scripts/test.sh --clang       the Linux build with clang++, in build-clang/, which also
#                                 compiles bench/ (nothing in it is run)
# QV_WARNINGS_AS_ERRORS=ON in the environment makes every warning an error (CI sets it).
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=build
options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_BUILD_TESTS=ON)
packages=(--build libgtest-dev)
windows=yes
if [[ "${1:-}" == "--linux-only" ]]; then
    windows=no
elif [[ "${1:-}" == "--sanitize" ]]; then
    windows=no
    build_dir=build-sanitize
    options=(-DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=ON -DQV_BUILD_TESTS=ON)
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
elif [[ "${1:-}" == "--clang" ]]; then
    windows=no
    build_dir=build-clang
    options+=(-DCMAKE_CXX_COMPILER=clang++ -DQV_BUILD_BENCH=ON)
    packages+=(clang libbenchmark-dev)
fi
options+=(-DQV_WARNINGS_AS_ERRORS="${QV_WARNINGS_AS_ERRORS:-OFF}")

bash scripts/bootstrap.sh "${packages[@]}"
cmake -S . -B "$build_dir" "${options[@]}"
cmake --build "$build_dir" -j "$(nproc)"
ctest --test-dir "$build_dir" --output-on-failure --no-tests=error -j "$(nproc)"
if [[ "$windows" == yes ]]; then
    bash scripts/windows.sh
fi
