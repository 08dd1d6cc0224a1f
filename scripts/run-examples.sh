#!/usr/bin/env bash
# The main job: sets up, builds, and groups every example request file in
# examples/ with the demo tables. Responses go to out/<name>.jsonl; a file
# with expected responses beside it is compared.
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
  if ! build/casemix group "$requests" >"$responses"; then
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
exit $status
