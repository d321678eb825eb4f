#!/usr/bin/env bash
# Builds the Debian package, installs it with dpkg, converts an example with the installed
# command, checks the manual page, and removes the package again. Needs root.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/bootstrap.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target qvconvert qvconvert_man
(cd build && cpack -G DEB >/dev/null)
package=$(ls build/qvconvert_*.deb)

work=$(mktemp -d)
trap 'dpkg -r qvconvert >/dev/null 2>&1 || true; rm -rf "$work"' EXIT

dpkg -i "$package" >/dev/null
installed=$(command -v qvconvert)
[[ "$installed" == /usr/bin/qvconvert ]] || { echo "package-test: qvconvert not installed in /usr/bin"; exit 1; }

cp examples/basic.txt "$work/"
printed=$(cd "$work" && qvconvert '*.txt')
[[ "$printed" == "$work/basic.txt was converted"$'\n'"1 file(s) converted" ]] ||
    { echo "package-test: unexpected output: $printed"; exit 1; }
cmp "$work/basic.qvk" examples/basic.qvk
man -w qvconvert >/dev/null
[[ "$(qvconvert --version)" == "qvconvert "* ]]

dpkg -r qvconvert >/dev/null
[[ ! -e /usr/bin/qvconvert ]] || { echo "package-test: qvconvert left behind after removal"; exit 1; }
echo "package-test: installed, converted an example, showed the manual page, removed: ok"
