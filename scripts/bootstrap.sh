#!/usr/bin/env bash
# Installs those of the given Debian packages that are missing, and nothing when all of them
# are there. `--build` stands for what building qvconvert needs; each script adds what only it
# needs. Run as root on Debian 12.
#   scripts/bootstrap.sh [--build] [package...]
set -euo pipefail

packages=()
for argument in "$@"; do
    if [[ "$argument" == --build ]]; then
        # The compiler and CMake, and wxWidgets' headers, wx-config and libraries: Debian 12 has
        # no development package for the base and xml libraries alone. The charset detector.
        packages+=(cmake make g++ libwxgtk3.2-dev libuchardet-dev)
    else
        packages+=("$argument")
    fi
done

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done

if ((${#missing[@]} > 0)); then
    echo "bootstrap: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    # Waits for another apt or dpkg run to finish instead of failing on its lock.
    apt-get -o DPkg::Lock::Timeout=600 update -qq
    apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
fi
