#!/usr/bin/env bash
# Installs the Debian packages the project builds with. As root it installs
# whatever is missing with apt-get; otherwise it prints the one command to run.
set -euo pipefail

packages=(cmake ninja-build g++ libboost-dev rapidjson-dev libcli11-dev libcsv-dev libgtest-dev libgmock-dev
          libbenchmark-dev libgcrypt20-dev pkg-config binutils help2man dpkg-dev file man-db
          libjs-chart.js chromium python3
          clang libclang-rt-14-dev)
# The Python package, its tests and the recipes beyond one process.
packages+=(python3-dev pybind11-dev python3-pytest python3-pandas python3-distributed parallel)
# casemix serve and its tests.
packages+=(libcpp-httplib-dev curl)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "setup: missing packages; install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
