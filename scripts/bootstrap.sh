#!/usr/bin/env bash
# Installs the Debian packages that building and testing qvconvert need, and nothing when all
# of them are there already. Run as root on Debian 12.
set -euo pipefail

packages=(
    cmake make g++ pkg-config
    libwxgtk3.2-dev
    libgtest-dev
    clang libclang-rt-14-dev
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done

if ((${#missing[@]} > 0)); then
    echo "bootstrap: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
