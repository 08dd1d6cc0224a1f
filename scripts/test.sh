#!/usr/bin/env bash
# Sets up, builds and runs every test; then builds and runs them all again
# under AddressSanitizer and UndefinedBehaviorSanitizer in a build folder of
# their own. Fails on any failure.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
jobs="$(nproc)"
bash scripts/setup.sh

echo "== build and test"
bash scripts/build.sh "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCASEMIX_TESTS=ON
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== build and test under AddressSanitizer and UndefinedBehaviorSanitizer"
bash scripts/build.sh "$root/build-sanitize" -DCMAKE_BUILD_TYPE=Debug -DCASEMIX_SANITIZE=ON -DCASEMIX_TESTS=ON
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-sanitize --output-on-failure -j "$jobs"
