#!/usr/bin/env python3
"""Instructions per call of named functions in a callgrind output file.

    per_call.py CALLGRIND_OUT FUNCTION...

For each FUNCTION (a C name, or a C++ name without its parameters, such as
casemix::bench::parseAndWrite) and each object it was called in, prints
"FUNCTION OBJECT CALLS INSTRUCTIONS_PER_CALL": the inclusive instructions of
every call of it, summed over its callers, divided by its calls. Unlike
times, these do not move with the machine's load.
"""
import sys
from collections import defaultdict


def per_call(path, wanted):
    names = {}  # compressed "(id)" -> name, one space each for functions and objects
    objects = {}
    calls = defaultdict(int)
    cost = defaultdict(int)

    def define(table, value):
        # "(12) name" defines 12; "(12)" refers to it; uncompressed files give the name alone.
        if value.startswith("("):
            key, _, name = value.partition(")")
            if name.strip():
                table[key] = name.strip()
            return table.get(key, key)
        return value

    callee_object = callee = None
    pending = 0  # calls whose inclusive cost is on the next line
    current_object = None
    with open(path, encoding="utf-8", errors="replace") as lines:
        for line in lines:
            line = line.rstrip("\n")
            if pending:
                fields = line.split()
                if len(fields) > 1 and callee is not None:
                    key = (callee, callee_object)
                    calls[key] += pending
                    cost[key] += int(fields[1])
                pending = 0
                callee_object = current_object  # a call names another object only for itself
                continue
            if line.startswith("ob="):
                current_object = define(objects, line[3:])
                callee_object = current_object
            elif line.startswith("cob="):
                callee_object = define(objects, line[4:])
            elif line.startswith("fn="):
                define(names, line[3:])
                callee_object = current_object
            elif line.startswith("cfn="):
                name = define(names, line[4:])
                callee = name.split("(", 1)[0] if name.split("(", 1)[0] in wanted else None
            elif line.startswith("calls="):
                pending = int(line[6:].split()[0])
    return calls, cost


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    wanted = set(sys.argv[2:])
    calls, cost = per_call(sys.argv[1], wanted)
    for (name, obj) in sorted(calls):
        count = calls[(name, obj)]
        print(f"{name} {obj} {count} {cost[(name, obj)] / count:.0f}")


if __name__ == "__main__":
    main()
