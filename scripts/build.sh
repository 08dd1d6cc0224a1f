#!/usr/bin/env bash
# Configures and builds one build folder: build.sh FOLDER [cmake options...]
# CASEMIX_TARGETS, when set, names the targets to build instead of all.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
folder="$1"
shift
mkdir -p "$folder"
if ! cmake -S "$root" -B "$folder" -G Ninja "$@" >"$folder/configure.log" 2>&1; then
  cat "$folder/configure.log" >&2
  exit 1
fi
# shellcheck disable=SC2086
ninja -C "$folder" -j "$(nproc)" ${CASEMIX_TARGETS:-}
