#!/usr/bin/env bash
# Runs every benchmark and writes the figures to out/bench/:
#   - each bench/*.cpp program (Google Benchmark), with the demo tables and,
#     for the grouping ones, again with the synthetic scale-1 tables;
#   - casemix group end to end on generated APC spells for 1, 2, 4, ... jobs
#     up to the cores, with the speed-up against one job;
#   - peak memory of casemix group for 1,000 and for all the spells;
#   - preparation time and peak memory for synthetic tables of scale 1 and 4;
#   - casemix group on mixed requests of every mode: speed-up at 1, 8 and
#     all jobs, the pipeline alone in GB/s (bench/fake/libcasemix.so), and
#     peak memory for 1,000 lines against all of them (MIXED sets the count).
# SPELLS (default 1000000) sets the number of generated spells; GROUP_ONLY=1
# runs only the casemix group figures.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
spells="${SPELLS:-1000000}"
cores="$(nproc)"
bash scripts/setup.sh
bash scripts/build.sh "$root/build-bench" -DCMAKE_BUILD_TYPE=Release -DCASEMIX_BENCH=ON -DCASEMIX_TESTS=OFF
casemix="$root/build-bench/casemix"
out="$root/out/bench"
mkdir -p "$out"

echo "== synthetic tables"
for scale in 1 4; do
  rm -rf "$out/synthetic-$scale"
  "$casemix" tables synth --scale "$scale" "$out/synthetic-$scale" >/dev/null
  echo "scale $scale: $("$casemix" tables check "$out/synthetic-$scale" | grep '^prepared in')"
done

# Shared machines are noisy: each benchmark runs five times, the runs of a
# program's benchmarks interleaved at random so a slow spell of the machine
# does not fall on one of them only, and the medians are compared.
runs=(--benchmark_min_time=0.2 --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
      --benchmark_report_aggregates_only=true)
echo "== benchmark programs ($cores cores)"
for program in "$root"/build-bench/bench/bench_*; do
  [ "${GROUP_ONLY:-0}" = 1 ] && break
  [ -x "$program" ] || continue
  name="$(basename "$program")"
  echo "-- $name, demo tables"
  "$program" "${runs[@]}" | tee "$out/$name.demo.txt"
  # The grouping benchmarks take their tables from CASEMIX_TABLES (directly
  # or through bench/BenchSupport.h).
  if grep -qE 'CASEMIX_TABLES|BenchSupport.h' "$root/bench/${name#bench_}.cpp"; then
    echo "-- $name, synthetic scale-1 tables"
    CASEMIX_TABLES="$out/synthetic-1/" "$program" "${runs[@]}" | tee "$out/$name.synthetic.txt"
  fi
done

# Each grouping benchmark against the floor of the same request in the same
# program: a floor is named parseAndWrite.../KEY, its grouping .../KEY.
echo "== grouping / parse-and-write floor"
for figures in "$out"/bench_*.txt; do
  [ -f "$figures" ] || continue
  awk -v file="$(basename "$figures" .txt)" '
    function ns(value, unit) { return unit == "us" ? value * 1e3 : unit == "ms" ? value * 1e6 : unit == "s" ? value * 1e9 : value }
    $1 ~ /\/.*_median$/ && $3 ~ /^(ns|us|ms|s)$/ {
      sub(/_median$/, "", $1)
      key = substr($1, index($1, "/") + 1)
      if ($1 ~ /^parseAndWrite/) floor[key] = ns($2, $3); else { grouping[key] = ns($2, $3); name[key] = $1 }
    }
    END { for (key in grouping) if (key in floor)
            printf "%s %s: %.0f ns against %.0f ns, %.2fx the floor\n", file, name[key], grouping[key], floor[key], grouping[key] / floor[key] }
  ' "$figures"
done | sort | tee "$out/floor-ratios.txt"

echo "== casemix group end to end: $spells APC spells"
requests="$out/apc-spells.jsonl"
# The one-episode-to-few-episode example spells, repeated with fresh Ids.
awk -v total="$spells" -f bench/apc-spells.awk examples/apc.jsonl >"$requests"
head -n 1000 "$requests" >"$out/apc-spells-1000.jsonl"

run() { # jobs file -> the figures line of the summary of the fastest of three runs
  for _ in 1 2 3; do "$casemix" group --jobs "$1" "$2" 2>&1 >/dev/null | grep ' jobs, '; done |
    sed -E 's/^(.*), ([0-9]+) records/\2 \1, \2 records/' | sort -n -r | head -n 1 | cut -d' ' -f2-
}
single=""
jobs=1
while :; do
  line="$(run "$jobs" "$requests")"
  rate="$(echo "$line" | sed -E 's/.* ([0-9]+) records\/s.*/\1/')"
  [ -n "$single" ] || single="$rate"
  echo "$line; speed-up $(awk -v a="$rate" -v b="$single" 'BEGIN { printf "%.2f", a / b }')" | tee -a "$out/group-scaling.txt"
  [ "$jobs" -lt "$cores" ] || break
  jobs=$((jobs * 2))
  [ "$jobs" -le "$cores" ] || jobs="$cores"
done

