#!/usr/bin/env bash
# Sets up, builds and runs every test; then builds and runs them all again
# under AddressSanitizer and UndefinedBehaviorSanitizer in a build folder of
# their own, the concurrency tests under ThreadSanitizer, and each fuzzer
# for about a minute (CASEMIX_FUZZ_SECONDS). Fails on any failure.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
jobs="$(nproc)"
bash scripts/setup.sh

# Runs a test command, keeping its output to count the tests that ran.
passed=0
count() { # log pattern
  local ran
  ran="$(grep -Eo "$2" "$1" | grep -Eo '[0-9]+' | tail -n 1)"
  passed=$((passed + ${ran:-0}))
}

echo "== build and test"
bash scripts/build.sh "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCASEMIX_TESTS=ON
ctest --test-dir build --output-on-failure -j "$jobs" | tee build/ctest.log
count build/ctest.log 'out of [0-9]+'

echo "== build and test under AddressSanitizer and UndefinedBehaviorSanitizer"
bash scripts/build.sh "$root/build-sanitize" -DCMAKE_BUILD_TYPE=Debug -DCASEMIX_SANITIZE=ON -DCASEMIX_TESTS=ON
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-sanitize --output-on-failure -j "$jobs" | tee build-sanitize/ctest.log
count build-sanitize/ctest.log 'out of [0-9]+'

echo "== concurrent grouping under ThreadSanitizer"
CASEMIX_TARGETS="test_plugin test_cli test_reference" bash scripts/build.sh "$root/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCASEMIX_TSAN=ON -DCASEMIX_TESTS=ON
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
build-tsan/tests/test_plugin --gtest_filter='ConcurrentGrouping*:GrouperApi*' | tee build-tsan/plugin.log
count build-tsan/plugin.log 'PASSED  \] [0-9]+'
build-tsan/tests/cli/test_cli --gtest_filter='BatchGroup.*:CompareCommand.Chunks*' | tee build-tsan/cli.log
count build-tsan/cli.log 'PASSED  \] [0-9]+'
# Table files are deciphered on threads of their own (a large one in pieces
# on several) while the loader reads,
# the codes' list memberships are gathered on another, and large lists',
# rules' and trigger tables are read in runs on several and merged.
build-tsan/tests/test_reference --gtest_filter='TablePrefetcher*:SealedTables*:DamagedTables*:CompiledTables*:TriggerRuns*:ListAndRuleRuns*:DecipheredTable*' | tee build-tsan/reference.log
count build-tsan/reference.log 'PASSED  \] [0-9]+'
# The service's threads: many clients, streams, reloads and a shutdown at once.
python="$(command -v /usr/bin/python3 || command -v python3)"
CASEMIX_EXECUTABLE="$root/build-tsan/casemix" CASEMIX_TEST_SLOWNESS=6 "$python" -m pytest -q -p no:cacheprovider \
  --basetemp="$root/build-tsan/pytest" -k 'concurrent or shutdown or reload' tests/service | tee build-tsan/service.log
count build-tsan/service.log '[0-9]+ passed'

echo "== fuzzing under AddressSanitizer and UndefinedBehaviorSanitizer"
# Each fuzzer runs for a bounded time from its committed seeds (plus what
# earlier runs here found); a crash, leak or failed check stops the run.
# The demonstration tables the first build enciphered serve the fuzzers too,
# so this build compiles only the fuzzers.
CC=clang CXX=clang++ CASEMIX_TARGETS="process_fuzzer table_fuzzer" bash scripts/build.sh "$root/build-fuzz" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCASEMIX_FUZZ=ON -DCASEMIX_TESTS=OFF -DCASEMIX_FUZZ_DEMO_TABLES="$root/build/demo-tables/"
fuzz_seconds="${CASEMIX_FUZZ_SECONDS:-60}"
fuzz() { # fuzzer seeds [options...]
  local name="$1" seeds="$2"
  shift 2
  mkdir -p "build-fuzz/found-$name"
  build-fuzz/"$name" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=4096 \
    -artifact_prefix="build-fuzz/$name-" -print_final_stats=1 "$@" "build-fuzz/found-$name" "$seeds" \
    >"build-fuzz/$name.log" 2>&1 || { tail -n 60 "build-fuzz/$name.log"; exit 1; }
  grep -E "^(Done|stat::number_of_executed_units)" "build-fuzz/$name.log" || true
  passed=$((passed + 1))
}
fuzz process_fuzzer fuzz/corpus -dict=fuzz/casemix.dict
fuzz table_fuzzer fuzz/table-corpus -max_len=16384

echo "test.sh: $passed passed, 0 failed"
