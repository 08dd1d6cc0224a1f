#!/usr/bin/env bash
# Benchmarks casemix serve on loopback, every run bounded in time, and
# writes the figures to out/bench/serve.txt:
#   - single one-episode APC requests over keep-alive connections (wrk),
#     requests per second at 1, 8 and 64 connections;
#   - a JSON lines body of SPELLS (default 1000000) APC spells posted with
#     curl against casemix group on the same file, at the same jobs: the
#     fastest of three runs each, and their ratio.
# Uses build-bench/ (built by scripts/bench.sh; built here when missing).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
spells="${SPELLS:-1000000}"
seconds="${SECONDS_PER_RUN:-10}"
cores="$(nproc)"
bash scripts/setup.sh
for package in wrk curl; do
  command -v "$package" >/dev/null || { echo "bench-serve: needs $package (apt-get install $package)" >&2; exit 1; }
done
if [ ! -x build-bench/casemix ]; then
  bash scripts/build.sh "$root/build-bench" -DCMAKE_BUILD_TYPE=Release -DCASEMIX_BENCH=ON -DCASEMIX_TESTS=OFF
fi
casemix="$root/build-bench/casemix"
out="$root/out/bench"
mkdir -p "$out"
work="$(mktemp -d)"
service_pid=""
cleanup() {
  [ -z "$service_pid" ] || kill "$service_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

start_service() { # jobs -> sets url and service_pid
  "$casemix" serve --listen 127.0.0.1:0 --jobs "$1" --max-connections 128 >"$work/listen.txt" 2>"$work/service.log" &
  service_pid=$!
  for _ in $(seq 1 100); do
    grep -q 'listening on' "$work/listen.txt" 2>/dev/null && break
    sleep 0.05
  done
  url="$(sed -n 's/.*listening on //p' "$work/listen.txt")"
  for _ in $(seq 1 200); do
    curl -sf "$url/readyz" >/dev/null && return 0
    sleep 0.05
  done
  echo "bench-serve: the service did not become ready" >&2
  exit 1
}
peak_mib() { awk '/^VmHWM/ { printf "%.1f", $2 / 1024 }' "/proc/$service_pid/status"; }
stop_service() {
  kill -TERM "$service_pid"
  wait "$service_pid" || true
  service_pid=""
}

# The first spell of the APC examples has one episode.
request="$(head -n 1 examples/apc.jsonl)"
cat >"$work/post.lua" <<LUA
wrk.method = "POST"
wrk.headers["Content-Type"] = "application/json"
wrk.body = [=[$request]=]
LUA

{
  echo "== single APC requests over keep-alive connections ($cores cores, ${seconds} s each, $cores jobs)"
  start_service "$cores"
  for connections in 1 8 64; do
    threads=$((connections < 8 ? connections : 8))
    rate="$(wrk -t "$threads" -c "$connections" -d "${seconds}s" -s "$work/post.lua" "$url/v1/group" |
            awk '/^Requests\/sec/ { print $2 }')"
    echo "$connections connections: $rate requests/s"
  done
  awk '/"POST \/v1\/group"/ { if ($5 == 200) ok++; else other++ }
       END { printf "answered 200: %d, otherwise: %d\n", ok, other }' "$work/service.log"
  stop_service

  echo "== JSON lines: $spells APC spells through the service against casemix group"
  requests="$work/apc-spells.jsonl"
  awk -v total="$spells" -f bench/apc-spells.awk examples/apc.jsonl >"$requests"
  fastest() { # command... -> the fastest wall time of three runs, in seconds
    for _ in 1 2 3; do
      start="$(date +%s.%N)"
      timeout 600 "$@" >"$work/output.jsonl"
      awk -v a="$(date +%s.%N)" -v b="$start" 'BEGIN { print a - b }'
    done | sort -n | head -n 1
  }
  for jobs in 1 4 8; do
    [ "$jobs" -le "$cores" ] || continue
    file="$(fastest "$casemix" group --quiet --jobs "$jobs" "$requests")"
    cp "$work/output.jsonl" "$work/expected.jsonl"
    start_service "$jobs"
    http="$(fastest curl -sS --fail -H 'Content-Type: application/x-ndjson' -T "$requests" -X POST "$url/v1/group")"
    cmp -s "$work/output.jsonl" "$work/expected.jsonl" || { echo "bench-serve: the responses differ" >&2; exit 1; }
    peak="$(peak_mib)"
    stop_service
    awk -v j="$jobs" -v f="$file" -v h="$http" -v n="$spells" -v m="$peak" 'BEGIN {
      printf "%d jobs: casemix group %.2f s (%.0f records/s), service %.2f s (%.0f records/s), %.2fx; service peak memory %.1f MiB\n",
             j, f, n / f, h, n / h, f / h, m }'
  done
  # The service's memory does not grow with the body: a fresh one given 1,000 spells.
  head -n 1000 "$requests" >"$work/small.jsonl"
  start_service 8
  curl -sS --fail -H 'Content-Type: application/x-ndjson' -T "$work/small.jsonl" -X POST "$url/v1/group" >/dev/null
  echo "8 jobs, 1000 spells: service peak memory $(peak_mib) MiB"
  stop_service
} | tee "$out/serve.txt"
