#!/usr/bin/env bash
# Runs every benchmark and writes the figures to out/bench/:
#   - each bench/*.cpp program (Google Benchmark), with the demo tables and,
#     for the grouping ones, again with the synthetic scale-1 tables and the
#     requests casemix tables synth writes for them;
#   - the time of grouping each mode against its parse-and-write floor, and
#     of grouping through a grouper handle against CS_Process (at 1 thread
#     and at many), and of opening a grouper against CS_Prepare;
#   - with valgrind, the instructions per request of each of those;
#   - casemix group end to end on generated APC spells for 1, 2, 4, ... jobs
#     up to the cores, with the speed-up against one job;
#   - peak memory of casemix group for 1,000 and for all the spells;
#   - preparation time and peak memory for synthetic tables of scale 1 and 4;
#   - casemix group on mixed requests of every mode: speed-up at 1, 8 and
#     all jobs, beside that of as many one-job processes on parts of the
#     file at once, the pipeline alone in GB/s (bench/fake/libcasemix.so),
#     and peak memory for 1,000 lines against all of them (MIXED sets the
#     count).
# SPELLS (default 1000000) sets the number of generated spells; GROUP_ONLY=1
# runs only the casemix group figures. BEFORE=COMMIT also builds the library
# of that commit in a temporary worktree and runs its CS_Process and
# CS_Prepare beside this build's in bench_grouper_handle (BEFORE_LIBRARY=FILE
# names such a library already built instead). BUILD_JOBS limits the compile
# jobs of that build (default: the cores).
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
# Scale 1 comes with 200 requests of each mode that group on it.
synthetic_requests="$out/synthetic-1-requests.jsonl"
for scale in 1 4; do
  rm -rf "$out/synthetic-$scale"
  requests=()
  [ "$scale" != 1 ] || requests=(--requests "$synthetic_requests" --requests-count 200)
  "$casemix" tables synth --scale "$scale" "$out/synthetic-$scale" "${requests[@]}" >/dev/null
  echo "scale $scale: $("$casemix" tables check "$out/synthetic-$scale" | grep '^prepared in')"
done

# The library of an earlier commit, for bench_grouper_handle to set beside
# this one; the worktree is removed again at exit.
before_library="${BEFORE_LIBRARY:-}"
if [ -z "$before_library" ] && [ -n "${BEFORE:-}" ]; then
  before_tree="$(mktemp -d)/casemix-before"
  git -C "$root" worktree add --detach "$before_tree" "$BEFORE" >/dev/null
  trap 'git -C "$root" worktree remove --force "$before_tree"' EXIT
  cmake -S "$before_tree" -B "$before_tree/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCASEMIX_TESTS=OFF >/dev/null
  ninja -C "$before_tree/build" -j "${BUILD_JOBS:-$cores}" casemix >/dev/null
  before_library="$before_tree/build/libcasemix.so"
  echo "== the library of $BEFORE: $before_library"
fi

# Shared machines are noisy: each benchmark runs five times, the runs of a
# program's benchmarks interleaved at random so a slow spell of the machine
# does not fall on one of them only, and the medians are compared.
runs=(--benchmark_min_time=0.2 --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
      --benchmark_report_aggregates_only=true)
echo "== benchmark programs ($cores cores)"
[ "${GROUP_ONLY:-0}" = 1 ] || rm -f "$out"/bench_*.txt  # no figures of programs gone since
for program in "$root"/build-bench/bench/bench_*; do
  [ "${GROUP_ONLY:-0}" = 1 ] && break
  [ -x "$program" ] || continue
  name="$(basename "$program")"
  echo "-- $name, demo tables"
  # The grouper calls are compared by the least of ten repetitions (see
  # bench/grouper_handle.cpp), the others by the median of five.
  more=()
  [ "$name" != bench_grouper_handle ] || more=(--benchmark_repetitions=10)
  CASEMIX_BEFORE_LIBRARY="$before_library" "$program" "${runs[@]}" "${more[@]}" | tee "$out/$name.demo.txt"
  # The grouping benchmarks take their tables from CASEMIX_TABLES (directly
  # or through bench/BenchSupport.h), and requests from CASEMIX_REQUESTS.
  if grep -qE 'CASEMIX_TABLES|BenchSupport.h' "$root/bench/${name#bench_}.cpp"; then
    echo "-- $name, synthetic scale-1 tables"
    CASEMIX_TABLES="$out/synthetic-1/" CASEMIX_REQUESTS="$synthetic_requests" CASEMIX_BEFORE_LIBRARY="$before_library" \
      "$program" "${runs[@]}" "${more[@]}" | tee "$out/$name.synthetic.txt"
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

# Each call of bench_grouper_handle against CS_Process (or, for opening,
# CS_Prepare) of the same requests and threads: a call named CALL/WHAT
# against CS_Process/WHAT, each the least of its repetitions. Beside the
# wall time per request the processor time per request, which a machine
# busy with other work disturbs less.
echo "== through a grouper handle / through the default grouper"
for figures in "$out"/bench_grouper_handle.*.txt; do
  [ -f "$figures" ] || continue
  awk -v file="$(basename "$figures" .txt)" '
    function ns(value, unit) { return unit == "us" ? value * 1e3 : unit == "ms" ? value * 1e6 : unit == "s" ? value * 1e9 : value }
    $1 ~ /\/.*_min$/ && $3 ~ /^(ns|us|ms|s)$/ {
      sub(/_min$/, "", $1)
      call = substr($1, 1, index($1, "/") - 1); what = substr($1, index($1, "/") + 1)
      wall[call, what] = ns($2, $3); cpu[call, what] = ns($4, $5); calls[call] = 1; whats[what] = 1
    }
    END { for (what in whats) {
            reference = ("CS_Process", what) in wall ? "CS_Process" : "CS_Prepare"
            if (!((reference, what) in wall)) continue
            for (call in calls) if (call != reference && (call, what) in wall)
              printf "%s %s/%s: %.4g ns against %.4g ns, %.2fx; processor time %.2fx\n", file, call, what,
                wall[call, what], wall[reference, what], wall[call, what] / wall[reference, what],
                cpu[call, what] / cpu[reference, what]
          } }
  ' "$figures"
