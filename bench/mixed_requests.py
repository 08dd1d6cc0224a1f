#!/usr/bin/env python3
"""Writes COUNT grouping requests of every mode, one a line, to standard
output: the example requests of each mode (examples/<mode>.jsonl) in turn,
one of each mode after another, each with a fresh spell Id, so that a file
of any size mixes short and long requests as a real delivery does.

    mixed_requests.py COUNT [EXAMPLES_FOLDER]
"""
import os
import sys

MODES = ["apc", "acc", "pcc", "ncc", "nac", "em", "nrd"]


def main():
    count = int(sys.argv[1])
    folder = sys.argv[2] if len(sys.argv) > 2 else os.path.join(os.path.dirname(__file__), "..", "examples")
    requests = []
    for mode in MODES:
        with open(os.path.join(folder, mode + ".jsonl"), encoding="utf-8") as lines:
            requests.append([line.rstrip("\n") for line in lines if line.strip()])
    marker = '"Spell":{"Id":"'
    out = sys.stdout
    taken = [0] * len(MODES)
    for number in range(count):
        mode = number % len(MODES)
        line = requests[mode][taken[mode] % len(requests[mode])]
        taken[mode] += 1
        at = line.find(marker)
        if at >= 0:
            at += len(marker)
            line = line[:at] + str(number) + "-" + line[at:]
        out.write(line + "\n")


if __name__ == "__main__":
    main()
