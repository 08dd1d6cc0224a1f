# The one-episode-to-few-episode APC example spells (awk -v total=N -f
# bench/apc-spells.awk examples/apc.jsonl), repeated to N lines with fresh Ids.
length($0) < 2000 { line[n++] = $0 }
END {
  for (i = 0; i < total; i++) {
    s = line[i % n]; p = index(s, "\"Spell\":{\"Id\":\"")
    if (p) print substr(s, 1, p + 14) i "-" substr(s, p + 15); else print s
  }
}
