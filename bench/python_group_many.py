#!/usr/bin/env python3
"""Throughput of Grouper.group_many against casemix group at the same jobs.

Generates SPELLS one-episode APC spells from examples/apc.jsonl (fresh spell
Ids), then for each number of jobs, in turn and three times over (the
fastest run counts, as the machine is shared):
  - casemix group --jobs N FILE > /dev/null (its own figure: preparation
    done to last byte written);
  - group_many over the lines of the file, as texts, each response written
    to /dev/null (from the grouper open to the last byte written);
  - group_many over the same spells as dicts (a fresh Id on each of the
    example dicts), each response read as a dict.
Prints one line per jobs with records per second and the ratios.

    python3 bench/python_group_many.py [--build build-bench] [--spells 1000000] [--jobs 1,8]
"""

from __future__ import annotations

import argparse
import json
import os
import re
import subprocess
import sys
import time
from pathlib import Path

REPOSITORY = Path(__file__).resolve().parents[1]


def one_episode_spells(count: int, path: Path) -> list[dict]:
    templates = [line for line in (REPOSITORY / "examples/apc.jsonl").read_text().splitlines()
                 if len(json.loads(line)["Spell"]["Episodes"]) == 1]
    with path.open("w") as out:
        for number in range(count):
            out.write(templates[number % len(templates)].replace('"Spell":{"Id":"', f'"Spell":{{"Id":"{number}-', 1) + "\n")
    return [json.loads(line) for line in templates]


def casemix_group(build: Path, jobs: int, requests: Path) -> float:
    finished = subprocess.run([str(build / "casemix"), "group", "--jobs", str(jobs), "--tables", str(build / "demo-tables"),
                               str(requests)], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, check=True)
    return float(re.search(r" ([0-9]+) records/s", finished.stderr).group(1))


def group_many_texts(casemix, build: Path, jobs: int, requests: Path) -> float:
    with open(requests) as lines, open(os.devnull, "w") as out, casemix.Grouper(build / "demo-tables") as grouper:
        start = time.perf_counter()
        count = 0
        for response in grouper.group_many(lines, jobs=jobs):
            out.write(response)
            out.write("\n")
            count += 1
        return count / (time.perf_counter() - start)


def group_many_dicts(casemix, build: Path, jobs: int, templates: list[dict], count: int) -> float:
    def spells():
        for number in range(count):
            template = templates[number % len(templates)]
            yield {"Group": "APC", "Spell": {**template["Spell"], "Id": f"{number}-{template['Spell'].get('Id', '')}"}}

    with casemix.Grouper(build / "demo-tables") as grouper:
        start = time.perf_counter()
        done = sum(1 for response in grouper.group_many(spells(), jobs=jobs) if response)
        return done / (time.perf_counter() - start)


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", type=Path, default=REPOSITORY / "build-bench")
    parser.add_argument("--spells", type=int, default=1_000_000)
    parser.add_argument("--jobs", default="1,8")
    parser.add_argument("--out", type=Path, default=REPOSITORY / "out/bench")
    arguments = parser.parse_args()
    os.environ["CASEMIX_BUILD_DIR"] = str(arguments.build.resolve())
    sys.path.insert(0, str(REPOSITORY / "python"))
    import casemix

    arguments.out.mkdir(parents=True, exist_ok=True)
    requests = arguments.out / "apc-one-episode-spells.jsonl"
    templates = one_episode_spells(arguments.spells, requests)
    try:
        for jobs in (int(text) for text in arguments.jobs.split(",")):
            best = {"program": 0.0, "texts": 0.0, "dicts": 0.0}
            for _ in range(3):
                best["program"] = max(best["program"], casemix_group(arguments.build, jobs, requests))
                best["texts"] = max(best["texts"], group_many_texts(casemix, arguments.build, jobs, requests))
                best["dicts"] = max(best["dicts"], group_many_dicts(casemix, arguments.build, jobs, templates, arguments.spells))
            print(f"{jobs} jobs, {arguments.spells} one-episode APC spells: casemix group {best['program']:,.0f} records/s; "
                  f"group_many texts {best['texts']:,.0f} records/s ({best['texts'] / best['program']:.2f}x); "
                  f"dicts {best['dicts']:,.0f} records/s ({best['dicts'] / best['program']:.2f}x)", flush=True)
    finally:
        requests.unlink()


if __name__ == "__main__":
    main()
