#!/usr/bin/env bash
# Builds the Debian package and checks it with lintian (no error, no warning and no hardening
# tag may remain) and its binary with hardening-check, installs it with dpkg, converts an
# example with the installed command, checks the manual page and the documentation, and removes
# the package again. Needs root.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/bootstrap.sh --build lintian man-db devscripts
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target qvconvert qvconvert_man qvconvert_changelog qvconvert_readme
rm -f build/qvconvert_*.deb
(cd build && cpack -G DEB >/dev/null)
package=$(ls build/qvconvert_*.deb)

work=$(mktemp -d)
trap 'dpkg -r qvconvert >/dev/null 2>&1 || true; rm -rf "$work"' EXIT

# lintian advises against running as root: as root, it runs as nobody on a copy it can read.
# (--show-overrides is left out: with it, lintian 2.116 fails on an overridden warning.)
chmod 755 "$work"
cp "$package" "$work/"
lint=(lintian --fail-on error,warning --display-info "$work/$(basename "$package")")
if ((EUID == 0)); then
    lint=(runuser -u nobody -- "${lint[@]}")
fi
findings=$("${lint[@]}") || {
    echo "$findings"
    echo "package-test: lintian reports errors or warnings"
    exit 1
}
echo "$findings"
# Its hardening tags are only informational: they fail the test here.
if grep -q ': hardening-' <<<"$findings"; then
    echo "package-test: lintian finds /usr/bin/qvconvert not hardened (see cmake/Hardening.cmake)"
    exit 1
fi

# The packaged binary is a position-independent executable with read-only relocations bound at
# start (full RELRO), stack canaries and glibc's checked functions. Control-flow protection
# (-fcf-protection) is not asked for.
dpkg-deb --fsys-tarfile "$package" | tar -xO ./usr/bin/qvconvert >"$work/qvconvert"
hardening-check --nocfprotection "$work/qvconvert" || {
    echo "package-test: /usr/bin/qvconvert is not hardened (see cmake/Hardening.cmake)"
    exit 1
}

# The newest changelog entry is the package's version (lintian does not compare them).
version=$(dpkg-deb -f "$package" Version)
newest=$(dpkg-deb --fsys-tarfile "$package" |
    tar -xO ./usr/share/doc/qvconvert/changelog.Debian.gz | gzip -dc | sed -n 1p)
[[ "$newest" == "qvconvert ($version) "* ]] ||
    { echo "package-test: cmake/debian/changelog does not start with $version"; exit 1; }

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
grep -q '^License: Expat$' /usr/share/doc/qvconvert/copyright
# The README (with the migration steps) and the examples, each script beside its output.
zgrep -q '^### Migrating a folder of scripts$' /usr/share/doc/qvconvert/README.md.gz
for example in examples/*; do
    cmp "$example" "/usr/share/doc/qvconvert/$example"
done

dpkg -r qvconvert >/dev/null
[[ ! -e /usr/bin/qvconvert ]] || { echo "package-test: qvconvert left behind after removal"; exit 1; }
echo "package-test: lintian clean, binary hardened; installed, converted an example," \
    "showed the manual page, found the README and the examples, removed: ok"