done | sort | tee "$out/handle-ratios.txt"

# Instructions per call under callgrind, one iteration of each benchmark and
# each request once more: every mode against its floor (bench_modes), the
# grouping calls of every mode (bench_grouper_handle) and opening against
# preparing.
if command -v valgrind >/dev/null && [ "${GROUP_ONLY:-0}" != 1 ]; then
  echo "== instructions per call (callgrind)"
  bench="$root/build-bench/bench"
  settings=()
  counted() { # label program filter functions... -> "label: function object calls instructions-per-call"
    local label="$1" program="$2" filter="$3"
    shift 3
    env "${settings[@]}" CASEMIX_BEFORE_LIBRARY="$before_library" valgrind --tool=callgrind \
      --callgrind-out-file="$out/callgrind.out" "$program" --benchmark_min_time=0 --benchmark_filter="$filter" >/dev/null 2>&1
    python3 "$root/bench/per_call.py" "$out/callgrind.out" "$@" | sed -e "s|^|$label: |" -e "s| $root/build-bench/| |" |
      if [ -n "$before_library" ]; then sed -e "s| $before_library| before|"; else cat; fi
  }
  for tables in demo synthetic; do
    settings=()
    [ "$tables" = demo ] || settings=(CASEMIX_TABLES="$out/synthetic-1/" CASEMIX_REQUESTS="$synthetic_requests")
    for mode in APC ACC PCC NCC NAC EM NRD; do
      counted "$tables $mode" "$bench/bench_modes" "/$mode\$" CS_Process casemix::bench::parseAndWrite
    done
    for mode in APC ACC PCC NCC NAC EM NRD; do
      counted "$tables $mode calls" "$bench/bench_grouper_handle" "/$mode/real_time(/threads:1)?\$" \
        CS_Process casemix_group casemix_group_alloc
    done
    counted "$tables opening" "$bench/bench_grouper_handle" '/tables$' CS_Prepare casemix_open
  done | tee "$out/instructions.txt"
  rm -f "$out/callgrind.out"
  awk '$4 ~ /^libcasemix\.so/ && $3 == "CS_Process" { grouping[$1 " " $2] = $6 }
       $3 == "casemix::bench::parseAndWrite" { floor[$1 " " $2] = $6 }
       END { for (key in grouping) if (key in floor)
               printf "%s %.0f instructions against %.0f, %.2fx the floor\n", key, grouping[key], floor[key], grouping[key] / floor[key] }
  ' "$out/instructions.txt" | sort | tee "$out/instruction-ratios.txt"
fi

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
# What the machine itself gives work that shares nothing: the file cut at
# line ends into as many parts as jobs, each part grouped by a one-job
# process of its own, all at once. Cores that slow each other down (a
# shared cache, the memory, the clock of a busy chip) slow these too, so
# the pipeline's speed-up is set beside theirs. Each process's own grouping
# time is the one its summary gives (opening the tables not counted, as for
# the runs above), and the slowest part decides.
for jobs in "${job_counts[@]}"; do
  [ "$jobs" = 1 ] || split -n "l/$jobs" -d -a 3 --additional-suffix=.jsonl "$mixed" "$out/mixed-$jobs-part-"
done
separate() { # jobs -> seconds of the slowest part, all the parts grouped at once
  for part in "$out/mixed-$1-part-"*.jsonl; do figures 1 "$part" >"$part.figures" & done
  wait
  cut -d' ' -f1 "$out/mixed-$1-part-"*.figures | sort -n | tail -n 1
}
declare -A seconds fake_seconds separate_seconds
for _ in 1 2 3; do
  for jobs in "${job_counts[@]}"; do
    seconds[$jobs]+="$(figures "$jobs" "$mixed" | cut -d' ' -f1) "
    fake_seconds[$jobs]+="$(figures "$jobs" "$out/mixed-x4.jsonl" --plugin "$fake" | cut -d' ' -f1) "
    [ "$jobs" = 1 ] || separate_seconds[$jobs]+="$(separate "$jobs") "
  done
done
bytes="$(stat -c %s "$out/mixed-x4.jsonl")"
one="$(echo "${seconds[1]}" | tr ' ' '\n' | grep . | median)"
for jobs in "${job_counts[@]}"; do
  t="$(echo "${seconds[$jobs]}" | tr ' ' '\n' | grep . | median)"
  f="$(echo "${fake_seconds[$jobs]}" | tr ' ' '\n' | grep . | median)"
  p=0
  [ "$jobs" = 1 ] || p="$(echo "${separate_seconds[$jobs]}" | tr ' ' '\n' | grep . | median)"
  awk -v j="$jobs" -v t="$t" -v one="$one" -v n="$mixed_count" -v f="$f" -v b="$bytes" -v p="$p" 'BEGIN {
    printf "%d jobs: %.2f s, %.0f requests/s, speed-up %.2f; pipeline alone %.2f GB/s", j, t, n / t, one / t, b / f / 1e9
    if (p > 0) printf "; %d one-job processes on parts at once %.2f s, speed-up %.2f, the pipeline %.2fx as fast", j, p, one / p, p / t
    printf "\n" }'
done | tee "$out/group-mixed.txt"
rm -f "$out"/mixed-*-part-*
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
