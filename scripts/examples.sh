#!/usr/bin/env bash
# Installs what is missing, builds qvconvert and converts copies of the bundled example
# scripts in build/examples, so the originals and their expected outputs stay as they are.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/bootstrap.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target qvconvert
rm -rf build/examples
mkdir -p build/examples
cp examples/*.txt build/examples/
./build/qvconvert "$PWD/build/examples/*.txt"
echo "The XML scripts are in build/examples/."
