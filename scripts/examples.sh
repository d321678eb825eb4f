#!/usr/bin/env bash
# Installs what building qvconvert needs when it is missing (no test framework, no clang), builds
# qvconvert and its manual page (all that `cmake --install build` installs) and converts copies
# of the bundled example scripts in build/examples, so the originals and their expected outputs
# stay as they are.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/bootstrap.sh --build
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target qvconvert qvconvert_man
rm -rf build/examples
mkdir -p build/examples
cp examples/*.txt build/examples/
./build/qvconvert "$PWD/build/examples/*.txt"
echo "The XML scripts are in build/examples/."