# On a pipe each response is written as soon as its request is grouped; a
# file is written in blocks. The ratio shows what answering as it comes costs.
echo "== a pipe answered as it comes against a file ($cores jobs)"
run_piped() { # jobs file [options] -> records/s of the fastest of three runs through a pipe
  for _ in 1 2 3; do cat "$2" | "$casemix" group --jobs "$1" "${@:3}" - 2>&1 >/dev/null | grep ' jobs, '; done |
    sed -E 's/.* ([0-9]+) records\/s.*/\1/' | sort -n -r | head -n 1
}
file_rate="$(run "$cores" "$requests" | sed -E 's/.* ([0-9]+) records\/s.*/\1/')"
piped_rate="$(run_piped "$cores" "$requests")"
blocked_rate="$(run_piped "$cores" "$requests" --no-line-buffered)"
awk -v f="$file_rate" -v p="$piped_rate" -v b="$blocked_rate" 'BEGIN {
  printf "file %d records/s; pipe, line-buffered %d records/s (%.2fx the file); pipe, --no-line-buffered %d records/s (%.2fx)\n",
         f, p, p / f, b, b / f }' | tee "$out/group-pipe.txt"

echo "== peak memory against input size ($cores jobs)"
echo "1000 spells: $(run "$cores" "$out/apc-spells-1000.jsonl")" | tee "$out/group-memory.txt"
echo "$spells spells: $(run "$cores" "$requests")" | tee -a "$out/group-memory.txt"
rm -f "$requests"

# The batch pipeline on requests of every mode: the example requests of each
# mode in turn with fresh Ids (bench/mixed_requests.py), grouped with the demo
# tables. Runs of 1, 8 and all jobs are interleaved, three rounds, and the
# medians compared, so a busy spell of the machine falls on all of them. The
# pipeline alone runs with bench/fake/libcasemix.so, a library that answers
# each request at once with a response as long as the request.
mixed_count="${MIXED:-400000}"
echo "== casemix group on $mixed_count mixed requests of every mode (load before: $(cut -d' ' -f1-3 /proc/loadavg))"
mixed="$out/mixed.jsonl"
python3 bench/mixed_requests.py "$mixed_count" >"$mixed"
head -n 1000 "$mixed" >"$out/mixed-1000.jsonl"
for _ in 1 2 3 4; do cat "$mixed"; done >"$out/mixed-x4.jsonl"
fake="$root/build-bench/bench/fake/libcasemix.so"
figures() { # jobs file [options] -> "seconds peak-MiB" of one run
  "$casemix" group --jobs "$1" "${@:3}" "$2" 2>&1 >/dev/null | grep ' jobs, ' |
    sed -E 's/.* jobs, ([0-9.]+) s, .* peak memory ([0-9.]+) MiB/\1 \2/'
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
job_counts=(1 8 "$cores")
declare -A seconds fake_seconds
for _ in 1 2 3; do
  for jobs in "${job_counts[@]}"; do
    seconds[$jobs]+="$(figures "$jobs" "$mixed" | cut -d' ' -f1) "
    fake_seconds[$jobs]+="$(figures "$jobs" "$out/mixed-x4.jsonl" --plugin "$fake" | cut -d' ' -f1) "
  done
done
bytes="$(stat -c %s "$out/mixed-x4.jsonl")"
one="$(echo "${seconds[1]}" | tr ' ' '\n' | grep . | median)"
for jobs in "${job_counts[@]}"; do
  t="$(echo "${seconds[$jobs]}" | tr ' ' '\n' | grep . | median)"
  f="$(echo "${fake_seconds[$jobs]}" | tr ' ' '\n' | grep . | median)"
  awk -v j="$jobs" -v t="$t" -v one="$one" -v n="$mixed_count" -v f="$f" -v b="$bytes" 'BEGIN {
    printf "%d jobs: %.2f s, %.0f requests/s, speed-up %.2f; pipeline alone %.2f GB/s\n", j, t, n / t, one / t, b / f / 1e9 }'
done | tee "$out/group-mixed.txt"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)" | tee -a "$out/group-mixed.txt"
echo "== peak memory against input size, mixed requests"
for jobs in "${job_counts[@]}"; do
  small="$(figures "$jobs" "$out/mixed-1000.jsonl" | cut -d' ' -f2)"
  large="$(figures "$jobs" "$mixed" | cut -d' ' -f2)"
  fake_small="$(figures "$jobs" "$out/mixed-1000.jsonl" --plugin "$fake" | cut -d' ' -f2)"
  fake_large="$(figures "$jobs" "$mixed" --plugin "$fake" | cut -d' ' -f2)"
  awk -v j="$jobs" -v s="$small" -v l="$large" -v fs="$fake_small" -v fl="$fake_large" -v n="$mixed_count" 'BEGIN {
    printf "%d jobs: 1000 lines %.1f MiB, %d lines %.1f MiB (%.2fx); pipeline alone %.1f and %.1f MiB (%.2fx)\n",
           j, s, n, l, l / s, fs, fl, fl / fs }'
done | tee "$out/group-mixed-memory.txt"
rm -f "$mixed" "$out/mixed-x4.jsonl"

echo "== Python group_many against casemix group: $spells one-episode APC spells"
python="$(sed -n 's/^Python3_EXECUTABLE:[A-Z]*=//p' "$root/build-bench/CMakeCache.txt")"
"${python:-python3}" bench/python_group_many.py --build "$root/build-bench" --spells "$spells" --jobs "1,8" |
  tee "$out/python-group-many.txt"
