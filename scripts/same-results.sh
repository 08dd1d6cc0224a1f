#!/usr/bin/env bash
# Shows that this build's library gives every response byte for byte as the
# library of an earlier commit does:
#   BEFORE=COMMIT bash scripts/same-results.sh
# builds that commit's library in a temporary worktree (BEFORE_LIBRARY=FILE
# names one already built instead), then groups with each library in turn,
# through this build's casemix program and its --plugin option:
#   - the example requests, on the demo tables;
#   - requests of every mode that casemix tables synth writes for synthetic
#     sets of scale 1 and 2, spells and stays of 1, 5 and 30 records;
# and compares the outputs and what casemix tables check says of each set.
# Prints one line a comparison and exits 1 when any differs. COUNT (default
# 300) sets the requests of each mode and record count.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
count="${COUNT:-300}"
cores="$(nproc)"
[ -n "${BEFORE:-}${BEFORE_LIBRARY:-}" ] || { echo "usage: BEFORE=COMMIT bash scripts/same-results.sh" >&2; exit 2; }
bash scripts/setup.sh
bash scripts/build.sh "$root/build-bench" -DCMAKE_BUILD_TYPE=Release -DCASEMIX_TESTS=OFF >/dev/null
casemix="$root/build-bench/casemix"
now_library="$root/build-bench/libcasemix.so"

work="$(mktemp -d)"
before_library="${BEFORE_LIBRARY:-}"
cleanup() {
  [ -z "${before_tree:-}" ] || git -C "$root" worktree remove --force "$before_tree"
  rm -rf "$work"
}
trap cleanup EXIT
if [ -z "$before_library" ]; then
  before_tree="$work/before"
  git -C "$root" worktree add --detach "$before_tree" "$BEFORE" >/dev/null
  cmake -S "$before_tree" -B "$before_tree/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCASEMIX_TESTS=OFF >/dev/null
  ninja -C "$before_tree/build" -j "$cores" casemix >/dev/null
  before_library="$before_tree/build/libcasemix.so"
fi

# The table sets and the requests meant for each.
sets=("$root/build-bench/demo-tables")
inputs=("$work/examples.jsonl")
cat examples/*.jsonl > "$work/examples.jsonl"
for scale in 1 2; do
  requests="$work/synthetic-$scale.jsonl"
  : > "$requests"
  for records in 1 5 30; do
    "$casemix" tables synth --scale "$scale" "$work/synthetic-$scale-$records" --requests "$work/part.jsonl" \
      --requests-count "$count" --requests-episodes "$records" >/dev/null
    cat "$work/part.jsonl" >> "$requests"
  done
  sets+=("$work/synthetic-$scale-1")
  inputs+=("$requests")
done

different=0
compare() {  # what, then the two files
  if cmp -s "$2" "$3"; then
    echo "same       $1"
  else
    echo "DIFFERENT  $1"
    different=1
  fi
}
for i in "${!sets[@]}"; do
  set_dir="${sets[$i]}"
  name="$(basename "$set_dir")"
  for library in before now; do
    plugin="$before_library"
    [ "$library" = now ] && plugin="$now_library"
    "$casemix" --plugin "$plugin" tables check "$set_dir" 2>&1 | grep -v '^prepared in' > "$work/$name.check.$library" || true
    "$casemix" --plugin "$plugin" group --quiet --jobs "$cores" --tables "$set_dir" "${inputs[$i]}" \
      > "$work/$name.out.$library" 2> "$work/$name.err.$library" || true
  done
  lines="$(wc -l < "$work/$name.out.now")"
  compare "$name: tables check" "$work/$name.check.before" "$work/$name.check.now"
  compare "$name: $lines responses to $(basename "${inputs[$i]}")" "$work/$name.out.before" "$work/$name.out.now"
  compare "$name: what casemix group reported" "$work/$name.err.before" "$work/$name.err.now"
done
exit "$different"
