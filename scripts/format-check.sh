#!/usr/bin/env bash
# Fails, naming the files, when a C++ file of the repository is not as clang-format (with the
# repository's .clang-format) would write it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/bootstrap.sh clang-format
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if ! clang-format --dry-run -Werror "${files[@]}"; then
    echo "format-check: run clang-format -i on the files above" >&2
    exit 1
fi
echo "format-check: ${#files[@]} files formatted"
