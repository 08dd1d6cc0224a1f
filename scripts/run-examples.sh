#!/usr/bin/env bash
# The main job: sets up, builds, and groups every example request file in
# examples/ with the demo tables. Responses go to out/<name>.jsonl (and
# out/<name>.csv for CSV extracts); a file of expected results beside the
# input is compared.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/setup.sh
bash scripts/build.sh "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCASEMIX_TESTS=OFF

mkdir -p out
status=0
for requests in examples/*.jsonl; do
  case "$requests" in *.expected.jsonl) continue ;; esac
  name="$(basename "$requests" .jsonl)"
  responses="out/$name.jsonl"
  if ! build/casemix group --quiet "$requests" >"$responses"; then
    echo "$name: grouping failed" >&2
    status=1
    continue
  fi
  lines="$(wc -l <"$responses")"
  expected="examples/$name.expected.jsonl"
  if [ -f "$expected" ]; then
    if cmp -s "$expected" "$responses"; then
      echo "$name: $lines responses in $responses, as expected"
    else
      echo "$name: $lines responses in $responses, DIFFERENT from $expected" >&2
      status=1
    fi
  else
    echo "$name: $lines responses in $responses"
  fi
done
# CSV extracts: examples/<mode>.csv, spell key column SpellId, into CSV rows.
for extract in examples/*.csv; do
  case "$extract" in *.expected.csv) continue ;; esac
  [ -f "$extract" ] || continue
  name="$(basename "$extract" .csv)"
  mode="$(echo "$name" | tr '[:lower:]' '[:upper:]')"
  results="out/$name.csv"
  if ! build/casemix group --quiet --input-format csv --output-format csv --mode "$mode" --spell-key SpellId \
      "$extract" >"$results"; then
    echo "$name.csv: grouping failed" >&2
    status=1
    continue
  fi
  expected="examples/$name.expected.csv"
  if [ -f "$expected" ] && ! cmp -s "$expected" "$results"; then
    echo "$name.csv: results in $results, DIFFERENT from $expected" >&2
    status=1
  else
    echo "$name.csv: $(($(wc -l <"$results") - 1)) result rows in $results"
  fi
done
exit $status
