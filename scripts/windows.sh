#!/usr/bin/env bash
# Builds the Windows program qvconvert.exe with mingw-w64, runs its tests under Wine and makes
# the ZIP download (build-windows/qvconvert-*-win64.zip). Run as root on Debian 12: installs
# what is missing, and cross-builds expat, wxWidgets (base and xml) and GoogleTest once into
# a cache folder keyed by their versions (QV_WINDOWS_DEPS, /opt/qvconvert-windows-deps by
# default), and the charset detector uchardet into one of its own beside it, which later runs
# reuse.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
build_dir=$source_dir/build-windows
toolchain=$source_dir/cmake/mingw-w64-x86_64.cmake
deps_root=${QV_WINDOWS_DEPS:-/opt/qvconvert-windows-deps}
jobs=$(nproc)

packages=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64 googletest ninja-build cmake
    dpkg-dev locales unzip)

is_installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

# apt waits for a dpkg or apt run of someone else instead of failing on its lock.
apt_get() {
    local attempt errors
    errors=$(mktemp)
    for attempt in $(seq 60); do
        if DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=60 "$@" 2>"$errors"; then
            rm -f "$errors"
            return 0
        fi
        if ! grep -qi 'lock' "$errors"; then
            cat "$errors" >&2
            rm -f "$errors"
            return 1
        fi
        echo "windows: apt is busy (attempt $attempt), waiting" >&2
        sleep 10
    done
    cat "$errors" >&2
    rm -f "$errors"
    return 1
}

missing=()
for package in "${packages[@]}"; do
    is_installed "$package" || missing+=("$package")
done
if ((${#missing[@]} > 0)); then
    echo "windows: installing ${missing[*]}"
    apt_get update -qq
    apt_get install -y -qq --no-install-recommends "${missing[@]}"
fi

# `apt-get source` needs the source indexes. When the system's apt has none for the two
# packages, an apt set-up of this script's own (a source list, indexes and caches in
# $deps_root/apt) fetches them: the system's apt sources and indexes stay as they were.
apt_source=()
if ! apt-cache showsrc wxwidgets3.2 2>/dev/null | grep -q '^Version:' ||
    ! apt-cache showsrc expat 2>/dev/null | grep -q '^Version:' ||
    ! apt-cache showsrc uchardet 2>/dev/null | grep -q '^Version:'; then
    apt_dir=$deps_root/apt
    mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
    keyring=/usr/share/keyrings/debian-archive-keyring.gpg
    cat >"$apt_dir/sources.list" <<EOF
deb-src [signed-by=$keyring] http://deb.debian.org/debian bookworm main
deb-src [signed-by=$keyring] http://deb.debian.org/debian bookworm-updates main
deb-src [signed-by=$keyring] http://deb.debian.org/debian-security bookworm-security main
EOF
    apt_source=(-o "Dir::Etc::SourceList=$apt_dir/sources.list"
        -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d" -o "Dir::State::Lists=$apt_dir/lists"
        -o "Dir::Cache=$apt_dir/cache")
    apt_get "${apt_source[@]}" update -qq
fi

# The versions of a source package that apt lists, newest first.
source_versions() {
    apt-cache "${apt_source[@]}" showsrc "$1" | sed -n 's/^Version: //p' | sort -u --version-sort --reverse
}

# Downloads and unpacks into the empty folder $2 the newest version of the source package $1
# that the archive still serves (it may no longer serve the newest listed one); prints the
# version.
fetch_source() {
    local version
    for version in $(source_versions "$1"); do
        if (cd "$2" && apt-get "${apt_source[@]}" source -qq "$1=$version" >/dev/null 2>&1); then
            echo "$version"
            return 0
        fi
        find "$2" -mindepth 1 -delete
    done
    echo "windows: no version of the source package $1 could be fetched" >&2
    return 1
}

gtest_version=$(dpkg-query -W -f='${Version}' googletest)
mingw_version=$(dpkg-query -W -f='${Version}' g++-mingw-w64-x86-64-posix)
key="wx-$(source_versions wxwidgets3.2 | head -1)_expat-$(source_versions expat | head -1)"
key+="_gtest-${gtest_version}_mingw-${mingw_version}"
deps=$deps_root/${key//[:~]/_}
# uchardet has a cache folder of its own, so that adding it rebuilt none of the others.
uchardet_key="uchardet-$(source_versions uchardet | head -1)_mingw-${mingw_version}"
uchardet_deps=$deps_root/${uchardet_key//[:~]/_}

# Runs a step quietly; its output is shown when it fails.
quietly() {
    local log
    log=$(mktemp)
    if ! "$@" >"$log" 2>&1; then
        cat "$log" >&2
        rm -f "$log"
        return 1
    fi
    rm -f "$log"
}

build_deps() {
    local work prefix
    work=$(mktemp -d /var/tmp/qvconvert-deps.XXXXXX)
    # Installed where it stays (the installed CMake files name their own paths); the VERSIONS
    # file, written last, marks a complete build.
    prefix=$deps
    rm -rf "$prefix"
    trap 'rm -rf "$work"' EXIT
    local cross=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix")

    echo "windows: building expat"
    mkdir "$work/expat"
    fetch_source expat "$work/expat" >"$work/expat.version"
    local expat_src
    expat_src=$(find "$work/expat" -mindepth 2 -maxdepth 3 -name expat_config.h.cmake -printf '%h\n' | head -1)
    # The header template defines XML_DTD empty, and the build stops at "#if XML_DTD == 1".
    sed -i 's/^#cmakedefine XML_DTD$/#cmakedefine XML_DTD 1/' "$expat_src/expat_config.h.cmake"
    quietly cmake -S "$expat_src" -B "$work/expat-build" "${cross[@]}" -DEXPAT_SHARED_LIBS=OFF \
        -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF \
        -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_FUZZERS=OFF
    quietly cmake --build "$work/expat-build" -j "$jobs"
    quietly cmake --install "$work/expat-build"
    mkdir -p "$prefix/share/licenses/expat"
    cp "$expat_src/../COPYING" "$prefix/share/licenses/expat/COPYING"

    echo "windows: building wxWidgets (base and xml)"
    mkdir "$work/wx"
    fetch_source wxwidgets3.2 "$work/wx" >"$work/wx.version"
    local wx_src
    wx_src=$(find "$work/wx" -mindepth 1 -maxdepth 1 -type d | head -1)
    # expat is linked statically: its header must not ask for DLL imports.
    quietly cmake -S "$wx_src" -B "$work/wx-build" "${cross[@]}" -DCMAKE_C_FLAGS=-DXML_STATIC \
        -DCMAKE_CXX_FLAGS=-DXML_STATIC -DwxBUILD_TOOLKIT=msw -DwxUSE_GUI=OFF \
        -DwxBUILD_SHARED=OFF -DwxUSE_XRC=ON -DwxUSE_EXPAT=sys -DwxUSE_ZLIB=sys \
        -DwxUSE_REGEX=builtin -DwxUSE_LIBLZMA=OFF -DwxUSE_WEBREQUEST=OFF \
        -DwxUSE_SECRETSTORE=OFF -DwxBUILD_SAMPLES=OFF -DwxBUILD_TESTS=OFF \
        -DwxBUILD_PRECOMP=OFF
    quietly cmake --build "$work/wx-build" -j "$jobs"
    quietly cmake --install "$work/wx-build"
    mkdir -p "$prefix/share/licenses/wxWidgets"
    cp "$wx_src/docs/licence.txt" "$prefix/share/licenses/wxWidgets/licence.txt"

    echo "windows: building GoogleTest"
    quietly cmake -S /usr/src/googletest -B "$work/gtest-build" "${cross[@]}" -DBUILD_GMOCK=OFF \
        -DINSTALL_GTEST=ON
    quietly cmake --build "$work/gtest-build" -j "$jobs"
    quietly cmake --install "$work/gtest-build"

    mkdir -p "$prefix/share/licenses/zlib"
    # Debian's zlib copyright file holds zlib's licence text.
    cp /usr/share/doc/libz-mingw-w64-dev/copyright "$prefix/share/licenses/zlib/copyright"

    {
        echo "expat $(cat "$work/expat.version")"
        echo "wxWidgets $(cat "$work/wx.version")"
        echo "googletest $gtest_version"
        echo "mingw-w64 $mingw_version"
    } >"$prefix/VERSIONS"
    rm -rf "$work"
    trap - EXIT
}

build_uchardet() {
    local work prefix
    work=$(mktemp -d /var/tmp/qvconvert-uchardet.XXXXXX)
    prefix=$uchardet_deps
    rm -rf "$prefix"
    trap 'rm -rf "$work"' EXIT
    echo "windows: building uchardet"
    mkdir "$work/uchardet"
    fetch_source uchardet "$work/uchardet" >"$work/uchardet.version"
    local uchardet_src
    uchardet_src=$(find "$work/uchardet" -mindepth 2 -maxdepth 2 -name uchardet.pc.in -printf '%h\n' | head -1)
    quietly cmake -S "$uchardet_src" -B "$work/uchardet-build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DBUILD_BINARY=OFF
    quietly cmake --build "$work/uchardet-build" -j "$jobs"
    quietly cmake --install "$work/uchardet-build"
    mkdir -p "$prefix/share/licenses/uchardet"
    cp "$uchardet_src/COPYING" "$prefix/share/licenses/uchardet/COPYING"
    {
        echo "uchardet $(cat "$work/uchardet.version")"
        echo "mingw-w64 $mingw_version"
    } >"$prefix/VERSIONS"
    rm -rf "$work"
    trap - EXIT
}

if [[ ! -f "$deps/VERSIONS" ]]; then
    mkdir -p "$deps_root"
    build_deps
else
    echo "windows: reusing the dependencies in $deps"
fi
if [[ ! -f "$uchardet_deps/VERSIONS" ]]; then
    mkdir -p "$deps_root"
    build_uchardet
else
    echo "windows: reusing uchardet in $uchardet_deps"
fi

# A Wine prefix of the build's own (C: is its drive_c, Z: is "/"), for the test discovery at
# build time and the tests. Wine's background services are started first: started by a test,
# they would inherit its output pipe and keep every test waiting.
export WINEPREFIX=$build_dir/wineprefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES=winemenubuilder.exe=d
mkdir -p "$WINEPREFIX"
# A server that runs until the end of the script (one left running for the prefix is kept).
wineserver -p 2>/dev/null || true
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
/usr/lib/wine/wine64 cmd /c exit 0 </dev/null >/dev/null 2>&1

# The licences of what the program contains; wxWidgets' licence is the GNU Library General
# Public Licence version 2 with an exception, and that licence's text comes along.
licenses=$build_dir/licenses
rm -rf "$licenses"
mkdir -p "$build_dir"
cp -r "$deps/share/licenses" "$licenses"
cp -r "$uchardet_deps/share/licenses/uchardet" "$licenses/uchardet"
cp /usr/share/common-licenses/LGPL-2 "$licenses/wxWidgets/lgpl.txt"
# Text files of the download end their lines with CR LF, as Notepad of any Windows shows them.
find "$licenses" -type f -exec sed -i 's/\r*$/\r/' {} +

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_FIND_ROOT_PATH="$deps;$uchardet_deps" \
    -DCMAKE_FIND_PACKAGE_PREFER_CONFIG=ON -DwxWidgets_DIR="$deps/lib/cmake/wxWidgets" \
    -DQV_WINDOWS_LICENSES="$licenses" -DQV_BUILD_TESTS=ON \
    -DQV_WARNINGS_AS_ERRORS="${QV_WARNINGS_AS_ERRORS:-OFF}"
cmake --build "$build_dir" -j "$jobs"
# A test program that Wine fails to start ends at once without a line of output (gtest's main
# always writes one); only such failures are run again, once, and said so.
if ! ctest --test-dir "$build_dir" --output-on-failure --no-tests=error -j "$jobs"; then
    log=$build_dir/Testing/Temporary/LastTest.log
    failed=$build_dir/Testing/Temporary/LastTestsFailed.log
    silent=$(awk '/^Output:$/ { getline; getline; if ($0 == "<end of output>") n++ } END { print n + 0 }' "$log")
    count=$(wc -l <"$failed")
    if ((count == 0 || silent < count)); then
        exit 1
    fi
    echo "windows: $count test program(s) ended without output (Wine did not start them); once more:"
    ctest --test-dir "$build_dir" --output-on-failure --rerun-failed
fi

# The program is hardened (cmake/Hardening.cmake): its PE header asks for ASLR with 64-bit
# addresses and for DEP, and the stack canaries' check is linked in.
program=$build_dir/qvconvert.exe
characteristics=$(x86_64-w64-mingw32-objdump -p "$program" |
    awk '$1 == "DllCharacteristics" { print $2 }')
[[ "$characteristics" =~ ^[0-9a-fA-F]+$ ]] ||
    { echo "windows: no DllCharacteristics in the PE header of $program"; exit 1; }
for flag in 40:DYNAMIC_BASE 100:NX_COMPAT 20:HIGH_ENTROPY_VA; do
    if (((16#$characteristics & 16#${flag%%:*}) == 0)); then
        echo "windows: qvconvert.exe is not hardened: DllCharacteristics $characteristics" \
            "lacks ${flag#*:} (0x${flag%%:*})"
        exit 1
    fi
done
symbols=$(x86_64-w64-mingw32-nm "$program")
if ! grep -q ' T __stack_chk_fail$' <<<"$symbols"; then
    echo "windows: qvconvert.exe is not hardened: no stack protector (__stack_chk_fail)"
    exit 1
fi

(cd "$build_dir" && cpack -G ZIP >/dev/null)
zip_file=$(ls "$build_dir"/qvconvert-*-win64.zip)
# What the download promises: text files with CR LF line ends, and the licence texts.
for text in $(unzip -Z1 "$zip_file" | grep -v '/$' | grep -v '\.exe$'); do
    content=$(unzip -p "$zip_file" "$text")
    if [[ -z "$content" ]] || grep -qv $'\r$' <<<"$content"; then
        echo "windows: $text in the download has a line not ended by CR LF" >&2
        exit 1
    fi
done
for licence in wxWidgets/licence.txt wxWidgets/lgpl.txt expat/COPYING zlib/copyright \
    uchardet/COPYING; do
    if ! unzip -l "$zip_file" "*/licenses/$licence" >/dev/null; then
        echo "windows: the download lacks licenses/$licence" >&2
        exit 1
    fi
done
echo "windows: tests passed; the download is $zip_file"
